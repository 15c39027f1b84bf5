#pragma once

#include <QByteArray>
#include <QStringList>

// Cuts the bytes the clock prints into clock lines. A record ends with CR LF or a lone CR;
// every record becomes one line, in order, and bytes after the last record end are kept as
// the start of the next record, also across closing and reopening the port.
class ClockRecordCutter
{
public:
    // Adds one read's bytes; returns the clock lines of the records they finished.
    QStringList append(const QByteArray &bytes);

    // Bytes of a record whose end has not arrived yet.
    const QByteArray &pending() const { return m_buffer; }

private:
    QByteArray m_buffer;
    // The last record ended with a CR that closed a read: an LF opening the next read is
    // the second half of that CR LF, not a byte of the next record.
    bool m_lastReadEndedWithCr = false;
};

// The clock line of one record that includes its record end. The clock prints three bytes
// before the time of a CR LF record and one before that of a CR record; both lose their last
// two bytes. The text is read as UTF-8 up to the first zero byte.
QString clockLineFromRecord(QByteArray record, bool endedByCrLf);
