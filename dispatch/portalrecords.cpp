/*
 * Writes the "|"-separated texts of the dispatch lists and reads a failure entry back into its
 * record, which works because the clock line comes last.
 */
#include "dispatch/portalrecords.h"

#include <QStringList>

QString sentTimesEntry(const QString &reducedTimeType, const QString &startNumber,
                       const QString &clockLine)
{
    return reducedTimeType.left(1) + QStringLiteral(" | ") + startNumber + QStringLiteral(" | ") +
           clockLine;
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
    // The text has the start number third, the struct has it first: "7|START A-B|17|…" fills
    // startNumber from field 2.
    return PortalRecord{fields.at(2), fields.at(0), fields.at(1),
                        fields.mid(3).join(QLatin1Char('|'))};
}
