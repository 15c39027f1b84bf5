#pragma once

#include "dispatch/ledgerevent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// The journal is a text file of JSON objects, one per line. Its first line is a header naming
// the format version; every later line is one event that changed the fate of a clock time, as
// the time ledger decided it (dispatch/ledgerevent.h). A program that starts writes a header, so
// a header later in the file marks a new run.
//
// Clock ids and record ids are numbers the window hands out; they are written as JSON numbers,
// so they stay exact up to 2^53.

constexpr int JournalFormatVersion = 1;

// One event as a line of the journal, with its line feed.
QByteArray journalLine(const JournalEvent &event);

// The header line: {"journal":"Zeitlotse","version":1,"t":...,"lastClock":...,"lastRecord":...}.
// The last ids let a later run go on after them even when nothing was open.
QByteArray journalHeader(const QDateTime &at, quint64 lastClockId = 0, quint64 lastRecordId = 0);

// One line read back, without its line feed.
struct JournalLine
{
    enum Kind {
        Unreadable, // not JSON, not an object, or an unknown kind or missing field
        Header,
        Event,
    };
    Kind kind = Unreadable;
    JournalEvent event;       // Event
    int version = 0;          // Header
    quint64 lastClockId = 0;  // Header
    quint64 lastRecordId = 0; // Header
};

JournalLine readJournalLine(const QByteArray &line);

// Every event of a journal's content, in order; lines that are no event (headers, damage) are
// left out.
QVector<JournalEvent> journalEvents(const QByteArray &content);

// Longer lines are never parsed: a line of this program holds one clock line and a few short
// fields.
constexpr int MaxJournalLineBytes = 1024 * 1024;
