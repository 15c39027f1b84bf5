/*
 * Turns each command on the day's times into a journal event and keeps state, journal and views in
 * step. A command checks the state, builds its event and passes it to record(), which writes it,
 * hands a record to the wire, applies it and announces the changes by id. New ids are one above
 * the last the state knows, so what earlier journals hold has to be read back before new times are
 * taken. Reading back goes through restore(), replay() and endOfRun(), which change the state and
 * announce it but write nothing.
 */
#include "dispatch/timeledger.h"

#include "dispatch/sendrules.h"

// The signals go out in the order of the list; countsChanged() follows once at the end, even for
// an empty list.
void LedgerNotifier::announce(const LedgerChanges &changes)
{
    for (const LedgerChange &change : changes) {
        switch (change.kind) {
        case LedgerChange::ClockTimeInserted:
            Q_EMIT clockTimeInserted(change.id);
            break;
        case LedgerChange::ClockTimeRemoved:
            Q_EMIT clockTimeRemoved(change.id);
            break;
        case LedgerChange::ClockTimeMoved:
            Q_EMIT clockTimeMoved(change.id);
            break;
        case LedgerChange::ClockTimeChanged:
            Q_EMIT clockTimeChanged(change.id);
            break;
        case LedgerChange::SentEntryInserted:
            Q_EMIT sentEntryInserted(change.id);
            break;
        case LedgerChange::SentEntryRemoved:
            Q_EMIT sentEntryRemoved(change.id);
            break;
        case LedgerChange::SentEntryChanged:
            Q_EMIT sentEntryChanged(change.id);
            break;
        case LedgerChange::FailureInserted:
            Q_EMIT failureInserted(change.id);
            break;
        case LedgerChange::FailureRemoved:
            Q_EMIT failureRemoved(change.id);
            break;
        }
    }
    Q_EMIT countsChanged();
}

// The notifier is a member and a child of the ledger at once: as a member it is destroyed first
// and leaves the parent's child list, so it is not deleted twice.
TimeLedger::TimeLedger(QObject *parent) : QObject(parent), m_notifier(this) {}

void TimeLedger::setCurrentEvent(const QString &eventAddress)
{
    if (eventAddress == m_currentEvent)
        return;
    m_currentEvent = eventAddress;
    // Which failure entries and held times belong to another event has changed with it.
    if (!m_state.failures().isEmpty() || m_state.openCounts().held > 0)
        Q_EMIT m_notifier.reset();
}

// ---- The changes: each decides, journals, applies (and so announces).

void TimeLedger::record(const JournalEvent &event, const HandOver &handOver)
{
    // The order matters: a run that breaks off after the write leaves the record in the journal as
    // in flight, not sent without a trace. While handOver runs, the state does not hold the record
    // yet, so a settle() from inside it would be ignored as unknown.
    if (m_journal)
        m_journal->write(event);
    if (handOver)
        handOver(event.recordId);
    apply(event);
}

void TimeLedger::apply(const JournalEvent &event)
{
    m_notifier.announce(m_state.apply(event));
}

quint64 TimeLedger::receiveClockLine(const QString &clockLine, bool checksumWrong,
                                     const QDateTime &at)
{
    const quint64 clockId = m_state.lastClockId() + 1;
    record(JournalEvent::clockLineReceived(clockId, clockLine, at, checksumWrong));
    // The running number never changes what is sent; it only tells of records that never came.
    // One of a damaged record may be wrong itself.
    const std::optional<int> number = checksumWrong ? std::nullopt : clockRunningNumber(clockLine);
    if (number) {
        // With 41 before and 44 now, 42 to 43 are reported as skipped; 42, a repeated 41 or a
        // lower number only becomes the new base.
        const std::optional<int> before = m_lastRunningNumber;
        m_lastRunningNumber = number;
        // A lower number is a clock started afresh.
        if (before && *number > *before + 1)
            Q_EMIT m_notifier.runningNumbersSkipped(*before + 1, *number - 1);
    }
    return clockId;
}

void TimeLedger::continueRunningNumbers(std::optional<int> lastNumber)
{
    if (!m_lastRunningNumber)
        m_lastRunningNumber = lastNumber;
}

quint64 TimeLedger::enterTime(const QString &clockLine, const QDateTime &at)
{
    // Typed times share the id sequence of the received ones but leave the clock's running number
    // alone.
    const quint64 clockId = m_state.lastClockId() + 1;
    record(JournalEvent::manualEntry(clockId, clockLine, at));
    return clockId;
}

void TimeLedger::moveToTop(quint64 clockId)
{
    const OpenClockTime *time = m_state.clockTime(clockId);
    if (!time || time->inFlight())
        return;
    record(JournalEvent::movedToTop(clockId));
}

void TimeLedger::deleteTime(quint64 clockId)
{
    // A time in flight stays, as the answer to its record is still to come.
    const OpenClockTime *time = m_state.clockTime(clockId);
    if (!time || time->inFlight())
        return;
    record(JournalEvent::deleted(clockId));
}

int TimeLedger::sweepLinesWithoutTime()
{
    // Collected first and swept afterwards, because each recorded event changes the list being
    // walked and the rows isNoise() is asked about.
    QVector<quint64> noise;
    const QVector<OpenClockTime> &times = m_state.clockTimes();
    for (int row = 0; row < times.size(); ++row)
        if (!times[row].inFlight() && m_state.isNoise(row))
            noise << times[row].clockId;
    const QDateTime now = QDateTime::currentDateTime();
    for (const quint64 clockId : qAsConst(noise))
        record(JournalEvent::swept(clockId, now));
    return noise.size();
}

quint64 TimeLedger::sendTime(quint64 clockId, const PortalRecord &sent, const QString &timeValue,
                             const HandOver &handOver, bool reported)
{
    // A time in flight is refused, so it does not wait for two portal answers at once. On 0
    // nothing was journaled or handed over; real ids start at 1.
    const OpenClockTime *time = m_state.clockTime(clockId);
    if (!time || time->inFlight())
        return 0;
    const quint64 recordId = m_state.lastRecordId() + 1;
    JournalEvent event =
        JournalEvent::recordSent(recordId, clockId, sent.stage, sent.timeType, sent.startNumber,
                                 timeValue, sent.clockLine, RequestKind::Portal);
    // Once reported, a time stays reported through later sendings.
    event.reported = reported || time->reported;
    event.eventAddress = m_currentEvent;
    record(event, handOver);
    return recordId;
}

quint64 TimeLedger::resendFailure(quint64 failureId, const QString &timeValue,
                                  const HandOver &handOver, bool reported)
{
    const FailureEntry *found = m_state.failure(failureId);
    if (!found)
        return 0;
    const FailureEntry entry = *found;
    const quint64 recordId = m_state.lastRecordId() + 1;
    // Sent again under the id of its own time: the one event takes the entry out and puts its
    // time on its way.
    JournalEvent event = JournalEvent::recordSent(recordId, entry.clockId, entry.stage,
                                                  entry.timeType, entry.startNumber, timeValue,
                                                  entry.clockLine, RequestKind::Portal);
    // With failure entry 7 and 12 as the last record id, record 13 goes out for the same clock
    // time and names 7 as the one it replaces.
    event.resends = entry.recordId;
    event.reported = reported || entry.reported;
    // The event set now, not the one the entry failed for: sending again is what moves it there.
    event.eventAddress = m_currentEvent;
    record(event, handOver);
    return recordId;
}

quint64 TimeLedger::noteReport(quint64 clockId, const PortalRecord &sent, const QString &timeValue)
{
    // Reports draw their ids from the same sequence as portal records; their kind tells them
    // apart.
    const quint64 recordId = m_state.lastRecordId() + 1;
    record(JournalEvent::recordSent(recordId, clockId, sent.stage, sent.timeType, sent.startNumber,
                                    timeValue, sent.clockLine, RequestKind::Report));
    return recordId;
}

void TimeLedger::noteStage(const QString &stage, const QString &timeType,
                           const QString &startNumber, const QString &drivingTime)
{
    record(JournalEvent::stageReport(stage, timeType, startNumber, drivingTime, m_currentEvent));
}

void TimeLedger::settle(quint64 recordId, RecordResult result, const QString &message)
{
    // A second answer to the same record ends here, before it reaches the journal.
    if (m_state.recordsInFlight().count(recordId) == 0)
        return;
    record(JournalEvent::outcome(recordId, result, message));
}

bool TimeLedger::bringBack(quint64 sentId)
{
    // A record id other than 0 marks an entry still waiting for its answer.
    const SentEntry *found = m_state.sentEntryWithId(sentId);
    // Only a time of this run comes back, by its id: never one made anew from a text.
    if (!found || found->recordId != 0 || !m_state.knows(found->clockId))
        return false;
    const SentEntry entry = *found;
    JournalEvent back = JournalEvent::movedToTop(entry.clockId);
    // The portal keeps a stored time: the time shows the number it is stored under.
    if (entry.look == SentEntry::Confirmed)
        back.startNumber = entry.startNumber;
    // Not through record(): the journal gets only the move, while the state also drops the sent
    // entry. Both sets of changes are joined so that they are announced together, the removal
    // first.
    if (m_journal)
        m_journal->write(back);
    LedgerChanges changes = m_state.dropSentEntry(sentId);
    changes += m_state.apply(back);
    m_notifier.announce(changes);
    return true;
}

int TimeLedger::startRun(const QDate &today)
{
    // Gathered before recording, since holding a time changes the list being walked. A time with a
    // valid earlierDay was held by a former start and is skipped, so its message does not grow
    // with each restart.
    QVector<JournalEvent> holds;
    const QDateTime now = QDateTime::currentDateTime();
    for (const OpenClockTime &time : m_state.clockTimes()) {
        if (time.earlierDay.isValid() || !time.at.isValid() || time.at.date() >= today)
            continue;
        QString message = earlierDayText(time.at.date());
        if (time.held && !time.heldMessage.isEmpty())
            message += QStringLiteral(": ") + time.heldMessage;
        JournalEvent event = JournalEvent::held(time.clockId, message, now, time.at.date());
        // A time already held for another reason keeps the number, stage, time type and event it
        // was held with; its old message follows the new one after a colon.
        event.startNumber = time.heldStartNumber;
        event.stage = time.heldStage;
        event.timeType = time.heldTimeType;
        event.eventAddress = time.heldEvent;
        holds << event;
    }
    for (const JournalEvent &event : qAsConst(holds))
        record(event);
    return holds.size();
}

// ---- Reading back.

void TimeLedger::restore(const RecoveredJournal &state)
{
    m_state.restore(state);
    // The whole state was exchanged, so there are no single changes to announce, and
    // countsChanged() has to be emitted here by hand.
    Q_EMIT m_notifier.reset();
    Q_EMIT m_notifier.countsChanged();
}

void TimeLedger::replay(const JournalEvent &event)
{
    // Past the journal and the wire: the event is already written, and its record must not go out
    // again.
    apply(event);
}

void TimeLedger::continueAfter(quint64 lastClockId, quint64 lastRecordId)
{
    m_state.continueAfter(lastClockId, lastRecordId);
}

void TimeLedger::endOfRun()
{
    m_notifier.announce(m_state.endOfRun());
}
