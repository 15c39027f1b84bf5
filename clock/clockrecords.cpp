#include "clock/clockrecords.h"

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

quint16 byteSum(const char *bytes, int size)
{
    quint16 sum = 0;
    for (int i = 0; i < size; ++i)
        sum = quint16(sum + quint8(bytes[i]));
    return sum;
}

// The checksum at the end of a record's text: its value, or -1 without TAB and four digits.
int trailingChecksum(const QByteArray &text)
{
    const int tab = text.size() - 5;
    if (tab < 0 || text.at(tab) != '\t')
        return -1;
    int value = 0;
    for (int i = tab + 1; i < text.size(); ++i) {
        const int digit = hexDigitValue(text.at(i));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A record's text without its end: the checksum checked and cut off, the leading bytes the
// clock prints before the time dropped. `checksumRequired`: a text without a checksum cannot
// be trusted whole.
ClockLine cutText(const QByteArray &record, QByteArray text, int leadingBytes,
                  bool dropByteBeforeEnd, bool checksumRequired)
{
    ClockLine line;
    line.record = record;
    const int checksum = trailingChecksum(text);
    if (checksum >= 0) {
        text.chop(5);
        line.checksumWrong = byteSum(text.constData(), text.size()) != checksum;
    } else {
        line.checksumWrong = checksumRequired;
        if (dropByteBeforeEnd)
            text.chop(1);
    }
    text.remove(0, leadingBytes);
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    line.text = QString::fromUtf8(text);
    return line;
}

} // namespace

QByteArray recordChecksum(const QByteArray &bytes)
{
    return QByteArray::number(byteSum(bytes.constData(), bytes.size()), 16)
        .rightJustified(4, '0')
        .toUpper();
}

ClockLine cutRecord(const QByteArray &record, bool endedByCrLf)
{
    return cutText(record, record.left(record.size() - (endedByCrLf ? 2 : 1)), endedByCrLf ? 3 : 1,
                   !endedByCrLf, false);
}

ClockLine cutUnfinishedRecord(const QByteArray &bytes)
{
    return cutText(bytes, bytes, 3, false, true);
}

QString clockLineFromRecord(const QByteArray &record, bool endedByCrLf)
{
    return cutRecord(record, endedByCrLf).text;
}

QVector<ClockLine> ClockRecordCutter::append(const QByteArray &bytes)
{
    int from = 0;
    if (m_lateLfExpected && !bytes.isEmpty() && bytes.at(0) == '\n')
        from = 1;
    if (!bytes.isEmpty())
        m_lateLfExpected = false;
    // Before the new bytes the buffer holds no CR, but perhaps a pending one at its end.
    const int searchFrom = qMax(0, m_buffer.size() - 1);
    m_buffer.append(bytes.constData() + from, bytes.size() - from);
    return cut(searchFrom, false);
}

QVector<ClockLine> ClockRecordCutter::flushPendingCr()
{
    if (!crPending())
        return {};
    m_lateLfExpected = true;
    return cut(m_buffer.size() - 1, true);
}

QVector<ClockLine> ClockRecordCutter::endUnfinishedRecord()
{
    QVector<ClockLine> lines = flushPendingCr();
    // The late LF of a CR LF does not come after a loss either.
    m_lateLfExpected = false;
    if (m_buffer.isEmpty())
        return lines;
    ClockLine line = cutUnfinishedRecord(m_buffer);
    line.droppedBytes = m_droppedFromPending;
    m_droppedFromPending = 0;
    m_buffer.clear();
    lines << line;
    return lines;
}

QVector<ClockLine> ClockRecordCutter::cut(int searchFrom, bool crAtEndEndsRecord)
{
    QVector<ClockLine> lines;
    int start = 0;
    for (int cr = m_buffer.indexOf('\r', searchFrom); cr >= 0; cr = m_buffer.indexOf('\r', start)) {
        const bool last = cr + 1 == m_buffer.size();
        if (last && !crAtEndEndsRecord)
            break;
        const bool crLf = !last && m_buffer.at(cr + 1) == '\n';
        const int end = crLf ? cr + 2 : cr + 1;
        // Of an overlong record only its newest bytes are kept.
        const int kept = qMax(start, cr - MaxRecordBytes);
        ClockLine line = cutRecord(m_buffer.mid(kept, end - kept), crLf);
        line.droppedBytes = kept - start;
        if (start == 0) {
            line.droppedBytes += m_droppedFromPending;
            m_droppedFromPending = 0;
        }
        lines << line;
        start = end;
    }
    m_buffer.remove(0, start);
    keepWithinLimit();
    return lines;
}

void ClockRecordCutter::keepWithinLimit()
{
    const int textSize = m_buffer.size() - (crPending() ? 1 : 0);
    if (textSize <= MaxRecordBytes)
        return;
    const int drop = textSize - MaxRecordBytes;
    m_buffer.remove(0, drop);
    m_droppedFromPending += drop;
}

QStringList ClockRecordCutter::texts(const QVector<ClockLine> &lines)
{
    QStringList result;
    for (const ClockLine &line : lines)
        result << line.text;
    return result;
}
