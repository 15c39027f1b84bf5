#include "journal/journalwriter.h"

#include "journal/flushtodisk.h"

JournalWriter::JournalWriter(const QString &path) : m_file(path) {}

bool JournalWriter::open()
{
    if (m_file.isOpen())
        return true;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(m_file.errorString());
    if (m_file.size() == 0) {
        const QByteArray header = journalHeader(QDateTime::currentDateTime());
        if (m_file.write(header) != header.size() || !m_file.flush())
            return fail(m_file.errorString());
        m_unsynced = true;
    }
    m_error.clear();
    return true;
}

bool JournalWriter::append(const JournalEvent &event)
{
    if (!open())
        return false;
    const QByteArray line = journalLine(event);
    if (m_file.write(line) != line.size() || !m_file.flush())
        return fail(m_file.errorString());
    m_unsynced = true;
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
