#pragma once

#include <QHash>
#include <QString>

#include <optional>

class QListWidgetItem;

// A portal time record whose reply is outstanding, with the rows that belong to it, so that
// its reply or failure acts on its own rows whatever has been sent since.
struct PortalRecord
{
    QString startNumber; // as typed
    QString stage;       // stage number, "7"
    QString timeType;    // the whole text, "START A-B"
    QString clockLine;
    QListWidgetItem *clockItem = nullptr; // its entry of the clock time list
    QListWidgetItem *sentItem = nullptr;  // its entry of the sent times list
};

// "S | 17 | " + clock line
QString sentTimesEntry(const QString &reducedTimeType, const QString &startNumber,
                       const QString &clockLine);
// "7|START A-B|17|" + clock line
QString failureEntry(const PortalRecord &record);

// The records in flight. Each list item of a record carries the record's id, so an item
// that is moved or removed can be followed.
class PortalRecords
{
public:
    static constexpr int IdRole = Qt::UserRole + 1;

    quint64 add(const PortalRecord &record);
    std::optional<PortalRecord> take(quint64 id);

    static bool isInFlight(const QListWidgetItem *item);
    // The entry `replacement` now stands for `original` (a clock time moved to the top).
    void replaceItem(QListWidgetItem *original, QListWidgetItem *replacement);
    // The entry is about to be deleted by the operator.
    void forgetItem(QListWidgetItem *item);

    int size() const { return m_records.size(); }

private:
    static void markInFlight(QListWidgetItem *item, quint64 id);

    QHash<quint64, PortalRecord> m_records;
    quint64 m_nextId = 1;
};

// Takes the in-flight look off a clock time that is free to be sent again.
void markFree(QListWidgetItem *item);
