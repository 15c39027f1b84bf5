#pragma once

#include <QString>

#include <optional>

// A portal time record as it was sent: what its reply or failure acts on, whatever has been
// sent since.
struct PortalRecord
{
    QString startNumber; // as typed
    QString stage;       // stage number, "7"
    QString timeType;    // the whole text, "START A-B"
    QString clockLine;

    bool operator==(const PortalRecord &other) const
    {
        return startNumber == other.startNumber && stage == other.stage &&
               timeType == other.timeType && clockLine == other.clockLine;
    }
};

// The list entries of the dispatch lists. A sent times entry is only shown: bringing one back
// takes its time by its id, never from this text. A failure entry's text is read back.

// "S | 17 | " + clock line
QString sentTimesEntry(const QString &reducedTimeType, const QString &startNumber,
                       const QString &clockLine);

// "gelöscht | " + clock line
QString deletionEntry(const QString &clockLine);

// "7|START A-B|17|" + clock line
QString failureEntry(const PortalRecord &record);
// Stage, time type, start number and clock line of a failure entry; a clock line that itself
// holds "|" comes back whole. None for an entry of fewer than four fields.
std::optional<PortalRecord> parseFailureEntry(const QString &entry);
