#include "journal/journalrecovery.h"

#include "journal/journalevent.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>

bool OpenClockTime::operator==(const OpenClockTime &other) const
{
    return clockId == other.clockId && clockLine == other.clockLine && at == other.at &&
           held == other.held && heldMessage == other.heldMessage;
}

bool FailureEntry::operator==(const FailureEntry &other) const
{
    return recordId == other.recordId && stage == other.stage && timeType == other.timeType &&
           startNumber == other.startNumber && clockLine == other.clockLine &&
           reason == other.reason && at == other.at;
}

bool JournalDamage::isDamaged() const
{
    return unreadableLines > 0 || lastLineCutOff || headerMissing || newerVersion > 0 ||
           reusedClockIds > 0;
}

QString JournalDamage::description() const
{
    QStringList parts;
    if (headerMissing)
        parts << QStringLiteral("Kopfzeile fehlt");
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

QString unansweredReason()
{
    return QStringLiteral("keine Antwort vor dem Programmende");
}

namespace {

struct PendingRecord
{
    quint64 clockId = 0;
    FailureEntry entry; // what goes to the failure list if it fails or stays unanswered
    quint64 order = 0;
};

// Plays the events of a journal forward onto the lists they changed.
class Replay
{
public:
    RecoveredJournal state;

    void apply(const JournalEvent &event)
    {
        ++state.events;
        state.highestClockId = std::max(state.highestClockId, event.clockId);
        state.highestRecordId = std::max(state.highestRecordId, event.recordId);

        switch (event.kind) {
        case JournalEventKind::ClockLine:
        case JournalEventKind::ManualEntry: {
            // This program never gives one id twice; a second open time under one id comes from
            // a damaged file. It is kept under an id of its own, so that no later event (and no
            // later run) can act on one of the two for the other.
            quint64 clockId = event.clockId;
            if (indexOfOpen(clockId) >= 0) {
                clockId = ++state.highestClockId;
                ++state.damage.reusedClockIds;
            }
            m_known.insert(clockId, {event.clockLine, event.at});
            const OpenClockTime open = openClockTime(clockId, event.clockLine, event.at);
            if (event.kind == JournalEventKind::ClockLine)
                state.clockTimes.append(open);
            else
                state.clockTimes.prepend(open);
            break;
        }
        case JournalEventKind::RecordSent:
            // An early-start report has no answer that changes a list.
            if (event.request == RequestKind::Portal)
                m_inFlight[event.recordId] = pending(event, event.clockId);
            break;
        case JournalEventKind::Outcome:
            settle(event);
            break;
        case JournalEventKind::Deleted:
            removeOpen(event.clockId);
            break;
        case JournalEventKind::MovedToTop:
            moveToTop(event.clockId);
            break;
        case JournalEventKind::Resent: {
            const FailureEntry resent = pending(event, 0).entry;
            const auto same = [&](const FailureEntry &entry) {
                return entry.stage == resent.stage && entry.timeType == resent.timeType &&
                       entry.startNumber == resent.startNumber &&
                       entry.clockLine == resent.clockLine;
            };
            const auto found = std::find_if(state.failures.begin(), state.failures.end(), same);
            if (found != state.failures.end())
                state.failures.erase(found);
            m_inFlight[event.recordId] = pending(event, 0);
            break;
        }
        case JournalEventKind::Held:
            if (OpenClockTime *open = findOpen(event.clockId)) {
                open->held = true;
                open->heldMessage = event.message;
            }
            break;
        case JournalEventKind::Failure: {
            FailureEntry entry = pending(event, 0).entry;
            entry.reason = event.message;
            state.failures.prepend(entry);
            break;
        }
        }
    }

    // A run ended: what it sent without an answer goes to the failure list, in the order sent.
    void endOfRun()
    {
        std::vector<PendingRecord> unanswered;
        for (const auto &record : m_inFlight)
            unanswered.push_back(record.second);
        m_inFlight.clear();
        std::sort(unanswered.begin(), unanswered.end(),
                  [](const PendingRecord &a, const PendingRecord &b) { return a.order < b.order; });
        for (PendingRecord &record : unanswered) {
            removeOpen(record.clockId);
            record.entry.reason = unansweredReason();
            state.failures.prepend(record.entry);
            ++state.unansweredRecords;
        }
    }

private:
    struct KnownClockTime
    {
        QString clockLine;
        QDateTime at;
    };

    static OpenClockTime openClockTime(quint64 clockId, const QString &clockLine,
                                       const QDateTime &at)
    {
        OpenClockTime open;
        open.clockId = clockId;
        open.clockLine = clockLine;
        open.at = at;
        return open;
    }

    PendingRecord pending(const JournalEvent &event, quint64 clockId)
    {
        PendingRecord record;
        record.clockId = clockId;
        record.order = m_nextOrder++;
        record.entry.recordId = event.recordId;
        record.entry.stage = event.stage;
        record.entry.timeType = event.timeType;
        record.entry.startNumber = event.startNumber;
        record.entry.clockLine = event.clockLine;
        record.entry.at = event.at;
        return record;
    }

    int indexOfOpen(quint64 clockId) const
    {
        if (clockId == 0)
            return -1;
        for (int i = 0; i < state.clockTimes.size(); ++i)
            if (state.clockTimes[i].clockId == clockId)
                return i;
        return -1;
    }

    OpenClockTime *findOpen(quint64 clockId)
    {
        const int index = indexOfOpen(clockId);
        return index >= 0 ? &state.clockTimes[index] : nullptr;
    }

    void removeOpen(quint64 clockId)
    {
        const int index = indexOfOpen(clockId);
        if (index >= 0)
            state.clockTimes.remove(index);
    }

    // Moves an open clock time to the top, free to be sent (a held one too), or brings back one
    // that was confirmed or deleted.
    void moveToTop(quint64 clockId)
    {
        const int index = indexOfOpen(clockId);
        if (index >= 0) {
            state.clockTimes.move(index, 0);
            state.clockTimes[0].held = false;
            state.clockTimes[0].heldMessage.clear();
            return;
        }
        const auto known = m_known.constFind(clockId);
        if (known != m_known.constEnd())
            state.clockTimes.prepend(openClockTime(clockId, known->clockLine, known->at));
    }

    void settle(const JournalEvent &outcome)
    {
        const auto found = m_inFlight.find(outcome.recordId);
        if (found == m_inFlight.end())
            return;
        PendingRecord record = found->second;
        m_inFlight.erase(found);

        switch (outcome.result) {
        case RecordResult::Confirmed:
            removeOpen(record.clockId);
            break;
        case RecordResult::NotStored:
            if (OpenClockTime *open = findOpen(record.clockId)) {
                open->held = true;
                open->heldMessage = outcome.message;
            } else if (record.clockId == 0) {
                // A resent failure entry has no clock time of its own to hold it: keep it where
                // it can be sent again.
                record.entry.reason = outcome.message;
                state.failures.prepend(record.entry);
            }
            break;
        case RecordResult::Returned:
            // Free again in the list; a resent record's time came back as a clock time of its
            // own, journaled as a manual entry before this.
            if (OpenClockTime *open = findOpen(record.clockId)) {
                open->held = false;
                open->heldMessage.clear();
            }
            break;
        case RecordResult::Failed:
            removeOpen(record.clockId);
            record.entry.reason = outcome.message;
            state.failures.prepend(record.entry);
            break;
        }
    }

    QHash<quint64, KnownClockTime> m_known;
    std::map<quint64, PendingRecord> m_inFlight;
    quint64 m_nextOrder = 0;
};

} // namespace

RecoveredJournal recoverJournal(const QByteArray &content)
{
    Replay replay;
    bool firstLine = true;
    int from = 0;
    while (from < content.size()) {
        int end = content.indexOf('\n', from);
        const bool complete = end >= 0;
        if (!complete)
            end = content.size();
        QByteArray line = content.mid(from, end - from);
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;

        const JournalLine read = readJournalLine(line);
        JournalDamage &damage = replay.state.damage;
        if (firstLine && read.kind == JournalLine::Event)
            damage.headerMissing = true;
        firstLine = false;

        switch (read.kind) {
        case JournalLine::Header:
            // A later header starts a new run: the one before it ended here.
            replay.endOfRun();
            if (read.version > JournalFormatVersion)
                damage.newerVersion = std::max(damage.newerVersion, read.version);
            replay.state.highestClockId = std::max(replay.state.highestClockId, read.lastClockId);
            replay.state.highestRecordId =
                std::max(replay.state.highestRecordId, read.lastRecordId);
            break;
        case JournalLine::Event:
            replay.apply(read.event);
            break;
        case JournalLine::Unreadable:
            if (complete)
                ++damage.unreadableLines;
            else
                damage.lastLineCutOff = true;
            break;
        }
    }
    replay.endOfRun();
    return replay.state;
}

QByteArray freshJournal(const RecoveredJournal &state, const QDateTime &at)
{
    QByteArray journal = journalHeader(at, state.highestClockId, state.highestRecordId);
    for (const OpenClockTime &open : state.clockTimes) {
        journal +=
            journalLine(JournalEvent::clockLineReceived(open.clockId, open.clockLine, open.at));
        if (open.held)
            journal += journalLine(JournalEvent::held(open.clockId, open.heldMessage, at));
    }
    // Each failure goes on top of the ones before it: the bottom entry comes first.
    for (auto entry = state.failures.crbegin(); entry != state.failures.crend(); ++entry) {
        journal += journalLine(JournalEvent::failure(entry->recordId, entry->stage, entry->timeType,
                                                     entry->startNumber, entry->clockLine,
                                                     entry->reason, entry->at));
    }
    return journal;
}
