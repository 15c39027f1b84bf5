#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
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

// The ledger of records in flight, by record id. The list entries of a record carry its id,
// so the window finds them wherever they have moved.
class PortalRecords
{
public:
    quint64 add(const PortalRecord &record);
    std::optional<PortalRecord> take(quint64 id);
    bool contains(quint64 id) const { return m_records.contains(id); }
    // Whether a record of this start number is still waiting for its answer.
    bool hasStartNumberInFlight(const QString &startNumber) const;
    int size() const { return m_records.size(); }
    // New ids come after this one: the journal of an earlier run used the ones up to it.
    void continueAfter(quint64 lastId) { m_nextId = std::max(m_nextId, lastId + 1); }
    // An id for a request that is no portal time record (an early-start report).
    quint64 newId() { return m_nextId++; }

private:
    QHash<quint64, PortalRecord> m_records;
    quint64 m_nextId = 1;
};

// The list entries of the dispatch lists, each formatter beside its parser.

// "S | 17 | " + clock line
QString sentTimesEntry(const QString &reducedTimeType, const QString &startNumber,
                       const QString &clockLine);
// The clock line of a sent times or deletion entry: its last field, trimmed.
QString clockLineOfSentTimesEntry(const QString &entry);

// "gelöscht | " + clock line
QString deletionEntry(const QString &clockLine);

// "7|START A-B|17|" + clock line
QString failureEntry(const PortalRecord &record);
// Stage, time type, start number and clock line of a failure entry; a clock line that itself
// holds "|" comes back whole. None for an entry of fewer than four fields.
std::optional<PortalRecord> parseFailureEntry(const QString &entry);
