#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

// The state the time ledger keeps and a journal leaves behind.

// A clock time that was neither confirmed nor deleted: an entry of the clock time list.
struct OpenClockTime
{
    // 0 for the stand-in ("resend dummy") of a resent failure entry while it is in flight.
    quint64 clockId = 0;
    QString clockLine;
    QDateTime at;               // when it arrived
    bool checksumWrong = false; // its record failed its checksum: only "0" takes it
    quint64 recordId = 0;       // in flight: the portal time record waiting for its answer
    // Held back: the next Enter asks before it sends it. The portal answered without storing
    // it (its message, and the number it was sent under), or it was taken on an earlier day.
    bool held = false;
    QString heldMessage;
    QString heldStartNumber;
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
    quint64 recordId = 0;
    QString stage;
    QString timeType;
    QString startNumber;
    QString clockLine;
    QString reason;
    QDateTime at;          // when the record was sent
    bool reported = false; // its early-start report has gone out
    QString event;         // the event address it was sent to; empty in older journals

    bool operator==(const FailureEntry &other) const;
};

// A portal time record waiting for its answer.
struct RecordInFlight
{
    quint64 clockId = 0; // 0 for a resent failure entry
    FailureEntry entry;  // what goes to the failure list if it fails or stays unanswered
    quint64 order = 0;   // in the order sent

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
