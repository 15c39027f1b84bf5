#pragma once

#include "dispatch/ledgerevent.h"
#include "dispatch/ledgerstate.h"
#include "dispatch/portalrecords.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// Where the ledger writes an event before it applies it.
class JournalSink
{
public:
    virtual ~JournalSink() = default;
    virtual void write(const JournalEvent &event) = 0;
};

// An entry of the sent times list. The list lives as long as the run: a restart begins it
// empty, and the journal keeps the day's records for the export.
struct SentEntry
{
    enum Look {
        Plain,
        Confirmed, // green
        NotStored, // red, with the portal's message
    };
    QString text;
    quint64 clockId = 0;  // the clock time it stands for; 0 for a resent failure entry's
    quint64 recordId = 0; // while its record waits for the answer
    QString startNumber;  // the number it was sent under
    Look look = Plain;
    QString message;
};

// How many times are not yet at the portal, as the status bar shows them. Lines that hold no
// time (noise) are no times and count nowhere.
struct OpenCounts
{
    int open = 0;     // clock times free to be sent
    int underway = 0; // records waiting for the portal's answer
    int failures = 0; // entries of the failure list, the send buffer
    int held = 0;     // held back: refused by the portal, or taken on an earlier day

    // Something waits for the operator's decision.
    bool alert() const { return held > 0 || failures > 0; }
    // "offen 3 · unterwegs 1 · Sendepuffer 2 · abgelehnt 1"
    QString text() const;
    bool operator==(const OpenCounts &other) const;
};

// The times of the day: the open clock times with their marks, the records waiting for an
// answer, the failure entries with their own fields, and the sent times of this run.
//
// Every change goes through one method that decides, writes its journal event, applies the
// event and announces what changed. Reading a journal back is the same ledger applying the same
// events, so a restart shows what the window showed. Applying an event that has been applied
// already (a repeated journal line) changes nothing.
class TimeLedger : public QObject
{
    Q_OBJECT

public:
    explicit TimeLedger(QObject *parent = nullptr);

    // Events go there before they are applied; none: they are only applied.
    void setJournal(JournalSink *journal) { m_journal = journal; }
    // The event address every record from now on goes to, without credentials: a failure entry
    // keeps it, so that it never goes to another event unasked.
    void setCurrentEvent(const QString &eventAddress);
    const QString &currentEvent() const { return m_currentEvent; }

    const QVector<OpenClockTime> &clockTimes() const { return m_clockTimes; }
    const QVector<FailureEntry> &failures() const { return m_failures; }
    // The sent times list, row 0 on top.
    int sentCount() const { return m_sent.size(); }
    const SentEntry &sentEntry(int row) const { return m_sent.at(sentIndex(row)); }
    const std::map<quint64, RecordInFlight> &recordsInFlight() const { return m_inFlight; }
    // How many times of day the clock line in `row` holds (the stand-in of a resent record: 1).
    int timesIn(int row) const { return m_timesIn.at(row); }
    quint64 lastClockId() const { return m_lastClockId; }
    quint64 lastRecordId() const { return m_lastRecordId; }

    // The row of the clock time that Enter with a number acts on: the topmost one that is not
    // in flight and is no noise, held or not. -1 if there is none.
    int topmostTime() const;
    // The row that "0" deletes: the topmost one not in flight, a line without a time included,
    // so that a "0" meant for a grey line never deletes the time below it.
    int topmostEntry() const;
    // Lines that hold no time at all and no record with a wrong checksum (noise): shown grey,
    // skipped by Enter.
    int linesWithoutTime() const;
    // The row of an open clock time; -1 if it is not open.
    int rowOf(quint64 clockId) const;
    bool hasStartNumberInFlight(const QString &startNumber) const;
    // Times not yet stored: open clock times, failure entries and records in flight.
    int unconfirmed() const;
    OpenCounts openCounts() const;
    // The events that give this open state again, applied by a fresh ledger after a journal
    // header with lastClockId() and lastRecordId(): the clock times with their marks, then the
    // failure entries, records in flight among them as after the end of a run. Held marks are
    // dated `at`.
    QVector<JournalEvent> openStateEvents(const QDateTime &at) const;

    // The changes.
    quint64 receiveClockLine(const QString &clockLine, bool checksumWrong = false,
                             const QDateTime &at = QDateTime::currentDateTime());
    quint64 enterTime(const QString &clockLine, const QDateTime &at = QDateTime::currentDateTime());
    void moveToTop(int row);
    void deleteTime(int row);
    int sweepLinesWithoutTime();
    // Hands a record to the wire, once it is journaled and before the lists show it.
    using HandOver = std::function<void(quint64 recordId)>;
    // A portal time record for the clock time in `row` handed to the portal; its id.
    // `reported`: its early-start report has gone out, now or before.
    quint64 sendTime(int row, const PortalRecord &record, const QString &timeValue,
                     const HandOver &handOver = {}, bool reported = false);
    // The failure entry in `failureRow` sent again with its own fields; the new record's id.
    quint64 resendFailure(int failureRow, const QString &timeValue, const HandOver &handOver = {},
                          bool reported = false);
    // An early-start report, for the journal only: its answer changes nothing.
    quint64 noteReport(quint64 clockId, const PortalRecord &record, const QString &timeValue);
    // What became of a record. Unknown or settled records change nothing.
    void settle(quint64 recordId, RecordResult result, const QString &message);
    // The sent times entry in `row` back to the top of the clock time list; false for an
    // entry whose record is still waiting for its answer.
    bool bringBack(int sentRow);
    // A run begins on `today`: clock times taken on an earlier day are held. Their number.
    int startRun(const QDate &today);

    // Takes the state a journal left behind, as the journal's start has already written it.
    void restore(const RecoveredJournal &state);
    // Applies an event read back from a journal.
    void replay(const JournalEvent &event);
    // A run ended without answers: its records in flight go to the failure list.
    void endOfRun();
    int unansweredRecords() const { return m_unanswered; }
    int reusedClockIds() const { return m_reusedClockIds; }
    // The highest ids a journal header named.
    void continueAfter(quint64 lastClockId, quint64 lastRecordId);
    // The clock's running number of the last time it took before this run, read from the
    // journals; a number seen in this run already stays.
    void continueRunningNumbers(std::optional<int> lastNumber);

Q_SIGNALS:
    void clockTimeInserted(int row);
    void clockTimeRemoved(int row);
    void clockTimeMoved(int from, int to);
    void clockTimeChanged(int row);
    void sentEntryInserted(int row);
    void sentEntryRemoved(int row);
    void sentEntryChanged(int row);
    void failureInserted(int row);
    void failureRemoved(int row);
    // Everything may have changed.
    void reset();
    // After every change, whether or not it changed a count; openCounts() tells.
    void countsChanged();
    // The clock's running numbers jumped from before `first` to after `last`: those records
    // never arrived (noise, a loose plug), and their times are only on the clock's strip.
    void runningNumbersSkipped(int first, int last);

private:
    struct KnownClockTime
    {
        QString clockLine;
        QDateTime at;
        bool checksumWrong = false;
        bool reported = false;
    };

    void record(const JournalEvent &event, const HandOver &handOver = {});
    void apply(const JournalEvent &event);
    void addClockTime(const JournalEvent &event);
    void recordSent(const JournalEvent &event);
    void resent(const JournalEvent &event);
    void outcome(const JournalEvent &event);
    void confirmed(const RecordInFlight &record);
    void notStored(const RecordInFlight &record, const JournalEvent &event);
    void answeredWithoutStoring(const RecordInFlight &record, const JournalEvent &event);
    void failed(const RecordInFlight &record, const QString &reason);
    void toFailures(const RecordInFlight &record, const QString &reason);
    void bringToTop(const JournalEvent &event);
    void hold(const JournalEvent &event);
    void removeClockTime(quint64 clockId, bool asDeletion);
    void addFailure(const FailureEntry &entry);

    int rowOfRecord(quint64 recordId) const;
    int sentRowOfRecord(quint64 recordId) const;
    int answeredSentRow(quint64 recordId);
    std::vector<RecordInFlight> recordsInOrderSent() const;
    int sentIndex(int row) const { return m_sent.size() - 1 - row; }
    void insertClockTime(int row, const OpenClockTime &time);
    // The counts of free and held clock times follow every change of a row: the row counted
    // out before it changes, and in again after.
    bool isNoise(int row) const;
    void tally(int row, int sign);
    void changeClockTime(int row, const std::function<void(OpenClockTime &)> &change);
    void removeClockRow(int row);
    void insertSent(const SentEntry &entry);
    void removeSentRow(int row);
    static OpenClockTime openClockTime(quint64 clockId, const KnownClockTime &known);
    RecordInFlight inFlight(const JournalEvent &event, quint64 clockId);

    JournalSink *m_journal = nullptr;
    QString m_currentEvent;
    QVector<OpenClockTime> m_clockTimes; // top first
    QVector<int> m_timesIn;              // how many times each clock line holds
    int m_linesWithoutTime = 0;
    int m_openTimes = 0;              // free clock times that hold a time
    int m_heldTimes = 0;              // held ones
    QVector<FailureEntry> m_failures; // top first
    QVector<SentEntry> m_sent;        // oldest first: a day of entries is appended
    std::map<quint64, RecordInFlight> m_inFlight;
    QHash<quint64, KnownClockTime> m_known; // every clock time of the run, for bringing back
    QSet<quint64> m_recordsSeen;
    quint64 m_lastClockId = 0;
    quint64 m_lastRecordId = 0;
    quint64 m_nextOrder = 0;
    int m_unanswered = 0;
    int m_reusedClockIds = 0;
    std::optional<int> m_lastRunningNumber;
};

// The text an earlier day's clock time is held with: "vom 15.12.2026".
QString earlierDayText(const QDate &day);

// Why a failure entry may not simply go to the event of today: it was sent on an earlier day
// ("vom 15.12.2026") or to another event ("für https://…/alt/api.php"), or both; empty when it
// belongs here. An entry that names no event (an older journal's) belongs to any, and while no
// event is set nothing goes anywhere, so no entry is of another one.
QString foreignEntryText(const FailureEntry &entry, const QDate &today,
                         const QString &currentEvent);
