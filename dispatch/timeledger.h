#pragma once

#include "dispatch/ledgerevent.h"
#include "dispatch/ledgerstate.h"
#include "dispatch/portalrecords.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Where the ledger writes an event before it applies it.
class JournalSink
{
public:
    virtual ~JournalSink() = default;
    virtual void write(const JournalEvent &event) = 0;
};

// What changed in the ledger, each signal naming its entry by id; only views turn ids into rows.
class LedgerNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void announce(const LedgerChanges &changes);

Q_SIGNALS:
    void clockTimeInserted(quint64 clockId);
    void clockTimeRemoved(quint64 clockId);
    void clockTimeMoved(quint64 clockId); // to the top
    void clockTimeChanged(quint64 clockId);
    void sentEntryInserted(quint64 sentId); // on top
    void sentEntryRemoved(quint64 sentId);
    void sentEntryChanged(quint64 sentId);
    void failureInserted(quint64 recordId); // on top
    void failureRemoved(quint64 recordId);
    // Everything may have changed.
    void reset();
    // After every change, whether or not it changed a count; openCounts() tells.
    void countsChanged();
    // The clock's running numbers jumped from before `first` to after `last`: those records
    // never arrived (noise, a loose plug), and their times are only on the clock's strip.
    void runningNumbersSkipped(int first, int last);
};

// The commands that change the times of the day. Each names what it acts on by id, decides,
// writes its journal event, has the state apply it and the notifier announce what changed.
// Reading a journal back is the same state applying the same events, so a restart shows what
// the window showed.
class TimeLedger : public QObject
{
    Q_OBJECT

public:
    explicit TimeLedger(QObject *parent = nullptr);

    const LedgerState &state() const { return m_state; }
    const LedgerNotifier &notifier() const { return m_notifier; }

    // Events go there before they are applied; none: they are only applied.
    void setJournal(JournalSink *journal) { m_journal = journal; }
    // The event address every record from now on goes to, without credentials: a failure entry
    // and a held time keep it, so that neither goes to another event unasked.
    void setCurrentEvent(const QString &eventAddress);
    const QString &currentEvent() const { return m_currentEvent; }

    quint64 receiveClockLine(const QString &clockLine, bool checksumWrong = false,
                             const QDateTime &at = QDateTime::currentDateTime());
    quint64 enterTime(const QString &clockLine, const QDateTime &at = QDateTime::currentDateTime());
    void moveToTop(quint64 clockId);
    void deleteTime(quint64 clockId);
    int sweepLinesWithoutTime();
    // Hands a record to the wire, once it is journaled and before the lists show it.
    using HandOver = std::function<void(quint64 recordId)>;
    // A portal time record for the open clock time `clockId` handed to the portal; its id, or 0
    // when that time is not free to be sent. `reported`: its early-start report has gone out,
    // now or before.
    quint64 sendTime(quint64 clockId, const PortalRecord &record, const QString &timeValue,
                     const HandOver &handOver = {}, bool reported = false);
    // The failure entry of the record `failureId` sent again with its own fields; the new
    // record's id, or 0 when the entry is gone.
    quint64 resendFailure(quint64 failureId, const QString &timeValue,
                          const HandOver &handOver = {}, bool reported = false);
    // An early-start report, for the journal only: its answer changes nothing.
    quint64 noteReport(quint64 clockId, const PortalRecord &record, const QString &timeValue);
    // What the timing service told of a car in a stage, for the journal only: it changes no
    // clock time (JournalEvent::stageReport).
    void noteStage(const QString &stage, const QString &timeType, const QString &startNumber,
                   const QString &drivingTime);
    // What became of a record. Unknown or settled records change nothing.
    void settle(quint64 recordId, RecordResult result, const QString &message);
    // The sent times entry `sentId` back to the top of the clock time list; false for an entry
    // whose record is still waiting for its answer, or one that is gone.
    bool bringBack(quint64 sentId);
    // A run begins on `today`: clock times taken on an earlier day are held. Their number.
    int startRun(const QDate &today);

    // Takes the state a journal left behind, as the journal's start has already written it.
    void restore(const RecoveredJournal &state);
    // Applies an event read back from a journal.
    void replay(const JournalEvent &event);
    // A run ended without answers: its records in flight go to the failure list.
    void endOfRun();
    // The highest ids a journal header named.
    void continueAfter(quint64 lastClockId, quint64 lastRecordId);
    // The clock's running number of the last time it took before this run, read from the
    // journals; a number seen in this run already stays.
    void continueRunningNumbers(std::optional<int> lastNumber);

private:
    void record(const JournalEvent &event, const HandOver &handOver = {});
    void apply(const JournalEvent &event);

    LedgerState m_state;
    LedgerNotifier m_notifier;
    JournalSink *m_journal = nullptr;
    QString m_currentEvent;
    std::optional<int> m_lastRunningNumber;
};
