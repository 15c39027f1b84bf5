#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The events that change the fate of a clock time. The time ledger decides each change as one
// of them and applies it; its journal writes them down (journal/journalevent.h), each kind and
// field under the name given here, and a journal read back is the same events applied again.
// The names are the journal's format: a kind or a result is added at the end, never renamed.

enum class JournalEventKind {
    ClockLine,   // "clock": a clock line arrived, at the bottom of the clock time list
    ManualEntry, // "manual": a time typed in, at the top of the clock time list
    RecordSent,  // "sent": a request handed to the portal
    Outcome,     // "outcome": what became of a sent portal time record
    Deleted,     // "deleted": a clock time deleted with start number "0"
    MovedToTop,  // "top": a clock time brought (back) to the top of the clock time list
    Resent,      // "resent": a failure entry sent again
    // "held": an open clock time held back: the portal answered without storing it (written
    // when a journal is started afresh), or it was taken on an earlier day ("day")
    Held,
    Failure, // "failure": an entry of the failure list, written when a journal starts afresh
    Swept,   // "swept": a clock line without any time removed with the others like it
    // "stage": what the timing service told of a car in a stage (a start or a finish, by this
    // station or the other one); kept so that a restart knows the stage again, and left alone
    // by the ledger's fold: it changes no clock time
    StageReport,
};

enum class RequestKind {
    Portal, // "portal": a portal time record
    Report, // "report": an early-start report
};

enum class RecordResult {
    Confirmed, // "confirmed": the portal stored the time
    NotStored, // "not-stored": the portal answered but did not store it; its message says why
    Failed,    // "failed": the request failed; the message is the reason
    // "returned": the portal answered with a notice; its clock time is free to be sent again
    Returned,
    // "rejected": the portal answered with an error page (a status other than 200); its clock
    // time is free to be sent again, its sent times entry is gone
    Rejected,
};

// One line of the journal. Which fields a kind uses is listed at each factory.
struct JournalEvent
{
    JournalEventKind kind = JournalEventKind::ClockLine;
    QDateTime at;         // "t"
    quint64 clockId = 0;  // "clock"
    quint64 recordId = 0; // "record"
    // "resends": the record whose failure entry this one sends again; 0 for none
    quint64 resends = 0;
    QString clockLine;   // "line"
    QString stage;       // "stage", the stage number: "7"
    QString timeType;    // "timeType", whole: "START A-B"
    QString startNumber; // "startNumber", as typed
    QString timeValue;   // "timeValue", as sent: "36300.0"
    // "sentTo": the event address a record went to, without credentials; none in older journals
    QString eventAddress;
    RequestKind request = RequestKind::Portal;     // "request"
    RecordResult result = RecordResult::Confirmed; // "result"
    QString message;            // "message": the portal's message, or why a request failed
    bool checksumWrong = false; // "damaged": a clock line whose record failed its checksum
    // "reported": the early-start report of this start has gone out; never a second one
    bool reported = false;
    QDate day;         // "day": the earlier day a held clock time was taken on
    QDateTime arrived; // "arrived": when a failure entry's time came

    // clock, line, damaged (only when true)
    static JournalEvent clockLineReceived(quint64 clockId, const QString &clockLine,
                                          const QDateTime &at = QDateTime::currentDateTime(),
                                          bool checksumWrong = false);
    // clock, line
    static JournalEvent manualEntry(quint64 clockId, const QString &clockLine,
                                    const QDateTime &at = QDateTime::currentDateTime());
    // record, clock (0 in older journals for a failure entry sent again), stage, timeType,
    // startNumber, timeValue, line, request; resends (set by the caller) for a failure entry
    // sent again
    static JournalEvent recordSent(quint64 recordId, quint64 clockId, const QString &stage,
                                   const QString &timeType, const QString &startNumber,
                                   const QString &timeValue, const QString &clockLine,
                                   RequestKind request,
                                   const QDateTime &at = QDateTime::currentDateTime());
    // record, result, message; clock (in older journals only): the id a resent record's time got
    // when the portal held it back
    static JournalEvent outcome(quint64 recordId, RecordResult result,
                                const QString &message = QString(),
                                const QDateTime &at = QDateTime::currentDateTime());
    // clock
    static JournalEvent deleted(quint64 clockId,
                                const QDateTime &at = QDateTime::currentDateTime());
    // clock
    static JournalEvent movedToTop(quint64 clockId,
                                   const QDateTime &at = QDateTime::currentDateTime());
    // record (the new one), and the failure entry's stage, timeType, startNumber, line
    static JournalEvent resent(quint64 recordId, const QString &stage, const QString &timeType,
                               const QString &startNumber, const QString &clockLine,
                               const QDateTime &at = QDateTime::currentDateTime());

    // stage, timeType ("START" or "ZIEL"), startNumber, message (the service's "fahrtzeit" as
    // it came), sentTo
    static JournalEvent stageReport(const QString &stage, const QString &timeType,
                                    const QString &startNumber, const QString &drivingTime,
                                    const QString &eventAddress,
                                    const QDateTime &at = QDateTime::currentDateTime());
    // clock
    static JournalEvent swept(quint64 clockId, const QDateTime &at = QDateTime::currentDateTime());
    // clock, message, day (when valid); startNumber, stage, timeType, sentTo: what a time the
    // portal held was sent with
    static JournalEvent held(quint64 clockId, const QString &message, const QDateTime &at,
                             const QDate &day = QDate());
    // Only for a journal started afresh:
    // record (the one that failed), clock (its time; none in older journals), stage, timeType,
    // startNumber, line, message (the reason); arrived (set by the caller; none in older journals)
    static JournalEvent failure(quint64 recordId, const QString &stage, const QString &timeType,
                                const QString &startNumber, const QString &clockLine,
                                const QString &reason, const QDateTime &at);
};
