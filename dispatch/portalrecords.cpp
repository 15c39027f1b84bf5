#include "dispatch/portalrecords.h"

#include <QStringList>

quint64 PortalRecords::add(const PortalRecord &record)
{
    const quint64 id = m_nextId++;
    m_records.insert(id, record);
    return id;
}

std::optional<PortalRecord> PortalRecords::take(quint64 id)
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return std::nullopt;
    PortalRecord record = found.value();
    m_records.erase(found);
    return record;
}

bool PortalRecords::hasStartNumberInFlight(const QString &startNumber) const
{
    for (const PortalRecord &record : m_records) {
        if (record.startNumber == startNumber)
            return true;
    }
    return false;
}

QString sentTimesEntry(const QString &reducedTimeType, const QString &startNumber,
                       const QString &clockLine)
{
    return reducedTimeType.left(1) + QStringLiteral(" | ") + startNumber + QStringLiteral(" | ") +
           clockLine;
}

QString clockLineOfSentTimesEntry(const QString &entry)
{
    return entry.split(QLatin1Char('|')).last().trimmed();
}

QString deletionEntry(const QString &clockLine)
{
    return QStringLiteral("gelöscht | ") + clockLine;
}

QString failureEntry(const PortalRecord &record)
{
    return QStringList{record.stage, record.timeType, record.startNumber, record.clockLine}.join(
        QLatin1Char('|'));
}

std::optional<PortalRecord> parseFailureEntry(const QString &entry)
{
    const QStringList fields = entry.split(QLatin1Char('|'));
    if (fields.size() < 4)
        return std::nullopt;
    return PortalRecord{fields.at(2), fields.at(0), fields.at(1),
                        fields.mid(3).join(QLatin1Char('|'))};
}
