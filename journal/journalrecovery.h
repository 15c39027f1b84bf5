#pragma once

#include "dispatch/ledgerstate.h"

#include <QByteArray>
#include <QDateTime>

class TimeLedger;

// Applies a journal's events to `ledger` as they were written, a later header ending the run
// before it; the run of the last header stays open. What cannot be read is counted in
// `damage`; the number of events read is returned.
int replayJournal(const QByteArray &content, TimeLedger &ledger, JournalDamage &damage);

// Reads a journal's content: its events replayed, the last run ended. Never fails: what cannot
// be read is counted in `damage`.
RecoveredJournal recoverJournal(const QByteArray &content);

// A journal that holds only the open state of `ledger` (and its highest ids), so that
// recovering it gives the same clock times and failures again: records in flight come back
// among the failures. The events are the ledger's own (TimeLedger::openStateEvents).
QByteArray freshJournal(const TimeLedger &ledger, const QDateTime &at);
// The same for a state read back from a journal.
QByteArray freshJournal(const RecoveredJournal &state, const QDateTime &at);
