/*
 * Folds journal events one by one into the open state: clock times in list order, records in
 * flight, failure entries and the sent times list. apply() picks a handler by event kind, and the
 * handlers work through small row functions that keep the counters in step and note each change in
 * m_changes, which is handed to the caller. A sent record links the lists by its record id: it
 * waits in m_inFlight, marks its clock time and adds a sent entry, until its outcome settles all
 * three. m_known keeps what a clock id stood for after its row is gone, so the time can come back.
 * restore() loads a recovered journal, and openStateEvents() writes the state out as events again.
 */
#include "dispatch/ledgerstate.h"

#include "dispatch/portalrecords.h"
#include "dispatch/sendrules.h"

#include <QStringList>

#include <algorithm>
#include <utility>

bool OpenClockTime::operator==(const OpenClockTime &other) const
{
    return clockId == other.clockId && clockLine == other.clockLine && at == other.at &&
           checksumWrong == other.checksumWrong && recordId == other.recordId &&
           held == other.held && heldMessage == other.heldMessage &&
           heldStartNumber == other.heldStartNumber && earlierDay == other.earlierDay &&
           heldStage == other.heldStage && heldTimeType == other.heldTimeType &&
           heldEvent == other.heldEvent && storedUnder == other.storedUnder &&
           reported == other.reported;
}

// order and provisionalClockId take no part: two records that differ only in their place in the
// sending order or in how they got their clock id count as equal.
bool RecordInFlight::operator==(const RecordInFlight &other) const
{
    return clockId == other.clockId && entry == other.entry && resent == other.resent;
}

// timeType and deletion are not compared here; the text, the ids and the look decide.
bool SentEntry::operator==(const SentEntry &other) const
{
    return id == other.id && text == other.text && clockId == other.clockId &&
           recordId == other.recordId && startNumber == other.startNumber && look == other.look &&
           message == other.message;
}

// arrived is not compared: entries that differ only in when their time came in count as equal.
bool FailureEntry::operator==(const FailureEntry &other) const
{
    return recordId == other.recordId && clockId == other.clockId && stage == other.stage &&
           timeType == other.timeType && startNumber == other.startNumber &&
           clockLine == other.clockLine && reason == other.reason && at == other.at &&
           reported == other.reported && event == other.event;
}

bool JournalDamage::isDamaged() const
{
    return unreadableLines > 0 || lastLineCutOff || headerMissing || newerVersion > 0 ||
           reusedClockIds > 0;
}

// Joins one German phrase per kind of damage. A missing header and three unreadable lines give
// "Kopfzeile fehlt; 3 unlesbare Zeilen"; a journal without damage gives an empty string.
QString JournalDamage::description() const
{
    QStringList parts;
    if (headerMissing)
        parts << QStringLiteral("Kopfzeile fehlt");
    // German needs its own singular, so exactly one line has a fixed text and only larger numbers
    // go through the placeholder.
    if (unreadableLines == 1)
        parts << QStringLiteral("1 unlesbare Zeile");
    else if (unreadableLines > 1)
        parts << QStringLiteral("%1 unlesbare Zeilen").arg(unreadableLines);
    if (lastLineCutOff)
        parts << QStringLiteral("letzte Zeile abgeschnitten");
    if (newerVersion > 0)
        parts << QStringLiteral("Format einer neueren Version (%1)").arg(newerVersion);
    if (reusedClockIds > 0)
        parts << QStringLiteral("%1 Uhrzeit(en) unter schon vergebener Nummer, neu nummeriert")
                     .arg(reusedClockIds);
    return parts.join(QStringLiteral("; "));
}

// Counts what matters to a person: lines with a time in them or with a wrong checksum, plus the
// failure entries. Three open lines, one of them with a correct checksum but no time, and two
// failures give 4.
int RecoveredJournal::restoredCount() const
{
    const auto times =
        std::count_if(clockTimes.begin(), clockTimes.end(), [](const OpenClockTime &open) {
            return open.checksumWrong || timesInClockLine(open.clockLine) > 0;
        });
    return int(times) + failures.size();
}

QString unansweredReason()
{
    return QStringLiteral("keine Antwort vor dem Programmende");
}

QString earlierDayText(const QDate &day)
{
    return QStringLiteral("vom ") + day.toString(QStringLiteral("dd.MM.yyyy"));
}

// Returns text only when both events are known and differ. An entry without an event cannot be
// called foreign, so an empty string on either side gives no text.
QString foreignEventText(const QString &sentTo, const QString &currentEvent)
{
    if (sentTo.isEmpty() || currentEvent.isEmpty() || sentTo == currentEvent)
        return QString();
    return QStringLiteral("für ") + sentTo;
}

// The day comes before the event, joined by a space. An entry from today for the current event
// gives an empty string, and so does one without a valid time or event, as nothing can be
// compared.
QString foreignEntryText(const FailureEntry &entry, const QDate &today, const QString &currentEvent)
{
    QStringList why;
    // Only earlier days are named; a time dated after today, as after a clock was set back, adds
    // nothing.
    if (entry.at.isValid() && entry.at.date() < today)
        why << earlierDayText(entry.at.date());
    const QString otherEvent = foreignEventText(entry.event, currentEvent);
    if (!otherEvent.isEmpty())
        why << otherEvent;
    return why.join(QLatin1Char(' '));
}

QString OpenCounts::text() const
{
    // Each arg() call fills the lowest marker left, so the calls must stay in the order of the
    // markers. Held times come last, although the struct's comparison names them in the same order
    // as here.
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

// ---- Reading the state.

quint64 LedgerState::topmostTime() const
{
    // Rows are searched from the top, skipping times on their way and lines without a time. 0
    // means there is none, which rowOf() also takes as no time.
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (!m_clockTimes[row].inFlight() && !isNoise(row))
            return m_clockTimes[row].clockId;
    return 0;
}

// Unlike topmostTime(), this also returns a line without a time, so that such a line can be
// addressed as well.
quint64 LedgerState::topmostEntry() const
{
    for (const OpenClockTime &time : m_clockTimes)
        if (!time.inFlight())
            return time.clockId;
    return 0;
}

bool LedgerState::isNoise(int row) const
{
    // A record whose checksum is wrong was a car's time even when a bit error left none to
    // read: skipping it would give the next car's time to the number typed for this one.
    return m_timesIn[row] == 0 && !m_clockTimes[row].checksumWrong;
}

bool LedgerState::hasStartNumberInFlight(const QString &startNumber) const
{
    return std::any_of(m_inFlight.begin(), m_inFlight.end(), [&](const auto &record) {
        return record.second.entry.startNumber == startNumber;
    });
}

// Clock times on their way are still rows of m_clockTimes, so they are counted here without adding
// m_inFlight. Lines without a time count too, so this can be larger than the sum of openCounts().
int LedgerState::unconfirmed() const
{
    return m_failures.size() + m_clockTimes.size();
}

// The open and held numbers are running totals kept by tally(), so no list is walked here. They
// leave out lines without a time and times in flight, which appear under underway instead.
OpenCounts LedgerState::openCounts() const
{
    OpenCounts counts;
    counts.open = m_openTimes;
    counts.underway = int(m_inFlight.size());
    counts.failures = m_failures.size();
    counts.held = m_heldTimes;
    return counts;
}

// Rows shift with every insertion, removal and move, so a row found here holds only until the next
// change; the id is what can be kept.
int LedgerState::rowOf(quint64 clockId) const
{
    if (clockId == 0)
        return -1;
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (m_clockTimes[row].clockId == clockId)
            return row;
    return -1;
}

int LedgerState::failureRowOf(quint64 recordId) const
{
    if (recordId == 0)
        return -1;
    for (int row = 0; row < m_failures.size(); ++row)
        if (m_failures[row].recordId == recordId)
            return row;
    return -1;
}

int LedgerState::sentRowOf(quint64 sentId) const
{
    // Ids grow with the list: a binary search from the oldest.
    const auto found =
        std::lower_bound(m_sent.begin(), m_sent.end(), sentId,
                         [](const SentEntry &entry, quint64 id) { return entry.id < id; });
    // lower_bound stops at the first id not below the one sought. With ids 3, 5 and 8, a search
    // for 6 stops at 8, and the comparison turns that into "not found".
    if (found == m_sent.end() || found->id != sentId)
        return -1;
    // The vector runs from oldest to newest while rows count from the newest, so the index is
    // mirrored: of five entries, index 4 is row 0 and index 3 is row 1.
    return sentIndex(int(found - m_sent.begin()));
}

// The pointer leads into the vector and may dangle after the next event, so it must not be kept
// across apply().
const OpenClockTime *LedgerState::clockTime(quint64 clockId) const
{
    const int row = rowOf(clockId);
    return row < 0 ? nullptr : &m_clockTimes[row];
}

const FailureEntry *LedgerState::failure(quint64 recordId) const
{
    const int row = failureRowOf(recordId);
    return row < 0 ? nullptr : &m_failures[row];
}

const SentEntry *LedgerState::sentEntryWithId(quint64 sentId) const
{
    const int row = sentRowOf(sentId);
    return row < 0 ? nullptr : &sentEntry(row);
}

// Writes the state as events whose order rebuilds the lists: free clock times from the top down,
// each followed by its hold, then the failures. The hold has to come second because hold() ignores
// a clock id that has no row yet.
QVector<JournalEvent> LedgerState::openStateEvents(const QDateTime &at) const
{
    QVector<JournalEvent> events;
    for (const OpenClockTime &open : m_clockTimes) {
        // A time on its way is a failure entry below.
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
            held.stage = open.heldStage;
            held.timeType = open.heldTimeType;
            held.eventAddress = open.heldEvent;
            events << held;
        }
    }
    const auto failure = [](const FailureEntry &entry) {
        JournalEvent event =
            JournalEvent::failure(entry.recordId, entry.stage, entry.timeType, entry.startNumber,
                                  entry.clockLine, entry.reason, entry.at);
        // These fields are not among the factory's arguments. Without the clock id, reading the
        // entry back would give its time a new one, and without arrived the arrival would fall
        // back to the time of sending.
        event.clockId = entry.clockId;
        event.arrived = entry.arrived;
        event.reported = entry.reported;
        event.eventAddress = entry.event;
        return event;
    };
    // Each failure goes on top of the ones before it: the bottom entry comes first, and the
    // records in flight last, as the end of a run adds them.
    for (auto entry = m_failures.crbegin(); entry != m_failures.crend(); ++entry)
        events << failure(*entry);
    // The loop works on copies, so the reason set here reaches the event but not the record still
    // in flight.
    for (RecordInFlight record : recordsInOrderSent()) {
        record.entry.reason = unansweredReason();
        events << failure(record.entry);
    }
    return events;
}

// ---- Reading back.

void LedgerState::restore(const RecoveredJournal &state)
{
    // The clock times are rebuilt row by row, since m_timesIn and the counters have to be derived
    // from each line. Nothing is in flight after this, and no changes are reported: a view has to
    // reload its lists.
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
        // isNoise() reads both vectors at this row, so the time and its m_timesIn value must be
        // appended first.
        m_linesWithoutTime += isNoise(m_clockTimes.size() - 1);
        tally(m_clockTimes.size() - 1, +1);
        know(time.clockId, {time.clockLine, time.at, time.checksumWrong, time.reported});
    }
    // Times in the failure list have no row, yet they must be known: when one is sent again, its
    // row is built from m_known. A failure entry carries no checksum mark, hence the false.
    for (const FailureEntry &entry : state.failures)
        know(entry.clockId, {entry.clockLine, arrivalOf(entry), false, entry.reported});
    m_changes.clear();
    continueAfter(state.highestClockId, state.highestRecordId);
}

// The counters only rise. With 12 as the last id, a journal that ends at 9 changes nothing and the
// next new id is 13; a lower counter would hand out ids that are taken.
void LedgerState::continueAfter(quint64 lastClockId, quint64 lastRecordId)
{
    m_lastClockId = std::max(m_lastClockId, lastClockId);
    m_lastRecordId = std::max(m_lastRecordId, lastRecordId);
}

// An unknown or already dropped id gives an empty change list. If the record of the dropped entry
// is still in flight, its answer finds no sent row, which the outcome handlers allow for.
LedgerChanges LedgerState::dropSentEntry(quint64 sentId)
{
    m_changes.clear();
    const int row = sentRowOf(sentId);
    if (row >= 0)
        removeSentRow(row);
    return std::exchange(m_changes, {});
}

LedgerChanges LedgerState::endOfRun()
{
    m_changes.clear();
    // The loop runs over a sorted copy, so records can be erased from m_inFlight on the way.
    // Oldest first matters: each failure is put on top, so the one sent last ends up uppermost.
    for (const RecordInFlight &record : recordsInOrderSent()) {
        m_inFlight.erase(record.entry.recordId);
        toFailures(record, unansweredReason());
        ++m_unanswered;
    }
    // A new run begins its sent times list empty.
    while (!m_sent.isEmpty())
        removeSentRow(0); // the newest, at the end of the vector
    return std::exchange(m_changes, {});
}

// m_inFlight is looked up by record id and does not keep the order of sending. The order number is
// handed out once per record, so no two compare equal and the result is definite.
std::vector<RecordInFlight> LedgerState::recordsInOrderSent() const
{
    std::vector<RecordInFlight> records;
    for (const auto &record : m_inFlight)
        records.push_back(record.second);
    std::sort(records.begin(), records.end(),
              [](const RecordInFlight &a, const RecordInFlight &b) { return a.order < b.order; });
    return records;
}

// ---- Applying an event: the one place where the state changes.

LedgerChanges LedgerState::apply(const JournalEvent &event)
{
    // Changes are gathered afresh for each event. The id counters are raised before anything else,
    // so that an id given out while this event is handled cannot equal one it carries.
    m_changes.clear();
    m_lastClockId = std::max(m_lastClockId, event.clockId);
    m_lastRecordId = std::max(m_lastRecordId, event.recordId);
    // Records are numbered from 1: one without a number comes from a damaged file, and no answer
    // or failure entry could ever be told apart from "no record".
    const bool aboutARecord =
        event.kind == JournalEventKind::RecordSent || event.kind == JournalEventKind::Resent ||
        event.kind == JournalEventKind::Outcome || event.kind == JournalEventKind::Failure;
    if (aboutARecord && event.recordId == 0)
        return {};

    switch (event.kind) {
    case JournalEventKind::ClockLine:
    case JournalEventKind::ManualEntry:
        addClockTime(event);
        break;
    case JournalEventKind::RecordSent:
        recordSent(event);
        break;
    case JournalEventKind::Resent:
        legacyResent(event);
        break;
    case JournalEventKind::Outcome:
        outcome(event);
        break;
    case JournalEventKind::Deleted:
        // Deleting leaves an entry in the sent times list; sweeping, handled below, takes the same
        // way without one.
        removeClockTime(event.clockId, true);
        break;
    case JournalEventKind::Swept:
        removeClockTime(event.clockId, false);
        break;
    case JournalEventKind::MovedToTop:
        bringToTop(event);
        break;
    case JournalEventKind::StageReport:
        break; // the stage watch's, no clock time's
    case JournalEventKind::Held:
        hold(event);
        break;
    case JournalEventKind::Failure: {
        if (failureRowOf(event.recordId) >= 0)
            break; // read twice
        // An older journal's entry has no id for its time: it gets one as it is read.
        const quint64 clockId = event.clockId != 0 ? event.clockId : ++m_lastClockId;
        FailureEntry entry = inFlight(event, clockId).entry;
        entry.reason = event.message;
        // As the entry was written: what a damaged file let the fold learn since changes nothing.
        entry.arrived = event.arrived;
        // What is already known about the time stays, since the original line also holds the
        // checksum mark, which the entry lacks.
        if (!m_known.contains(clockId))
            know(clockId, {entry.clockLine, arrivalOf(entry), false, entry.reported});
        addFailure(entry);
        break;
    }
    }
    return std::exchange(m_changes, {});
}

// Id 0 stands for "no clock time" and is never stored, otherwise all times without an id would
// share one entry.
void LedgerState::know(quint64 clockId, const KnownClockTime &time)
{
    if (clockId != 0)
        m_known.insert(clockId, time);
}

void LedgerState::addClockTime(const JournalEvent &event)
{
    quint64 clockId = event.clockId;
    const auto known = m_known.constFind(clockId);
    if (known != m_known.constEnd()) {
        // The same line twice is a repeated journal line. This program never gives one id to
        // two times, so a different time under a known id comes from a damaged file: it gets an
        // id of its own, so that no later event can act on one of the two for the other.
        if (known->clockLine == event.clockLine && known->at == event.at)
            return;
        // Example: id 5 is known with another line and the last id is 9. The new time becomes 10,
        // and id 5 keeps meaning the first one. The count tells how many times were renumbered.
        clockId = ++m_lastClockId;
        ++m_reusedClockIds;
    }
    const KnownClockTime time{event.clockLine, event.at, event.checksumWrong, event.reported};
    // Stored before the row is made, so the time can be brought back after its row has been
    // confirmed, deleted or swept.
    know(clockId, time);
    OpenClockTime open = openClockTime(clockId, time);
    open.storedUnder = event.startNumber;
    // Clock lines queue at the bottom in the order they arrive, while a time entered by hand goes
    // to the top.
    insertClockTime(event.kind == JournalEventKind::ClockLine ? m_clockTimes.size() : 0, open);
}

// Puts the record in flight, marks its clock time as on its way and adds a sent entry. Records
// sent again from the failure list take sendFromFailures() instead, because their time has no row
// yet.
void LedgerState::recordSent(const JournalEvent &event)
{
    // An early-start report has no answer that changes a list; a record read twice is one.
    if (event.request != RequestKind::Portal || m_recordsSeen.contains(event.recordId))
        return;
    if (event.clockId == 0) {
        // An older journal's failure entry sent again, found by its fields.
        legacyResent(event);
        return;
    }
    if (event.resends != 0) {
        // A failure entry sent again: its time leaves the failure list for the top of the clock
        // time list, on its way.
        sendFromFailures(event, failureRowOf(event.resends), false);
        return;
    }
    m_recordsSeen.insert(event.recordId);
    m_inFlight[event.recordId] = inFlight(event, event.clockId);
    // The mark is kept in m_known as well, so a time that is confirmed and later brought back
    // still counts as reported.
    if (event.reported && m_known.contains(event.clockId))
        m_known[event.clockId].reported = true;
    // Live, a time in flight is never sent again; read from a damaged journal, the record waits
    // for its answer all the same, without the clock time.
    const int row = rowOf(event.clockId);
    if (row >= 0 && !m_clockTimes[row].inFlight()) {
        changeClockTime(row, [&](OpenClockTime &time) {
            time.recordId = event.recordId;
            // Once reported, a time stays so, even if a later record does not carry the mark.
            time.reported = time.reported || event.reported;
            // Sent under a number: whatever held it back has been decided.
            time.held = false;
            time.heldMessage.clear();
            time.heldStartNumber.clear();
            time.heldStage.clear();
            time.heldTimeType.clear();
            time.heldEvent.clear();
            time.earlierDay = QDate();
        });
    }
    SentEntry entry;
    entry.text =
        sentTimesEntry(reducedTimeType(event.timeType), event.startNumber, event.clockLine);
    entry.clockId = event.clockId;
    entry.recordId = event.recordId;
    entry.startNumber = event.startNumber;
    entry.timeType = reducedTimeType(event.timeType);
    insertSent(entry);
}

// Older entries carry no id to look for, so stage, time type, start number and clock line must all
// match. The first match from the top, the newest, is taken, and the record continues under that
// entry's clock id.
void LedgerState::legacyResent(const JournalEvent &event)
{
    if (m_recordsSeen.contains(event.recordId))
        return;
    const auto same = [&](const FailureEntry &entry) {
        return entry.stage == event.stage && entry.timeType == event.timeType &&
               entry.startNumber == event.startNumber && entry.clockLine == event.clockLine;
    };
    const auto found = std::find_if(m_failures.begin(), m_failures.end(), same);
    if (found != m_failures.end()) {
        JournalEvent withId = event;
        withId.clockId = found->clockId;
        sendFromFailures(withId, int(found - m_failures.begin()), false);
        return;
    }
    // Its entry lies in a journal that is gone: the time gets an id of its own.
    JournalEvent withId = event;
    withId.clockId = ++m_lastClockId;
    know(withId.clockId, {event.clockLine, event.at, false, event.reported});
    // The id is marked as provisional because the journal may still name another one in its
    // answer; notStored() then swaps it.
    sendFromFailures(withId, -1, true);
}

// Does the reverse of toFailures(): the entry leaves the failure list and its time becomes the top
// clock time, already in flight. A failureRow of -1 means there is no entry to remove, and the
// time is built all the same.
void LedgerState::sendFromFailures(const JournalEvent &event, int failureRow, bool provisional)
{
    m_recordsSeen.insert(event.recordId);
    if (failureRow >= 0)
        removeFailureRow(failureRow);
    RecordInFlight record = inFlight(event, event.clockId);
    // The mark decides where a notice or an error page sends the time: a resent record goes back
    // to the failure list instead of becoming a free clock time.
    record.resent = true;
    record.provisionalClockId = provisional;
    m_inFlight[event.recordId] = record;
    const auto known = m_known.constFind(event.clockId);
    OpenClockTime time =
        known != m_known.constEnd()
            ? openClockTime(event.clockId, *known)
            : openClockTime(event.clockId, {event.clockLine, event.at, false, event.reported});
    time.recordId = event.recordId;
    time.reported = time.reported || event.reported;
    insertClockTime(0, time);
    SentEntry entry;
    entry.text =
        sentTimesEntry(reducedTimeType(event.timeType), event.startNumber, event.clockLine);
    entry.clockId = event.clockId;
    entry.recordId = event.recordId;
    entry.startNumber = event.startNumber;
    entry.timeType = reducedTimeType(event.timeType);
    insertSent(entry);
}

// An answer counts once. The record leaves m_inFlight first, so a second answer to the same record
// id finds nothing and is ignored.
void LedgerState::outcome(const JournalEvent &event)
{
    const auto found = m_inFlight.find(event.recordId);
    if (found == m_inFlight.end())
        return;
    // Copied before the erase, which would leave a reference into the map dangling while the
    // handlers still need the record.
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
    case RecordResult::Failed: {
        const int sentRow = answeredSentRow(record.entry.recordId);
        // The failure list shows the time from now on, so its sent entry goes rather than listing
        // it twice.
        if (sentRow >= 0)
            removeSentRow(sentRow);
        toFailures(record, event.message);
        break;
    }
    }
}

// The sent entry stays, marked as confirmed, and only the clock time leaves its list. Either may
// be missing, after the entry was dropped or with a damaged journal, so each is checked by itself.
void LedgerState::confirmed(const RecordInFlight &record)
{
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0) {
        m_sent[sentIndex(sentRow)].look = SentEntry::Confirmed;
        changed(LedgerChange::SentEntryChanged, sentEntry(sentRow).id);
    }
    const int row = rowOfRecord(record.entry.recordId);
    if (row >= 0)
        removeClockRow(row);
}

// The time stays in the clock time list but is held with the portal's message and the fields it
// was sent with. This also applies to a resent record, whose time thus does not return to the
// failure list.
void LedgerState::notStored(const RecordInFlight &record, const JournalEvent &event)
{
    const int row = rowOfRecord(record.entry.recordId);
    if (record.provisionalClockId && event.clockId == 0) {
        // An older journal's resent record without an id for its time stays a failure entry.
        const int sentRow = answeredSentRow(record.entry.recordId);
        if (sentRow >= 0)
            removeSentRow(sentRow);
        toFailures(record, event.message);
        return;
    }
    // An older journal named the id a held resent record's time gets from here on.
    if (record.provisionalClockId && event.clockId != 0 && row >= 0) {
        OpenClockTime renamed = m_clockTimes[row];
        removeClockRow(row);
        // What was known under the provisional id is copied to the named one. With provisional id
        // 41 and 17 in the answer, views see 41 removed and 17 inserted at the same row, because
        // changes are told by id and a renamed row could not be found.
        m_known.insert(event.clockId, m_known.value(renamed.clockId));
        renamed.clockId = event.clockId;
        insertClockTime(row, renamed);
    }
    // Taken from the row, since record.clockId still has the provisional id after a rename.
    const quint64 clockId = row >= 0 ? m_clockTimes[row].clockId : record.clockId;
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0) {
        SentEntry &entry = m_sent[sentIndex(sentRow)];
        entry.look = SentEntry::NotStored;
        entry.message = event.message;
        entry.clockId = clockId;
        changed(LedgerChange::SentEntryChanged, entry.id);
    }
    if (row < 0)
        return;
    // The row was in flight and so not in the open or held totals. Clearing recordId and setting
    // held within one change raises the held total by one and leaves the open total alone.
    changeClockTime(row, [&](OpenClockTime &time) {
        time.recordId = 0;
        time.held = true;
        time.heldMessage = event.message;
        time.heldStartNumber = record.entry.startNumber;
        time.heldStage = record.entry.stage;
        time.heldTimeType = record.entry.timeType;
        time.heldEvent = record.entry.event;
    });
}

// A notice (Returned) or an error page (Rejected): nothing stored, the time is free again.
void LedgerState::answeredWithoutStoring(const RecordInFlight &record, const JournalEvent &event)
{
    // Looking up the row also detaches the entry from its record, so this must happen even for an
    // entry that stays listed.
    const int sentRow = answeredSentRow(record.entry.recordId);
    if (sentRow >= 0) {
        // A notice stays listed for its own time; a resent record goes back to the failure
        // list, whose entry is the time.
        if (event.result == RecordResult::Returned && !record.resent)
            changed(LedgerChange::SentEntryChanged, sentEntry(sentRow).id);
        else
            removeSentRow(sentRow);
    }
    if (record.resent) {
        toFailures(record, event.message); // with its own fields
        return;
    }
    const int row = rowOfRecord(record.entry.recordId);
    // Only the link to the record is cleared. The time keeps its row and counts as open again,
    // ready for the next number.
    if (row >= 0)
        changeClockTime(row, [](OpenClockTime &time) { time.recordId = 0; });
}

// Its clock time leaves the clock time list for the failure list.
void LedgerState::toFailures(const RecordInFlight &record, const QString &reason)
{
    // The row is found by record id, not clock id, as the time may have been renamed or be
    // missing. In that case the entry keeps the id it was sent with.
    const int row = rowOfRecord(record.entry.recordId);
    FailureEntry entry = record.entry;
    if (row >= 0) {
        entry.clockId = m_clockTimes[row].clockId;
        removeClockRow(row);
    }
    entry.reason = reason;
    addFailure(entry);
}

// Moves a time to the top and frees it from a hold, or brings back one that has left the list. A
// time still on its way, or waiting in the failure list, is left alone, so it never appears twice.
void LedgerState::bringToTop(const JournalEvent &event)
{
    const quint64 clockId = event.clockId;
    const int row = rowOf(clockId);
    if (row < 0) {
        // Confirmed or deleted before: it comes back. One in the failure list is there already.
        const auto known = m_known.constFind(clockId);
        if (known == m_known.constEnd() ||
            std::any_of(m_failures.begin(), m_failures.end(),
                        [&](const FailureEntry &entry) { return entry.clockId == clockId; }) ||
            std::any_of(m_inFlight.begin(), m_inFlight.end(),
                        [&](const auto &record) { return record.second.clockId == clockId; }))
            return;
        OpenClockTime back = openClockTime(clockId, *known);
        back.storedUnder = event.startNumber;
        insertClockTime(0, back);
        return;
    }
    if (m_clockTimes[row].inFlight())
        return;
    if (row > 0) {
        // m_timesIn runs parallel to the clock times and must make the same move, or isNoise()
        // would judge the wrong lines.
        m_clockTimes.move(row, 0);
        m_timesIn.move(row, 0);
        changed(LedgerChange::ClockTimeMoved, clockId);
    }
    // Moved to the top by hand, it is free to be sent: the operator has seen it.
    changeClockTime(0, [&event](OpenClockTime &time) {
        time.held = false;
        time.heldMessage.clear();
        time.heldStartNumber.clear();
        time.heldStage.clear();
        time.heldTimeType.clear();
        time.heldEvent.clear();
        time.earlierDay = QDate();
        // An empty number means none was given, and the one stored earlier stays.
        if (!event.startNumber.isEmpty())
            time.storedUnder = event.startNumber;
    });
}

// A time in flight cannot be held, because its answer decides what becomes of it. Holding a time
// again replaces the message and fields with the newer ones.
void LedgerState::hold(const JournalEvent &event)
{
    const int row = rowOf(event.clockId);
    if (row < 0 || m_clockTimes[row].inFlight())
        return;
    changeClockTime(row, [&](OpenClockTime &time) {
        time.held = true;
        time.heldMessage = event.message;
        time.heldStartNumber = event.startNumber;
        time.heldStage = event.stage;
        time.heldTimeType = event.timeType;
        time.heldEvent = event.eventAddress;
        // A hold without a day keeps the one set before, so a time from an earlier day stays
        // marked when it is held again for another reason.
        if (event.day.isValid())
            time.earlierDay = event.day;
    });
}

// A time in flight stays: its answer still needs the row. m_known is not touched, which is why
// bringToTop() can undo a deletion.
void LedgerState::removeClockTime(quint64 clockId, bool asDeletion)
{
    const int row = rowOf(clockId);
    if (row < 0 || m_clockTimes[row].inFlight())
        return;
    // Copied first, because the row is gone by the time the deletion entry is written.
    const QString clockLine = m_clockTimes[row].clockLine;
    removeClockRow(row);
    if (!asDeletion)
        return;
    SentEntry entry;
    entry.text = deletionEntry(clockLine);
    entry.clockId = clockId;
    entry.deletion = true;
    insertSent(entry);
}

// New entries go on top, so a view can insert at row 0. Callers with several entries must add the
// oldest first.
void LedgerState::addFailure(const FailureEntry &entry)
{
    m_failures.prepend(entry);
    changed(LedgerChange::FailureInserted, entry.recordId);
}

void LedgerState::removeFailureRow(int row)
{
    const quint64 recordId = m_failures[row].recordId;
    m_failures.remove(row);
    changed(LedgerChange::FailureRemoved, recordId);
}

// ---- Rows.

int LedgerState::rowOfRecord(quint64 recordId) const
{
    // Must not be called with 0: free times have that record id, and the first of them would
    // match. apply() turns away record events without a number before they get this far.
    for (int row = 0; row < m_clockTimes.size(); ++row)
        if (m_clockTimes[row].recordId == recordId)
            return row;
    return -1;
}

int LedgerState::sentRowOfRecord(quint64 recordId) const
{
    // Records in flight are among the newest entries.
    for (int row = 0; row < m_sent.size(); ++row)
        if (sentEntry(row).recordId == recordId)
            return row;
    return -1;
}

// Changes the entry as well as finding it, so it is meant for answers only. A second call for the
// same record gives -1; callers must use the row they got.
int LedgerState::answeredSentRow(quint64 recordId)
{
    const int row = sentRowOfRecord(recordId);
    if (row >= 0)
        m_sent[sentIndex(row)].recordId = 0; // it waits no longer
    return row;
}

// Takes a row out of the totals with -1 or adds it with +1. Which total is meant depends on the
// row's present state, so the -1 must come before a change and the +1 after it.
void LedgerState::tally(int row, int sign)
{
    const OpenClockTime &time = m_clockTimes[row];
    // A time on its way is counted with the records in flight.
    if (time.inFlight() || isNoise(row))
        return;
    (time.held ? m_heldTimes : m_openTimes) += sign;
}

// Example: with 3 open and 0 held, holding a free time first lowers open to 2, then raises held to
// 1. A change made past this function would leave the totals wrong. The clock line must not be
// changed here, because m_timesIn is not computed again.
void LedgerState::changeClockTime(int row, const std::function<void(OpenClockTime &)> &change)
{
    tally(row, -1);
    change(m_clockTimes[row]);
    tally(row, +1);
    changed(LedgerChange::ClockTimeChanged, m_clockTimes[row].clockId);
}

void LedgerState::insertClockTime(int row, const OpenClockTime &time)
{
    // Both vectors grow before isNoise() and tally() look at the row; in between they are out of
    // step.
    m_clockTimes.insert(row, time);
    m_timesIn.insert(row, timesInClockLine(time.clockLine));
    m_linesWithoutTime += isNoise(row);
    tally(row, +1);
    changed(LedgerChange::ClockTimeInserted, time.clockId);
}

void LedgerState::removeClockRow(int row)
{
    const quint64 clockId = m_clockTimes[row].clockId;
    // The totals are taken down while the row still exists, since both steps read it. After the
    // removal the same index would belong to the next time.
    m_linesWithoutTime -= isNoise(row);
    tally(row, -1);
    m_clockTimes.remove(row);
    m_timesIn.remove(row);
    changed(LedgerChange::ClockTimeRemoved, clockId);
}

// Ids only grow and are not reused after a removal, and new entries go to the end. The binary
// search in sentRowOf() depends on both.
void LedgerState::insertSent(SentEntry entry)
{
    entry.id = ++m_lastSentId;
    m_sent.append(entry);
    changed(LedgerChange::SentEntryInserted, entry.id);
}

void LedgerState::removeSentRow(int row)
{
    const quint64 id = sentEntry(row).id;
    m_sent.remove(sentIndex(row));
    changed(LedgerChange::SentEntryRemoved, id);
}

// Builds a free time: no record, no hold and no stored number. Callers add what applies to them.
OpenClockTime LedgerState::openClockTime(quint64 clockId, const KnownClockTime &known)
{
    OpenClockTime open;
    open.clockId = clockId;
    open.clockLine = known.clockLine;
    open.at = known.at;
    open.checksumWrong = known.checksumWrong;
    open.reported = known.reported;
    return open;
}

// Gathers the event's fields as a failure entry from the start, so a record that fails or is never
// answered can move to the failure list without the event.
RecordInFlight LedgerState::inFlight(const JournalEvent &event, quint64 clockId)
{
    RecordInFlight record;
    record.clockId = clockId;
    record.order = m_nextOrder++;
    record.entry.recordId = event.recordId;
    record.entry.clockId = clockId;
    record.entry.stage = event.stage;
    record.entry.timeType = event.timeType;
    record.entry.startNumber = event.startNumber;
    record.entry.clockLine = event.clockLine;
    record.entry.at = event.at;
    record.entry.reported = event.reported;
    record.entry.event = event.eventAddress;
    const auto known = m_known.constFind(clockId);
    // For an unknown clock time arrived stays invalid, and arrivalOf() then falls back to the time
    // of sending.
    if (known != m_known.constEnd())
        record.entry.arrived = known->at;
    return record;
}

QDateTime LedgerState::arrivalOf(const FailureEntry &entry)
{
    // An older journal's entry knows only when it was sent, the nearest to when its time came.
    return entry.arrived.isValid() ? entry.arrived : entry.at;
}
