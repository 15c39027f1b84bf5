#include "journal/journalwriter.h"

#include "journal/flushtodisk.h"

#include <QSaveFile>

JournalWriter::JournalWriter(const QString &path) : m_file(path) {}

bool JournalWriter::open()
{
    if (m_file.isOpen())
        return true;
    // Unbuffered: a write that the disk takes only in part says how much it took, so the rest
    // waits in memory and the file never gets a hole.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(fileWriteProblem(m_file.error(), m_file.errorString()));
    if (m_file.size() == 0)
        m_waiting.prepend(journalHeader(QDateTime::currentDateTime()));
    return writeWaiting();
}

bool JournalWriter::append(const JournalEvent &event)
{
    m_waiting += journalLine(event);
    if (!m_file.isOpen())
        return open();
    return writeWaiting();
}

void JournalWriter::write(const JournalEvent &event)
{
    if (!append(event) && m_onFailure)
        m_onFailure();
}

bool JournalWriter::catchUp()
{
    if (!m_file.isOpen())
        return open();
    return writeWaiting();
}

bool JournalWriter::writeWaiting()
{
    while (!m_waiting.isEmpty()) {
        const qint64 written = m_file.write(m_waiting);
        if (written <= 0)
            return fail(fileWriteProblem(m_file.error(), m_file.errorString()));
        m_waiting.remove(0, int(written));
        m_unsynced = true;
    }
    m_error.clear();
    return true;
}

bool JournalWriter::syncToDisk()
{
    if (!m_unsynced)
        return true;
    if (!flushToDisk(m_file))
        return fail(QString::fromUtf8("Übergabe an den Datenträger fehlgeschlagen"));
    m_unsynced = false;
    return true;
}

bool JournalWriter::fail(const QString &reason)
{
    m_error = QStringLiteral("Journal %1 kann nicht geschrieben werden: %2")
                  .arg(m_file.fileName(), reason);
    return false;
}

QString fileWriteProblem(QFileDevice::FileError error, const QString &systemText)
{
    // Qt reports a full disk as a resource error; the system's text may be "Unknown error".
    if (error == QFileDevice::ResourceError ||
        systemText.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return QString::fromUtf8("Kein Platz auf dem Datenträger");
    if (error == QFileDevice::PermissionsError)
        return QStringLiteral("Keine Berechtigung zum Schreiben");
    if (systemText.isEmpty() || systemText == QLatin1String("Unknown error"))
        return QStringLiteral("Schreibfehler");
    return systemText;
}

bool saveWhole(const QString &path, const QByteArray &content, QString *problem)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *problem = fileWriteProblem(file.error(), file.errorString());
        return false;
    }
    // The rest is written again after a part, so that the system names what stopped it.
    qint64 written = 0;
    while (written < content.size()) {
        const qint64 part = file.write(content.constData() + written, content.size() - written);
        if (part <= 0)
            break;
        written += part;
    }
    if (written == content.size() && file.flush() && file.commit())
        return true;
    *problem = fileWriteProblem(file.error(), file.errorString());
    // Not committed: the temporary file goes, whatever stood there before stays.
    file.cancelWriting();
    return false;
}
