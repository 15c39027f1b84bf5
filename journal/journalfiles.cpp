#include "journal/journalfiles.h"

#include "app/flushtodisk.h"
#include "app/regularfile.h"
#include "journal/journalevent.h"
#include "journal/journalwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool copyDurably(const QString &from, const QString &to, QString *problem)
{
    QFile source(from);
    if (!source.copy(to)) {
        *problem = source.errorString();
        return false;
    }
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Append) || !flushToDisk(copy)) {
        *problem = copy.errorString();
        return false;
    }
    return true;
}

bool writeFresh(JournalStart &start, const QDateTime &now)
{
    // Replaced in one step, so that a crash in between leaves the previous journal in place.
    QString problem;
    if (saveWhole(start.journalPath, freshJournal(start.recovered, now), &problem))
        return true;
    start.messages << QStringLiteral("Neues Journal %1 kann nicht geschrieben werden: %2")
                          .arg(fileName(start.journalPath), problem);
    return false;
}

// The journal stays as it was; a header marks where this run begins. Written as the events are:
// a header the disk takes only in part is taken back and left to the journal's writer, so that
// it never runs into the next event and the boundary of the run is never lost.
void appendRunHeader(JournalStart &start, const QDateTime &now)
{
    JournalWriter writer(start.journalPath);
    const QByteArray header =
        journalHeader(now, start.recovered.highestClockId, start.recovered.highestRecordId);
    const bool written = writer.startRun(header);
    if (written && writer.syncToDisk())
        return;
    if (!written)
        start.runHeader = header;
    start.messages << QStringLiteral("Journal %1 kann nicht weitergeschrieben werden: %2")
                          .arg(fileName(start.journalPath), writer.errorCause());
}

// Renames the journal itself (a link or node, never its target) to a dated name.
bool setAside(JournalStart &start, const QDir &dir, const QDateTime &now)
{
    const QString name = fileName(start.journalPath);
    const QString aside = unusedDatedName(dir, now, QStringLiteral(".damaged.journal"));
    if (!QFile::rename(start.journalPath, aside)) {
        start.messages << QStringLiteral("Journal %1 kann nicht beiseitegelegt werden").arg(name);
        return false;
    }
    start.setAsidePath = aside;
    start.messages << QStringLiteral("Journal %1 beiseitegelegt als %2").arg(name, fileName(aside));
    return true;
}

} // namespace

QString journalFileName()
{
    return QStringLiteral("zeitlotse.journal");
}

bool readJournalFile(const QString &path, QByteArray *content, QString *problem)
{
    // Never opened: a FIFO would block, a link may lead anywhere.
    const QString notRegular = notARegularFile(path);
    if (!notRegular.isEmpty()) {
        *problem = QStringLiteral("Journal %1 kann nicht gelesen werden: %2")
                       .arg(fileName(path), notRegular);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("Journal %1 kann nicht gelesen werden: %2")
                       .arg(fileName(path), file.errorString());
        return false;
    }
    *content = file.read(MaxJournalFileBytes);
    if (!file.atEnd())
        *problem =
            QString::fromUtf8("Journal %1 ist größer als %2 MiB, nur der Anfang wurde gelesen")
                .arg(fileName(path))
                .arg(MaxJournalFileBytes / (1024 * 1024));
    return true;
}

JournalStart startJournal(const QString &directory, const QDateTime &now)
{
    const QDir dir(directory);
    JournalStart start;
    start.journalPath = dir.filePath(journalFileName());
    const QString name = journalFileName();

    const QFileInfo found(start.journalPath);
    if (!found.exists() && !found.isSymLink()) {
        writeFresh(start, now);
        return start;
    }

    QByteArray content;
    QString problem;
    if (!readJournalFile(start.journalPath, &content, &problem)) {
        start.messages << problem;
        const bool regular = isRegularFile(start.journalPath);
        if (!setAside(start, dir, now)) {
            // What is not a regular file is never written through.
            if (!regular)
                start.journalPath.clear();
            return start;
        }
        writeFresh(start, now);
        return start;
    }

    start.recovered = recoverJournal(content);
    const bool readInPart = !problem.isEmpty();
    if (readInPart)
        start.messages << problem;
    const bool damaged = readInPart || start.recovered.damage.isDamaged();
    if (start.recovered.damage.isDamaged())
        start.messages << QString::fromUtf8("Journal %1 beschädigt: %2")
                              .arg(name, start.recovered.damage.description());

    // A read-only journal would stay read-only after every start: it is kept as it is, under
    // its dated name, and a fresh writable one takes its place.
    if (!found.isWritable()) {
        const QString kept = unusedDatedName(
            dir, now, damaged ? QStringLiteral(".damaged.journal") : QStringLiteral(".journal"));
        if (QFile::rename(start.journalPath, kept)) {
            (damaged ? start.setAsidePath : start.archivePath) = kept;
            start.messages << QString::fromUtf8(
                                  "Journal %1 ist schreibgeschützt, aufbewahrt als %2")
                                  .arg(name, fileName(kept));
            if (writeFresh(start, now))
                return start;
            // No fresh journal (a full disk): the kept one goes back, so that the next start
            // reads its open state again.
            if (QFile::rename(kept, start.journalPath)) {
                (damaged ? start.setAsidePath : start.archivePath).clear();
                start.messages << QStringLiteral("Journal %1 bleibt an seinem Platz").arg(name);
            }
            return start;
        }
    }

    // A journal without a single event holds nothing worth keeping. It is copied, not moved:
    // until the fresh journal replaces it in one step, the journal keeps the open state.
    if (damaged || start.recovered.events > 0) {
        const QString kept = unusedDatedName(
            dir, now, damaged ? QStringLiteral(".damaged.journal") : QStringLiteral(".journal"));
        if (!copyDurably(start.journalPath, kept, &problem)) {
            start.messages << QStringLiteral("Journal %1 kann nicht als %2 aufbewahrt werden: %3")
                                  .arg(name, fileName(kept), problem);
            appendRunHeader(start, now);
            return start;
        }
        (damaged ? start.setAsidePath : start.archivePath) = kept;
        start.messages << (damaged ? QStringLiteral("Journal %1 beiseitegelegt als %2")
                                   : QStringLiteral("Journal %1 aufbewahrt als %2"))
                              .arg(name, fileName(kept));
    }
    if (!writeFresh(start, now))
        appendRunHeader(start, now);
    return start;
}

QStringList journalFiles(const QString &directory)
{
    const QDir dir(directory);
    QStringList files;
    // Links and other nodes set aside under a dated name are no journal to read.
    for (const QString &kept : dir.entryList({QStringLiteral("zeitlotse-*.journal")},
                                             QDir::Files | QDir::NoSymLinks, QDir::Name))
        files << dir.filePath(kept);
    const QString journal = dir.filePath(journalFileName());
    if (isRegularFile(journal))
        files << journal;
    return files;
}

QVector<QByteArray> readJournalFiles(const QString &directory, QStringList *problems)
{
    QVector<QByteArray> journals;
    for (const QString &path : journalFiles(directory)) {
        QByteArray content;
        QString problem;
        if (readJournalFile(path, &content, &problem))
            journals << content;
        if (!problem.isEmpty())
            *problems << problem;
    }
    return journals;
}
