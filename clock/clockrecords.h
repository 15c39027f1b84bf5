#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The most bytes a record may have before its record end; longer ones lose their oldest bytes.
constexpr int MaxRecordBytes = 4096;

// What one record of the clock became.
struct ClockLine
{
    QString text;
    // The record ended with TAB and four hexadecimal digits that are not the 16-bit sum of
    // the bytes before the TAB.
    bool checksumWrong = false;
    QByteArray record;    // the bytes it was cut from, record end included
    int droppedBytes = 0; // oldest bytes lost because the record ran over MaxRecordBytes
};

// Cuts the bytes the clock prints into clock lines. A record ends with CR LF or a lone CR;
// every record becomes one line, in order, and bytes after the last record end are kept as
// the start of the next record, also across closing and reopening the port.
//
// A CR that closes a read cannot be told apart yet: the LF of a CR LF may come with the next
// read. Such a record waits (crPending()) until the next byte arrives or the caller decides
// that the line has been quiet long enough (flushPendingCr()). So the same bytes give the same
// lines however they are split into reads.
class ClockRecordCutter
{
public:
    // Adds one read's bytes; returns the clock lines of the records they finished.
    QVector<ClockLine> append(const QByteArray &bytes);

    // The last record ended with a CR and nothing has followed it yet.
    bool crPending() const { return m_buffer.endsWith('\r'); }
    // No LF came in time: the pending record ended with a lone CR.
    QVector<ClockLine> flushPendingCr();

    // Bytes of a record whose end has not arrived yet (a pending CR included).
    const QByteArray &pending() const { return m_buffer; }

    // The line ended without its record end (a lost port): a pending CR ends its record, and
    // bytes of an unfinished record become a line of their own (cutUnfinishedRecord), so that
    // nothing that comes later is joined to them.
    QVector<ClockLine> endUnfinishedRecord();

    static QStringList texts(const QVector<ClockLine> &lines);

private:
    QVector<ClockLine> cut(int searchFrom, bool crAtEndEndsRecord);
    void keepWithinLimit();

    QByteArray m_buffer;
    int m_droppedFromPending = 0;
    // A record was cut by its lone CR when the wait ran out: an LF opening the next read is
    // the late second half of a CR LF, not a byte of the next record.
    bool m_lateLfExpected = false;
};

// Cuts one record, its record end included. The clock prints three bytes before the time of a
// CR LF record and one before that of a CR record; a CR record also loses the byte before its
// CR. A record whose text ends with TAB and four hexadecimal digits is checked against that
// checksum, and its line ends before the TAB. The text is read as UTF-8 up to the first zero
// byte.
ClockLine cutRecord(const QByteArray &record, bool endedByCrLf);
// Cuts the bytes of a record whose end never came, as the start of a CR LF record. Its last
// bytes may be missing, so only a right checksum shows it whole: without one the line counts
// as damaged (checksumWrong) and is not sent.
ClockLine cutUnfinishedRecord(const QByteArray &bytes);
QString clockLineFromRecord(const QByteArray &record, bool endedByCrLf);

// The four upper-case hexadecimal digits of the 16-bit sum of the bytes.
QByteArray recordChecksum(const QByteArray &bytes);
