#pragma once

#include "dispatch/ledgerevent.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <vector>

// The state the time ledger keeps and a journal leaves behind.

// A clock time that was neither confirmed nor deleted: an entry of the clock time list.
struct OpenClockTime
{
    quint64 clockId = 0; // never 0: every time has an id of its own, a resent one too
    QString clockLine;
    QDateTime at;               // when it arrived
    bool checksumWrong = false; // its record failed its checksum: only "0" takes it
    quint64 recordId = 0;       // in flight: the portal time record waiting for its answer
    // Held back: the next Enter asks before it sends it. The portal answered without storing
    // it (its message, and the number it was sent under), or it was taken on an earlier day.
    bool held = false;
    QString heldMessage;
    QString heldStartNumber;
    // Held by the portal: what it was sent with, and so what it goes out with again.
    QString heldStage;
    QString heldTimeType;
    QString heldEvent;
    QDate earlierDay;
    // Brought back after the portal stored it: the number the portal still holds it under.
    QString storedUnder;
    bool reported = false; // its early-start report has gone out

    bool inFlight() const { return recordId != 0; }
    bool operator==(const OpenClockTime &other) const;
};

// An entry of the failure list, with the fields of the record that failed.
struct FailureEntry
{
    quint64 recordId = 0; // the record that failed: the entry's id
    quint64 clockId = 0;  // the time it is
    QString stage;
    QString timeType;
    QString startNumber;
    QString clockLine;
    QString reason;
    QDateTime at;          // when the record was sent
    QDateTime arrived;     // when its time came; invalid in older journals
    bool reported = false; // its early-start report has gone out
    QString event;         // the event address it was sent to; empty in older journals

    bool operator==(const FailureEntry &other) const;
};

// A portal time record waiting for its answer.
struct RecordInFlight
{
    quint64 clockId = 0;
    FailureEntry entry;  // what goes to the failure list if it fails or stays unanswered
    quint64 order = 0;   // in the order sent
    bool resent = false; // a failure entry sent again: it goes back there unless stored or held
    // An older journal's resent record had no id for its time: it got one as it was read, and
    // takes the one its holding names.
    bool provisionalClockId = false;

    bool operator==(const RecordInFlight &other) const;
};

// What of a journal could not be read. The rest was read all the same.
struct JournalDamage
{
    int unreadableLines = 0;     // lines that are no event this program knows, the last aside
    bool lastLineCutOff = false; // an unreadable last line without its line feed
    bool headerMissing = false;  // the first line is no journal header
    int newerVersion = 0;        // a header of a later format version, or 0
    int reusedClockIds = 0;      // clock times under the id of one still open, given a new id

    bool isDamaged() const;
    // For the log, in the operator's language; empty when nothing is damaged.
    QString description() const;
};

// The open state a journal leaves behind.
struct RecoveredJournal
{
    QVector<OpenClockTime> clockTimes; // the clock time list, top first
    QVector<FailureEntry> failures;    // the failure list, top first
    // Portal time records whose answer never came before their run ended. The portal may or may
    // not have stored them; they are among the failures, since sending one again is harmless.
    int unansweredRecords = 0;
    int events = 0; // events read
    quint64 highestClockId = 0;
    quint64 highestRecordId = 0;
    JournalDamage damage;

    // The times it brings back: failure entries and clock times that hold a time, or held one
    // before a wrong checksum; lines of noise are no times.
    int restoredCount() const;
};

// The reason a record carries whose answer never came.
QString unansweredReason();

// An entry of the sent times list. The list lives as long as the run: a restart begins it
// empty, and the journal keeps the day's records for the export.
struct SentEntry
{
    enum Look {
        Plain,
        Confirmed, // green
        NotStored, // red, with the portal's message
    };
    quint64 id = 0; // its own, for the run
    QString text;
    quint64 clockId = 0;   // the clock time it stands for
    quint64 recordId = 0;  // while its record waits for the answer
    QString startNumber;   // the number it was sent under
    QString timeType;      // reduced, as it went: "START", "ZIEL"; empty for a deletion
    bool deletion = false; // deleted with "0", not sent
    Look look = Plain;
    QString message;

    bool operator==(const SentEntry &other) const;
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

// One thing an event changed, named by its id: a clock time's, a sent times entry's or a
// failure entry's (the id of the record that failed). Only views turn ids into rows.
struct LedgerChange
{
    enum Kind {
        ClockTimeInserted,
        ClockTimeRemoved,
        ClockTimeMoved, // to the top
        ClockTimeChanged,
        SentEntryInserted, // on top
        SentEntryRemoved,
        SentEntryChanged,
        FailureInserted, // on top
        FailureRemoved,
    };
    Kind kind = ClockTimeChanged;
    quint64 id = 0;

    bool operator==(const LedgerChange &other) const
    {
        return kind == other.kind && id == other.id;
    }
};
using LedgerChanges = QVector<LedgerChange>;

// The times of the day: the open clock times with their marks, the records waiting for an
// answer, the failure entries with their own fields, and the sent times of this run; and the
// one fold that changes them: apply() takes an event and says what it changed. Live and read
// back from a journal, the same events give the same state. Applying an event that has been
// applied already (a repeated journal line) changes nothing.
class LedgerState
{
public:
    LedgerChanges apply(const JournalEvent &event);
    // Takes the state a journal left behind, as the journal's start has already written it.
    void restore(const RecoveredJournal &state);
    // A run ended without answers: its records in flight go to the failure list, and the sent
    // times list begins empty.
    LedgerChanges endOfRun();
    // The highest ids a journal header named.
    void continueAfter(quint64 lastClockId, quint64 lastRecordId);
    // A sent times entry leaves the list as its time is brought back. The list is the run's
    // alone and no journal keeps it, so this is no event.
    LedgerChanges dropSentEntry(quint64 sentId);

    const QVector<OpenClockTime> &clockTimes() const { return m_clockTimes; }
    const QVector<FailureEntry> &failures() const { return m_failures; }
    // The sent times list, row 0 on top.
    int sentCount() const { return m_sent.size(); }
    const SentEntry &sentEntry(int row) const { return m_sent.at(sentIndex(row)); }
    const std::map<quint64, RecordInFlight> &recordsInFlight() const { return m_inFlight; }
    // How many times of day the clock line in `row` holds.
    int timesIn(int row) const { return m_timesIn.at(row); }
    quint64 lastClockId() const { return m_lastClockId; }
    quint64 lastRecordId() const { return m_lastRecordId; }

    // Rows for the views, -1 when the id is not (or no longer) there.
    int rowOf(quint64 clockId) const;
    int failureRowOf(quint64 recordId) const;
    int sentRowOf(quint64 sentId) const;
    // The entries by id; nullptr when gone.
    const OpenClockTime *clockTime(quint64 clockId) const;
    const FailureEntry *failure(quint64 recordId) const;
    const SentEntry *sentEntryWithId(quint64 sentId) const;
    // A clock time of this run, open, in flight, in the failure list or settled.
    bool knows(quint64 clockId) const { return m_known.contains(clockId); }
    // Its clock line as it came; empty for a time this run does not know.
    QString clockLineOf(quint64 clockId) const { return m_known.value(clockId).clockLine; }

    // The clock time that Enter with a number acts on: the topmost one that is not in flight and
    // is no noise, held or not. 0 if there is none.
    quint64 topmostTime() const;
    // The one that "0" deletes: the topmost one not in flight, a line without a time included,
    // so that a "0" meant for a grey line never deletes the time below it.
    quint64 topmostEntry() const;
    // Lines that hold no time at all and no record with a wrong checksum (noise): shown grey,
    // skipped by Enter.
    int linesWithoutTime() const { return m_linesWithoutTime; }
    bool isNoise(int row) const;
    bool hasStartNumberInFlight(const QString &startNumber) const;
    // Times not yet stored: open clock times, failure entries and records in flight.
    int unconfirmed() const;
    OpenCounts openCounts() const;
    // The events that give this open state again, applied by a fresh ledger after a journal
    // header with lastClockId() and lastRecordId(): the clock times with their marks, then the
    // failure entries, records in flight among them as after the end of a run. Held marks are
    // dated `at`.
    QVector<JournalEvent> openStateEvents(const QDateTime &at) const;
    int unansweredRecords() const { return m_unanswered; }
    int reusedClockIds() const { return m_reusedClockIds; }

private:
    struct KnownClockTime
    {
        QString clockLine;
        QDateTime at;
        bool checksumWrong = false;
        bool reported = false;
    };

    void addClockTime(const JournalEvent &event);
    void recordSent(const JournalEvent &event);
    void legacyResent(const JournalEvent &event);
    void sendFromFailures(const JournalEvent &event, int failureRow, bool provisionalClockId);
    void outcome(const JournalEvent &event);
    void confirmed(const RecordInFlight &record);
    void notStored(const RecordInFlight &record, const JournalEvent &event);
    void answeredWithoutStoring(const RecordInFlight &record, const JournalEvent &event);
    void toFailures(const RecordInFlight &record, const QString &reason);
    void bringToTop(const JournalEvent &event);
    void hold(const JournalEvent &event);
    void removeClockTime(quint64 clockId, bool asDeletion);
    void addFailure(const FailureEntry &entry);
    void removeFailureRow(int row);
    void know(quint64 clockId, const KnownClockTime &time);

    int rowOfRecord(quint64 recordId) const;
    int sentRowOfRecord(quint64 recordId) const;
    int answeredSentRow(quint64 recordId);
    std::vector<RecordInFlight> recordsInOrderSent() const;
    int sentIndex(int row) const { return m_sent.size() - 1 - row; }
    void insertClockTime(int row, const OpenClockTime &time);
    // The counts of free and held clock times follow every change of a row: the row counted
    // out before it changes, and in again after.
    void tally(int row, int sign);
    void changeClockTime(int row, const std::function<void(OpenClockTime &)> &change);
    void removeClockRow(int row);
    void insertSent(SentEntry entry);
    void removeSentRow(int row);
    void changed(LedgerChange::Kind kind, quint64 id) { m_changes.append({kind, id}); }
    static OpenClockTime openClockTime(quint64 clockId, const KnownClockTime &known);
    static QDateTime arrivalOf(const FailureEntry &entry);
    RecordInFlight inFlight(const JournalEvent &event, quint64 clockId);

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
    quint64 m_lastSentId = 0;
    quint64 m_nextOrder = 0;
    int m_unanswered = 0;
    int m_reusedClockIds = 0;
    LedgerChanges m_changes; // what the event being applied changed
};

// The text an earlier day's clock time is held with: "vom 15.12.2026".
QString earlierDayText(const QDate &day);

// Why a failure entry, or a time the portal held, may not simply go to the event of today: it
// was sent on an earlier day ("vom 15.12.2026") or to another event ("für https://…/alt/api.php"),
// or both; empty when it belongs here. One that names no event (an older journal's) belongs to
// any, and while no event is set nothing goes anywhere, so none is of another one.
QString foreignEntryText(const FailureEntry &entry, const QDate &today,
                         const QString &currentEvent);
QString foreignEventText(const QString &sentTo, const QString &currentEvent);
