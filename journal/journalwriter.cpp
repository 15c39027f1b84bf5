#include "journal/journalwriter.h"

#include "app/flushtodisk.h"
#include "app/regularfile.h"

namespace {

// True when the file holds something and its last byte is no line feed: its last line was cut.
bool endsWithinLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1))
        return false;
    char last = '\n';
    return file.getChar(&last) && last != '\n';
}

} // namespace

JournalWriter::JournalWriter(const QString &path) : m_file(path) {}

JournalWriter::~JournalWriter()
{
    // The start of a line whose rest never reached the file is taken back, so that the file ends
    // with whole lines; should that fail, the next writer ends the line.
    if (m_file.isOpen() && m_cutLineBytes > 0)
        m_file.resize(m_file.size() - m_cutLineBytes);
}

bool JournalWriter::open()
{
    if (m_file.isOpen())
        return true;
    // Unbuffered: a write that the disk takes only in part says how much it took, so the rest
    // waits in memory and the file never gets a hole.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(fileWriteProblem(m_file.error(), m_file.errorString()));
    if (m_file.size() == 0 && !m_runStarted)
        m_waiting.prepend(journalHeader(QDateTime::currentDateTime()));
    else
        m_endCutLine = endsWithinLine(m_file.fileName());
    return writeWaiting();
}

bool JournalWriter::startRun(const QByteArray &header)
{
    m_runStarted = true; // a new file needs no other header
    m_waiting += header;
    return catchUp();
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
    if (m_endCutLine) {
        if (m_file.write("\n", 1) != 1)
            return fail(fileWriteProblem(m_file.error(), m_file.errorString()));
        m_endCutLine = false;
        m_unsynced = true;
    }
    while (!m_waiting.isEmpty()) {
        const qint64 written = m_file.write(m_waiting);
        if (written <= 0)
            return fail(fileWriteProblem(m_file.error(), m_file.errorString()));
        const int lineEnd = m_waiting.lastIndexOf('\n', int(written) - 1);
        m_cutLineBytes = lineEnd < 0 ? m_cutLineBytes + written : written - 1 - lineEnd;
        m_waiting.remove(0, int(written));
        m_unsynced = true;
    }
    m_error.clear();
    m_cause.clear();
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
    m_cause = reason;
    m_error = QStringLiteral("Journal %1 kann nicht geschrieben werden: %2")
                  .arg(m_file.fileName(), reason);
    return false;
}
