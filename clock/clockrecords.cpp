#include "clock/clockrecords.h"

QString clockLineFromRecord(QByteArray record, bool endedByCrLf)
{
    record.chop(2);
    record.remove(0, endedByCrLf ? 3 : 1);
    const int zero = record.indexOf('\0');
    if (zero >= 0)
        record.truncate(zero);
    return QString::fromUtf8(record);
}

QStringList ClockRecordCutter::append(const QByteArray &bytes)
{
    int from = 0;
    if (m_lastReadEndedWithCr && !bytes.isEmpty() && bytes.at(0) == '\n')
        from = 1;
    if (!bytes.isEmpty())
        m_lastReadEndedWithCr = false;
    m_buffer.append(bytes.constData() + from, bytes.size() - from);

    QStringList lines;
    int start = 0;
    for (int cr = m_buffer.indexOf('\r'); cr >= 0; cr = m_buffer.indexOf('\r', start)) {
        const bool crLf = cr + 1 < m_buffer.size() && m_buffer.at(cr + 1) == '\n';
        const int end = crLf ? cr + 2 : cr + 1;
        lines << clockLineFromRecord(m_buffer.mid(start, end - start), crLf);
        m_lastReadEndedWithCr = !crLf && end == m_buffer.size();
        start = end;
    }
    m_buffer.remove(0, start);
    return lines;
}
