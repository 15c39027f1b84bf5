// Recovery of a long day's journal at start, each figure beside its baseline in one run.
// Prints rows of a Markdown table; never fails on a figure.
//   zeitlotse-journal-bench [events]
#include "dispatch/timeledger.h"
#include "journal/journalevent.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"
#include "longday.h"
#include "measure.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Replaces the file whole or leaves it as it was: QSaveFile writes to a temporary file, and only
// commit() puts it under `path`. If opening or writing fails, && skips the commit and the old
// content stays.
bool writeFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    // write() returns the bytes taken or -1, so a short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

} // namespace

// The journal is built once, outside the timed code. The first two figures work on it in memory
// and share one parsing baseline; only the start at the end goes through files.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int events = argc > 1 ? atoi(argv[1]) : 10000;
    const QByteArray journal = Measure::longDay(events);
    // An empty piece, such as the one split() leaves after a final newline, parses to no object
    // and adds 0 to the count below.
    const QList<QByteArray> lines = journal.split('\n');

    RecoveredJournal recovered;
    const double recovery = Measure::medianMs(21, [&] { recovered = recoverJournal(journal); });
    int parsed = 0;
    const double parsing = Measure::medianMs(21, [&] {
        // Reset in each run, or the row would show the lines of all 21 runs added up.
        parsed = 0;
        for (const QByteArray &line : lines)
            parsed += QJsonDocument::fromJson(line).isObject();
    });
    Measure::row(QStringLiteral("Journal recovery: a long day of %1 events (%2 KiB; open at its "
                                "end: %3) read back (median of 21)")
                     .arg(recovered.events)
                     .arg(journal.size() / 1024)
                     .arg(recovered.restoredCount()),
                 Measure::ms(recovery, 1),
                 QStringLiteral("QJsonDocument alone on its %1 lines %2")
                     .arg(parsed)
                     .arg(Measure::ms(parsing, 1)),
                 QString::number(recovery / parsing, 'f', 2), QStringLiteral("under 100 ms"),
                 recovery < 100 ? QStringLiteral("met") : QStringLiteral("not met"));

    // The ledger alone applying the day's events, as at a start: the window's one path.
    int replayed = 0;
    std::size_t open = 0;
    // Each run gets a new ledger, so the events meet an empty state and not the one the run before
    // left.
    const double replay = Measure::medianMs(21, [&] {
        TimeLedger ledger;
        JournalDamage damage;
        replayed = replayJournal(journal, ledger, damage);
        open = std::size_t(ledger.state().clockTimes().size()) +
               ledger.state().recordsInFlight().size();
    });
    Measure::row(QStringLiteral("Time ledger: replay of a day of %1 events (open at its end: %2) "
                                "(median of 21)")
                     .arg(replayed)
                     .arg(open),
                 Measure::ms(replay, 1),
                 QStringLiteral("QJsonDocument alone on its lines %1").arg(Measure::ms(parsing, 1)),
                 QString::number(replay / parsing, 'f', 2), QStringLiteral("under 100 ms"),
                 replay < 100 ? QStringLiteral("met") : QStringLiteral("not met"));

    // At start: read the journal, keep it as the archive, write the fresh one, all synced.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zeitlotse.journal"));
    int start = 0;
    // The journal is put back before each start, since the start before left a fresh one in its
    // place.
    const double starting = Measure::medianMs(11, [&] {
        writeFile(path, journal);
        // Moves each run's time on by one more second (0 for the first, 10 for the eleventh), so
        // that runs within the same second still start at different times.
        const QDateTime now = QDateTime::currentDateTime().addSecs(start++);
        startJournal(dir.path(), now);
    });
    // The first write is in both figures and draws their ratio towards 1: with 10 ms for it, 30 ms
    // against 20 ms gives 1.50, where the rest alone would give 2.00.
    const double copying = Measure::medianMs(11, [&] {
        writeFile(path, journal);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        writeFile(dir.filePath(QStringLiteral("copy.journal")), file.readAll());
    });
    // Both include writing the day's journal into place first.
    Measure::row(QStringLiteral("Journal start: the same journal read, kept as the archive and "
                                "started afresh with its open state (median of 11)"),
                 Measure::ms(starting, 1),
                 QStringLiteral("reading it and writing one copy %1").arg(Measure::ms(copying, 1)),
                 QString::number(starting / copying, 'f', 2), QStringLiteral("under 200 ms"),
                 starting < 200 ? QStringLiteral("met") : QStringLiteral("not met"));
    return 0;
}
