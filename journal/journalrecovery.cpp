#include "journal/journalrecovery.h"

#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "journal/journalevent.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>

bool OpenClockTime::operator==(const OpenClockTime &other) const
{
    return clockId == other.clockId && clockLine == other.clockLine && at == other.at &&
           checksumWrong == other.checksumWrong && recordId == other.recordId &&
           held == other.held && heldMessage == other.heldMessage &&
           heldStartNumber == other.heldStartNumber && earlierDay == other.earlierDay &&
           storedUnder == other.storedUnder && reported == other.reported;
}

bool RecordInFlight::operator==(const RecordInFlight &other) const
{
    return clockId == other.clockId && entry == other.entry;
}

bool FailureEntry::operator==(const FailureEntry &other) const
{
    return recordId == other.recordId && stage == other.stage && timeType == other.timeType &&
           startNumber == other.startNumber && clockLine == other.clockLine &&
           reason == other.reason && at == other.at && reported == other.reported &&
           event == other.event;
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

int replayJournal(const QByteArray &content, TimeLedger &ledger, JournalDamage &damage)
{
    int events = 0;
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
        if (firstLine && read.kind == JournalLine::Event)
            damage.headerMissing = true;
        firstLine = false;

        switch (read.kind) {
        case JournalLine::Header:
            // A later header starts a new run: the one before it ended here.
            ledger.endOfRun();
            if (read.version > JournalFormatVersion)
                damage.newerVersion = std::max(damage.newerVersion, read.version);
            ledger.continueAfter(read.lastClockId, read.lastRecordId);
            break;
        case JournalLine::Event:
            ++events;
            ledger.replay(read.event);
            break;
        case JournalLine::Unreadable:
            if (complete)
                ++damage.unreadableLines;
            else
                damage.lastLineCutOff = true;
            break;
        }
    }
    damage.reusedClockIds = ledger.reusedClockIds();
    return events;
}

int RecoveredJournal::restoredCount() const
{
    const auto times =
        std::count_if(clockTimes.begin(), clockTimes.end(), [](const OpenClockTime &open) {
            return open.checksumWrong || timesInClockLine(open.clockLine) > 0;
        });
    return int(times) + failures.size();
}

RecoveredJournal recoverJournal(const QByteArray &content)
{
    // The same ledger as the window's, applying the events it wrote.
    TimeLedger ledger;
    RecoveredJournal state;
    state.events = replayJournal(content, ledger, state.damage);
    ledger.endOfRun();
    state.clockTimes = ledger.clockTimes();
    state.failures = ledger.failures();
    state.unansweredRecords = ledger.unansweredRecords();
    state.highestClockId = ledger.lastClockId();
    state.highestRecordId = ledger.lastRecordId();
    return state;
}

QByteArray freshJournal(const RecoveredJournal &state, const QDateTime &at)
{
    QByteArray journal = journalHeader(at, state.highestClockId, state.highestRecordId);
    for (const OpenClockTime &open : state.clockTimes) {
        JournalEvent received = JournalEvent::clockLineReceived(open.clockId, open.clockLine,
                                                                open.at, open.checksumWrong);
        received.startNumber = open.storedUnder;
        received.reported = open.reported;
        journal += journalLine(received);
        if (open.held) {
            JournalEvent held =
                JournalEvent::held(open.clockId, open.heldMessage, at, open.earlierDay);
            held.startNumber = open.heldStartNumber;
            journal += journalLine(held);
        }
    }
    // Each failure goes on top of the ones before it: the bottom entry comes first.
    for (auto entry = state.failures.crbegin(); entry != state.failures.crend(); ++entry) {
        JournalEvent failure =
            JournalEvent::failure(entry->recordId, entry->stage, entry->timeType,
                                  entry->startNumber, entry->clockLine, entry->reason, entry->at);
        failure.reported = entry->reported;
        failure.eventAddress = entry->event;
        journal += journalLine(failure);
    }
    return journal;
}
