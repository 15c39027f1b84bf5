#include "dispatch/timeledger.h"

#include "dispatch/sendrules.h"

#include <QStringList>

#include <algorithm>

QString earlierDayText(const QDate &day)
{
    return QStringLiteral("vom ") + day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString foreignEntryText(const FailureEntry &entry, const QDate &today, const QString &currentEvent)
{
    QStringList why;
    if (entry.at.isValid() && entry.at.date() < today)
        why << earlierDayText(entry.at.date());
    if (!entry.event.isEmpty() && !currentEvent.isEmpty() && entry.event != currentEvent)
        why << QStringLiteral("für ") + entry.event;
    return why.join(QLatin1Char(' '));
}

void TimeLedger::setCurrentEvent(const QString &eventAddress)
{
    if (eventAddress == m_currentEvent)
        return;
    m_currentEvent = eventAddress;
    // Which failure entries belong to another event has changed with it.
    if (!m_failures.isEmpty())
        Q_EMIT reset();
}

QString OpenCounts::text() const
{
    return QStringLiteral("offen %1 \u00b7 unterwegs %2 \u00b7 Sendepuffer %3 \u00b7 abgelehnt %4")
        .arg(open)
        .arg(underway)
        .arg(failures)
        .arg(held);
}

bool OpenCounts::operator==(const OpenCounts &other) const
{
    return open == other.open && underway == other.underway && failures == other.failures &&
           held == other.held;
}

TimeLedger::TimeLedger(QObject *parent) : QObject(parent) {}

int TimeLedger::topmostTime() const
{
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (!m_clockTimes[row].inFlight() && !isNoise(row))
            return row;
    return -1;
}

int TimeLedger::topmostEntry() const
{
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (!m_clockTimes[row].inFlight())
            return row;
    return -1;
}

bool TimeLedger::isNoise(int row) const
{
    // A record whose checksum is wrong was a car's time even when a bit error left none to
    // read: skipping it would give the next car's time to the number typed for this one.
    return m_timesIn[row] == 0 && !m_clockTimes[row].checksumWrong;
}

int TimeLedger::linesWithoutTime() const
{
    return m_linesWithoutTime;
}

bool TimeLedger::hasStartNumberInFlight(const QString &startNumber) const
{
    return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const auto &record) {
        return record.second.entry.startNumber == startNumber;
    });
}

int TimeLedger::unconfirmed() const
{
    int count = m_failures.size();
    for (const OpenClockTime &time : m_clockTimes)
        count += time.clockId != 0 || time.inFlight();
    return count;
}

OpenCounts TimeLedger::openCounts() const
{
    OpenCounts counts;
    counts.open = m_openTimes;
    counts.underway = int(m_inFlight.size());
    counts.failures = m_failures.size();
    counts.held = m_heldTimes;
    return counts;
}

void TimeLedger::tally(int row, int sign)
{
    const OpenClockTime &time = m_clockTimes[row];
    // A resent record's stand-in is counted with the records in flight.
    if (time.inFlight() || isNoise(row))
        return;
    (time.held ? m_heldTimes : m_openTimes) += sign;
}

void TimeLedger::changeClockTime(int row, const std::function<void(OpenClockTime &)> &change)
{
    tally(row, -1);
    change(m_clockTimes[row]);
    tally(row, +1);
    Q_EMIT clockTimeChanged(row);
}

QVector<JournalEvent> TimeLedger::openStateEvents(const QDateTime &at) const
{
    QVector<JournalEvent> events;
    for (const OpenClockTime &open : m_clockTimes) {
        // A time on its way, or a resent record's stand-in, is a failure entry below.
        if (open.inFlight())
            continue;
        JournalEvent received = JournalEvent::clockLineReceived(open.clockId, open.clockLine,
                                                                open.at, open.checksumWrong);
        received.startNumber = open.storedUnder;
        received.reported = open.reported;
        events << received;
        if (open.held) {
            JournalEvent held =
                JournalEvent::held(open.clockId, open.heldMessage, at, open.earlierDay);
            held.startNumber = open.heldStartNumber;
            events << held;
        }
    }
    const auto failure = [](const FailureEntry &entry) {
        JournalEvent event =
            JournalEvent::failure(entry.recordId, entry.stage, entry.timeType, entry.startNumber,
                                  entry.clockLine, entry.reason, entry.at);
        event.reported = entry.reported;
        event.eventAddress = entry.event;
        return event;
    };
    // Each failure goes on top of the ones before it: the bottom entry comes first, and the
    // records in flight last, as the end of a run adds them.
    for (auto entry = m_failures.crbegin(); entry != m_failures.crend(); ++entry)
        events << failure(*entry);
    for (RecordInFlight record : recordsInOrderSent()) {
        record.entry.reason = unansweredReason();
        events << failure(record.entry);
    }
    return events;
}

// ---- The changes: each decides, journals, applies (and so announces).

void TimeLedger::record(const JournalEvent &event, const HandOver &handOver)
{
    if (m_journal)
        m_journal->write(event);
    if (handOver)
        handOver(event.recordId);
    apply(event);
}

quint64 TimeLedger::receiveClockLine(const QString &clockLine, bool checksumWrong,
                                     const QDateTime &at)
{
    const quint64 clockId = m_lastClockId + 1;
    record(JournalEvent::clockLineReceived(clockId, clockLine, at, checksumWrong));
    // The running number never changes what is sent; it only tells of records that never came.
    // One of a damaged record may be wrong itself.
    const std::optional<int> number = checksumWrong ? std::nullopt : clockRunningNumber(clockLine);
    if (number) {
        const std::optional<int> before = m_lastRunningNumber;
        m_lastRunningNumber = number;
        // A lower number is a clock started afresh.
        if (before && *number > *before + 1)
            Q_EMIT runningNumbersSkipped(*before + 1, *number - 1);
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
    const quint64 clockId = m_lastClockId + 1;
    record(JournalEvent::manualEntry(clockId, clockLine, at));
    return clockId;
}

void TimeLedger::moveToTop(int row)
{
    // The stand-in of a resent record is no clock time of its own.
    if (row < 0 || row >= m_clockTimes.size() || m_clockTimes[row].clockId == 0)
        return;
    record(JournalEvent::movedToTop(m_clockTimes[row].clockId));
}

void TimeLedger::deleteTime(int row)
{
    if (row < 0 || row >= m_clockTimes.size() || m_clockTimes[row].inFlight())
        return;
    record(JournalEvent::deleted(m_clockTimes[row].clockId));
}

int TimeLedger::sweepLinesWithoutTime()
{
    QVector<quint64> noise;
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (!m_clockTimes[row].inFlight() && isNoise(row))
            noise << m_clockTimes[row].clockId;
    const QDateTime now = QDateTime::currentDateTime();
    for (const quint64 clockId : qAsConst(noise))
        record(JournalEvent::swept(clockId, now));
    return noise.size();
}

quint64 TimeLedger::sendTime(int row, const PortalRecord &sent, const QString &timeValue,
                             const HandOver &handOver, bool reported)
{
    if (row < 0 || row >= m_clockTimes.size() || m_clockTimes[row].inFlight())
        return 0;
    const quint64 recordId = m_lastRecordId + 1;
    JournalEvent event =
        JournalEvent::recordSent(recordId, m_clockTimes[row].clockId, sent.stage, sent.timeType,
                                 sent.startNumber, timeValue, sent.clockLine, RequestKind::Portal);
    event.reported = reported || m_clockTimes[row].reported;
    event.eventAddress = m_currentEvent;
    record(event, handOver);
    return recordId;
}

quint64 TimeLedger::resendFailure(int failureRow, const QString &timeValue,
                                  const HandOver &handOver, bool reported)
{
    if (failureRow < 0 || failureRow >= m_failures.size())
        return 0;
    const FailureEntry entry = m_failures[failureRow];
    const quint64 recordId = m_lastRecordId + 1;
    // A record sent without a clock time of its own is a failure entry sent again: the one
    // event takes the entry out and puts the record in flight.
    JournalEvent event =
        JournalEvent::recordSent(recordId, 0, entry.stage, entry.timeType, entry.startNumber,
                                 timeValue, entry.clockLine, RequestKind::Portal);
    event.reported = reported || entry.reported;
    event.eventAddress = m_currentEvent;
    record(event, handOver);
    return recordId;
}

quint64 TimeLedger::noteReport(quint64 clockId, const PortalRecord &sent, const QString &timeValue)
{
    const quint64 recordId = m_lastRecordId + 1;
    record(JournalEvent::recordSent(recordId, clockId, sent.stage, sent.timeType, sent.startNumber,
                                    timeValue, sent.clockLine, RequestKind::Report));
    return recordId;
}

void TimeLedger::settle(quint64 recordId, RecordResult result, const QString &message)
{
    const auto found = m_inFlight.find(recordId);
    if (found == m_inFlight.end())
        return;
    JournalEvent event = JournalEvent::outcome(recordId, result, message);
    // A resent record the portal holds back becomes a clock time of its own, under a new id.
    if (result == RecordResult::NotStored && found->second.clockId == 0)
        event.clockId = m_lastClockId + 1;
    record(event);
}

bool TimeLedger::bringBack(int sentRow)
{
    if (sentRow < 0 || sentRow >= m_sent.size() || sentEntry(sentRow).recordId != 0)
        return false;
    const SentEntry entry = sentEntry(sentRow);
    removeSentRow(sentRow);
    if (entry.clockId != 0 && m_known.contains(entry.clockId)) {
        JournalEvent back = JournalEvent::movedToTop(entry.clockId);
        // The portal keeps a stored time: the time shows the number it is stored under.
        if (entry.look == SentEntry::Confirmed)
            back.startNumber = entry.startNumber;
        record(back);
    } else {
        // A resent record's entry has no clock time of its own: it becomes one now.
        enterTime(clockLineOfSentTimesEntry(entry.text));
    }
    return true;
}

int TimeLedger::startRun(const QDate &today)
{
    QVector<JournalEvent> holds;
    const QDateTime now = QDateTime::currentDateTime();
    for (const OpenClockTime &time : qAsConst(m_clockTimes)) {
        if (time.clockId == 0 || time.earlierDay.isValid() || !time.at.isValid() ||
            time.at.date() >= today)
            continue;
        QString message = earlierDayText(time.at.date());
        if (time.held && !time.heldMessage.isEmpty())
            message += QStringLiteral(": ") + time.heldMessage;
        JournalEvent event = JournalEvent::held(time.clockId, message, now, time.at.date());
        event.startNumber = time.heldStartNumber;
        holds << event;
    }
    for (const JournalEvent &event : qAsConst(holds))
        record(event);
    return holds.size();
}

// ---- Reading back.

void TimeLedger::restore(const RecoveredJournal &state)
{
    m_clockTimes.clear();
    m_timesIn.clear();
    m_failures = state.failures;
    m_sent.clear();
    m_inFlight.clear();
    m_known.clear();
    m_linesWithoutTime = 0;
    m_openTimes = 0;
    m_heldTimes = 0;
    for (const OpenClockTime &time : state.clockTimes) {
        m_clockTimes << time;
        m_timesIn << timesInClockLine(time.clockLine);
        m_linesWithoutTime += isNoise(m_clockTimes.size() - 1);
        tally(m_clockTimes.size() - 1, +1);
        if (time.clockId != 0)
            m_known.insert(time.clockId,
                           {time.clockLine, time.at, time.checksumWrong, time.reported});
    }
    continueAfter(state.highestClockId, state.highestRecordId);
    Q_EMIT reset();
    Q_EMIT countsChanged();
}

void TimeLedger::replay(const JournalEvent &event)
{
    apply(event);
}

void TimeLedger::continueAfter(quint64 lastClockId, quint64 lastRecordId)
{
    m_lastClockId = std::max(m_lastClockId, lastClockId);
    m_lastRecordId = std::max(m_lastRecordId, lastRecordId);
}

void TimeLedger::endOfRun()
{
    for (const RecordInFlight &record : recordsInOrderSent()) {
        m_inFlight.erase(record.entry.recordId);
        toFailures(record, unansweredReason());
        ++m_unanswered;
    }
    // A new run begins its sent times list empty.
    while (!m_sent.isEmpty())
        removeSentRow(0); // the newest, at the end of the vector
    Q_EMIT countsChanged();
}

std::vector<RecordInFlight> TimeLedger::recordsInOrderSent() const
{
    std::vector<RecordInFlight> records;
    for (const auto &record : m_inFlight)
        records.push_back(record.second);
    std::sort(records.begin(), records.end(),
              [](const RecordInFlight &a, const RecordInFlight &b) { return a.order < b.order; });
    return records;
}

// ---- Applying an event: the one place where the state changes.

void TimeLedger::apply(const JournalEvent &event)
{
    m_lastClockId = std::max(m_lastClockId, event.clockId);
    m_lastRecordId = std::max(m_lastRecordId, event.recordId);
    // Records are numbered from 1: one without a number comes from a damaged file, and no answer,
    // stand-in or failure entry could ever be told apart from "no record".
    const bool aboutARecord =
        event.kind == JournalEventKind::RecordSent || event.kind == JournalEventKind::Resent ||
        event.kind == JournalEventKind::Outcome || event.kind == JournalEventKind::Failure;
    if (aboutARecord && event.recordId == 0)
        return;

    switch (event.kind) {
    case JournalEventKind::ClockLine:
    case JournalEventKind::ManualEntry:
        addClockTime(event);
        break;
    case JournalEventKind::RecordSent:
        recordSent(event);
        break;
    case JournalEventKind::Resent:
        resent(event);
        break;
    case JournalEventKind::Outcome:
        outcome(event);
        break;
    case JournalEventKind::Deleted:
        removeClockTime(event.clockId, true);
        break;
    case JournalEventKind::Swept:
        removeClockTime(event.clockId, false);
        break;
    case JournalEventKind::MovedToTop:
        bringToTop(event);
        break;
    case JournalEventKind::Held:
        hold(event);
        break;
    case JournalEventKind::Failure: {
        if (std::any_of(m_failures.begin(), m_failures.end(), [&](const FailureEntry &entry) {
                return entry.recordId == event.recordId;
            }))
            break; // read twice
        FailureEntry entry = inFlight(event, 0).entry;
        entry.reason = event.message;
        addFailure(entry);
        break;
    }
    }
    Q_EMIT countsChanged();
}

void TimeLedger::addClockTime(const JournalEvent &event)
{
    quint64 clockId = event.clockId;
    const auto known = m_known.constFind(clockId);
    if (known != m_known.constEnd()) {
        // The same line twice is a repeated journal line. This program never gives one id to
        // two times, so a different time under a known id comes from a damaged file: it gets an
        // id of its own, so that no later event can act on one of the two for the other.
        if (known->clockLine == event.clockLine && known->at == event.at)
            return;
        clockId = ++m_lastClockId;
        ++m_reusedClockIds;
    }
    const KnownClockTime time{event.clockLine, event.at, event.checksumWrong, event.reported};
    m_known.insert(clockId, time);
    OpenClockTime open = openClockTime(clockId, time);
    open.storedUnder = event.startNumber;
    insertClockTime(event.kind == JournalEventKind::ClockLine ? m_clockTimes.size() : 0, open);
}

void TimeLedger::recordSent(const JournalEvent &event)
{
    // An early-start report has no answer that changes a list; a record read twice is one.
    if (event.request != RequestKind::Portal || m_recordsSeen.contains(event.recordId))
        return;
    if (event.clockId == 0) {
        // A failure entry sent again (earlier versions wrote a resent event before it).
        resent(event);
        return;
    }
    m_recordsSeen.insert(event.recordId);
    m_inFlight[event.recordId] = inFlight(event, event.clockId);
    if (event.reported && m_known.contains(event.clockId))
        m_known[event.clockId].reported = true;
    // Live, a time in flight is never sent again; read from a damaged journal, the record waits
    // for its answer all the same, without the clock time.
    const int row = rowOf(event.clockId);
    if (row >= 0 && !m_clockTimes[row].inFlight()) {
        changeClockTime(row, [&](OpenClockTime &time) {
            time.recordId = event.recordId;
            time.reported = time.reported || event.reported;
            // Sent under a number: whatever held it back has been decided.
            time.held = false;
            time.heldMessage.clear();
            time.heldStartNumber.clear();
            time.earlierDay = QDate();
        });
    }
    SentEntry entry;
    entry.text =
        sentTimesEntry(reducedTimeType(event.timeType), event.startNumber, event.clockLine);
    entry.clockId = event.clockId;
    entry.recordId = event.recordId;
    entry.startNumber = event.startNumber;
    insertSent(entry);
}

void TimeLedger::resent(const JournalEvent &event)
{
    if (m_recordsSeen.contains(event.recordId))
        return;
    m_recordsSeen.insert(event.recordId);
    const RecordInFlight record = inFlight(event, 0);
    const auto same = [&](const FailureEntry &entry) {
        return entry.stage == event.stage && entry.timeType == event.timeType &&
               entry.startNumber == event.startNumber && entry.clockLine == event.clockLine;
    };
    const auto found = std::find_if(m_failures.begin(), m_failures.end(), same);
    if (found != m_failures.end()) {
        const int row = int(found - m_failures.begin());
        m_failures.remove(row);
        Q_EMIT failureRemoved(row);
    }
    m_inFlight[event.recordId] = record;
    // The stand-in keeps the record's place on top of the clock time list until its answer.
    OpenClockTime standIn;
    standIn.clockLine = QStringLiteral("resend dummy");
    standIn.at = event.at;
    standIn.recordId = event.recordId;
    insertClockTime(0, standIn);
    SentEntry entry;
    entry.text =
        sentTimesEntry(reducedTimeType(event.timeType), event.startNumber, event.clockLine);
    entry.recordId = event.recordId;
    entry.startNumber = event.startNumber;
    insertSent(entry);
}

void TimeLedger::outcome(const JournalEvent &event)
{
    const auto found = m_inFlight.find(event.recordId);
    if (found == m_inFlight.end())
        return;
    const RecordInFlight record = found->second;
    m_inFlight.erase(found);
    switch (event.result) {
    case RecordResult::Confirmed:
        confirmed(record);
        break;
    case RecordResult::NotStored:
        notStored(record, event);
        break;
    case RecordResult::Returned:
    case RecordResult::Rejected:
        answeredWithoutStoring(record, event);
        break;
    case RecordResult::Failed:
        failed(record, event.message);
        break;
    }
}

void TimeLedger::confirmed(const RecordInFlight &record)
{
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0) {
        m_sent[sentIndex(sentRow)].look = SentEntry::Confirmed;
        Q_EMIT sentEntryChanged(sentRow);
    }
    const int row = rowOfRecord(record.entry.recordId);
    if (row >= 0)
        removeClockRow(row);
}

void TimeLedger::notStored(const RecordInFlight &record, const JournalEvent &event)
{
    const bool ownClockTime = record.clockId != 0;
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0) {
        SentEntry &entry = m_sent[sentIndex(sentRow)];
        entry.look = SentEntry::NotStored;
        entry.message = event.message;
        // A resent record held becomes a clock time of its own: bringing its entry back moves
        // that time, never a copy of it.
        if (!ownClockTime && event.clockId != 0)
            entry.clockId = event.clockId;
        Q_EMIT sentEntryChanged(sentRow);
    }
    const auto heldBack = [&](OpenClockTime &time) {
        time.recordId = 0;
        time.held = true;
        time.heldMessage = event.message;
        time.heldStartNumber = record.entry.startNumber;
    };
    const int row = rowOfRecord(record.entry.recordId);
    if (ownClockTime) {
        if (row >= 0)
            changeClockTime(row, heldBack);
        return;
    }
    if (event.clockId == 0) {
        // A resent record without an id for its time stays a failure entry.
        toFailures(record, event.message);
        return;
    }
    // The resent record's stand-in becomes a clock time of its own, held.
    const KnownClockTime known{record.entry.clockLine, record.entry.at, false,
                               record.entry.reported};
    m_known.insert(event.clockId, known);
    const int heldRow = std::max(row, 0);
    if (row >= 0)
        removeClockRow(row);
    insertClockTime(heldRow, openClockTime(event.clockId, known));
    changeClockTime(heldRow, heldBack);
}

// A notice (Returned) or an error page (Rejected): nothing stored, the time is free again.
void TimeLedger::answeredWithoutStoring(const RecordInFlight &record, const JournalEvent &event)
{
    const bool ownClockTime = record.clockId != 0;
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0) {
        // A notice stays listed for its own time; a resent record goes back to the failure
        // list, whose entry is the time.
        if (event.result == RecordResult::Returned && ownClockTime)
            Q_EMIT sentEntryChanged(sentRow);
        else
            removeSentRow(sentRow);
    }
    if (!ownClockTime) {
        toFailures(record, event.message); // with its own fields
        return;
    }
    const int row = rowOfRecord(record.entry.recordId);
    if (row >= 0)
        changeClockTime(row, [](OpenClockTime &time) { time.recordId = 0; });
}

void TimeLedger::failed(const RecordInFlight &record, const QString &reason)
{
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0)
        removeSentRow(sentRow);
    toFailures(record, reason);
}

// Its clock time, or its stand-in, leaves the clock time list for the failure list.
void TimeLedger::toFailures(const RecordInFlight &record, const QString &reason)
{
    const int row = rowOfRecord(record.entry.recordId);
    if (row >= 0)
        removeClockRow(row);
    FailureEntry entry = record.entry;
    entry.reason = reason;
    addFailure(entry);
}

void TimeLedger::bringToTop(const JournalEvent &event)
{
    const quint64 clockId = event.clockId;
    int row = rowOf(clockId);
    if (row < 0) {
        // Confirmed or deleted before: it comes back.
        const auto known = m_known.constFind(clockId);
        if (known == m_known.constEnd())
            return;
        OpenClockTime back = openClockTime(clockId, *known);
        back.storedUnder = event.startNumber;
        insertClockTime(0, back);
        return;
    }
    if (row > 0) {
        m_clockTimes.move(row, 0);
        m_timesIn.move(row, 0);
        Q_EMIT clockTimeMoved(row, 0);
    }
    // Moved to the top by hand, it is free to be sent: the operator has seen it.
    changeClockTime(0, [&event](OpenClockTime &time) {
        time.held = false;
        time.heldMessage.clear();
        time.heldStartNumber.clear();
        time.earlierDay = QDate();
        if (!event.startNumber.isEmpty())
            time.storedUnder = event.startNumber;
    });
}

void TimeLedger::hold(const JournalEvent &event)
{
    const int row = rowOf(event.clockId);
    if (row < 0 || m_clockTimes[row].inFlight())
        return;
    changeClockTime(row, [&](OpenClockTime &time) {
        time.held = true;
        time.heldMessage = event.message;
        time.heldStartNumber = event.startNumber;
        if (event.day.isValid())
            time.earlierDay = event.day;
    });
}

void TimeLedger::removeClockTime(quint64 clockId, bool asDeletion)
{
    const int row = rowOf(clockId);
    if (row < 0 || m_clockTimes[row].inFlight())
        return;
    const QString clockLine = m_clockTimes[row].clockLine;
    removeClockRow(row);
    if (!asDeletion)
        return;
    SentEntry entry;
    entry.text = deletionEntry(clockLine);
    entry.clockId = clockId;
    insertSent(entry);
}

void TimeLedger::addFailure(const FailureEntry &entry)
{
    m_failures.prepend(entry);
    Q_EMIT failureInserted(0);
}

// ---- Rows.

int TimeLedger::rowOf(quint64 clockId) const
{
    if (clockId == 0)
        return -1;
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (m_clockTimes[row].clockId == clockId)
            return row;
    return -1;
}

int TimeLedger::rowOfRecord(quint64 recordId) const
{
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (m_clockTimes[row].recordId == recordId)
            return row;
    return -1;
}

int TimeLedger::sentRowOfRecord(quint64 recordId) const
{
    // Records in flight are among the newest entries.
    for (int row = 0; row < m_sent.size(); ++row)
        if (sentEntry(row).recordId == recordId)
            return row;
    return -1;
}

int TimeLedger::answeredSentRow(quint64 recordId)
{
    const int row = sentRowOfRecord(recordId);
    if (row >= 0)
        m_sent[sentIndex(row)].recordId = 0; // it waits no longer
    return row;
}

void TimeLedger::insertClockTime(int row, const OpenClockTime &time)
{
    m_clockTimes.insert(row, time);
    const int times = time.clockId == 0 ? 1 : timesInClockLine(time.clockLine);
    m_timesIn.insert(row, times);
    m_linesWithoutTime += isNoise(row);
    tally(row, +1);
    Q_EMIT clockTimeInserted(row);
}

void TimeLedger::removeClockRow(int row)
{
    m_linesWithoutTime -= isNoise(row);
    tally(row, -1);
    m_clockTimes.remove(row);
    m_timesIn.remove(row);
    Q_EMIT clockTimeRemoved(row);
}

void TimeLedger::insertSent(const SentEntry &entry)
{
    m_sent.append(entry);
    Q_EMIT sentEntryInserted(0);
}

void TimeLedger::removeSentRow(int row)
{
    m_sent.remove(sentIndex(row));
    Q_EMIT sentEntryRemoved(row);
}

OpenClockTime TimeLedger::openClockTime(quint64 clockId, const KnownClockTime &known)
{
    OpenClockTime open;
    open.clockId = clockId;
    open.clockLine = known.clockLine;
    open.at = known.at;
    open.checksumWrong = known.checksumWrong;
    open.reported = known.reported;
    return open;
}

RecordInFlight TimeLedger::inFlight(const JournalEvent &event, quint64 clockId)
{
    RecordInFlight record;
    record.clockId = clockId;
    record.order = m_nextOrder++;
    record.entry.recordId = event.recordId;
    record.entry.stage = event.stage;
    record.entry.timeType = event.timeType;
    record.entry.startNumber = event.startNumber;
    record.entry.clockLine = event.clockLine;
    record.entry.at = event.at;
    record.entry.reported = event.reported;
    record.entry.event = event.eventAddress;
    return record;
}
