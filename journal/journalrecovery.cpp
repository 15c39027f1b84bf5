/*
 * Turns journal bytes into ledger state and back. Replay walks the lines in file order and feeds
 * headers and events to a TimeLedger; recovery copies the resulting state out, and a fresh journal
 * writes a ledger's open state as one header plus events. Both directions go through the same
 * ledger, so its rules hold for each.
 */
#include "journal/journalrecovery.h"

#include "dispatch/timeledger.h"
#include "journal/journalevent.h"

#include <algorithm>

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
        // For a last line without a line feed this is size + 1, which ends the loop.
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;

        const JournalLine read = readJournalLine(line);
        // Blank lines don't count as first, and an unreadable first line does not mark the header
        // as missing.
        if (firstLine && read.kind == JournalLine::Event)
            damage.headerMissing = true;
        firstLine = false;

        switch (read.kind) {
        case JournalLine::Header:
            // A later header starts a new run: the one before it ended here.
            ledger.endOfRun();
            // Lines of a newer version are still read as far as possible; the highest such version
            // is kept.
            if (read.version > JournalFormatVersion)
                damage.newerVersion = std::max(damage.newerVersion, read.version);
            ledger.continueAfter(read.lastClockId, read.lastRecordId);
            break;
        case JournalLine::Event:
            ++events;
            ledger.replay(read.event);
            break;
        case JournalLine::Unreadable:
            // Only the last line can lack its line feed, so a cut-off write is told apart from
            // damage further up.
            if (complete)
                ++damage.unreadableLines;
            else
                damage.lastLineCutOff = true;
            break;
        }
    }
    damage.reusedClockIds = ledger.state().reusedClockIds();
    return events;
}

RecoveredJournal recoverJournal(const QByteArray &content)
{
    // The same ledger as the window's, applying the events it wrote.
    TimeLedger ledger;
    RecoveredJournal state;
    state.events = replayJournal(content, ledger, state.damage);
    // Must come before the state is copied: it closes the last run, which replay leaves open.
    ledger.endOfRun();
    state.clockTimes = ledger.state().clockTimes();
    state.failures = ledger.state().failures();
    state.unansweredRecords = ledger.state().unansweredRecords();
    state.highestClockId = ledger.state().lastClockId();
    state.highestRecordId = ledger.state().lastRecordId();
    return state;
}

QByteArray freshJournal(const TimeLedger &ledger, const QDateTime &at)
{
    // The header carries the highest ids because the open events alone may not contain them.
    QByteArray journal =
        journalHeader(at, ledger.state().lastClockId(), ledger.state().lastRecordId());
    for (const JournalEvent &event : ledger.state().openStateEvents(at))
        journal += journalLine(event);
    return journal;
}

QByteArray freshJournal(const RecoveredJournal &state, const QDateTime &at)
{
    TimeLedger ledger;
    ledger.restore(state);
    return freshJournal(ledger, at);
}
