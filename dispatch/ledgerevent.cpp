/*
 * Builds the journal events, one factory for each way a clock time or a stage can change. Every
 * factory starts from the same helper, directly or through another factory, and fills in just the
 * fields its kind uses; the rest keep the defaults of the struct. Nothing is checked, written or
 * applied here: the caller supplies the ids and sets the extra fields some kinds need. Clock ids
 * and record ids tie the separate events together.
 */
#include "dispatch/ledgerevent.h"

namespace {

// Fields not set afterwards stay at their defaults: ids at 0, the request a portal record, the
// result confirmed. These defaults say nothing by themselves, so the kind must be looked at before
// any other field.
JournalEvent makeEvent(JournalEventKind kind, const QDateTime &at)
{
    JournalEvent event;
    event.kind = kind;
    event.at = at;
    return event;
}

} // namespace

JournalEvent JournalEvent::clockLineReceived(quint64 clockId, const QString &clockLine,
                                             const QDateTime &at, bool checksumWrong)
{
    JournalEvent event = makeEvent(JournalEventKind::ClockLine, at);
    event.clockId = clockId;
    event.clockLine = clockLine;
    event.checksumWrong = checksumWrong;
    return event;
}

JournalEvent JournalEvent::manualEntry(quint64 clockId, const QString &clockLine,
                                       const QDateTime &at)
{
    // Has the same fields as a received line, so only the kind is replaced; the checksum mark
    // stays false because a typed time has no checksum to fail.
    JournalEvent event = clockLineReceived(clockId, clockLine, at);
    event.kind = JournalEventKind::ManualEntry;
    return event;
}

// Five texts of the same type follow one another, so the compiler does not notice two that are
// swapped. The address sent to and the id of a resent failure entry are not set here.
JournalEvent JournalEvent::recordSent(quint64 recordId, quint64 clockId, const QString &stage,
                                      const QString &timeType, const QString &startNumber,
                                      const QString &timeValue, const QString &clockLine,
                                      RequestKind request, const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::RecordSent, at);
    event.recordId = recordId;
    event.clockId = clockId;
    event.stage = stage;
    event.timeType = timeType;
    event.startNumber = startNumber;
    event.timeValue = timeValue;
    event.clockLine = clockLine;
    event.request = request;
    return event;
}

// Carries no clock id: the record id leads back to the sent event, which names the clock time.
JournalEvent JournalEvent::outcome(quint64 recordId, RecordResult result, const QString &message,
                                   const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::Outcome, at);
    event.recordId = recordId;
    event.result = result;
    event.message = message;
    return event;
}

JournalEvent JournalEvent::deleted(quint64 clockId, const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::Deleted, at);
    event.clockId = clockId;
    return event;
}

JournalEvent JournalEvent::movedToTop(quint64 clockId, const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::MovedToTop, at);
    event.clockId = clockId;
    return event;
}

// The record id is that of the new sending, not of the one that failed, and the link to the failed
// one stays 0.
JournalEvent JournalEvent::resent(quint64 recordId, const QString &stage, const QString &timeType,
                                  const QString &startNumber, const QString &clockLine,
                                  const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::Resent, at);
    event.recordId = recordId;
    event.stage = stage;
    event.timeType = timeType;
    event.startNumber = startNumber;
    event.clockLine = clockLine;
    return event;
}

JournalEvent JournalEvent::swept(quint64 clockId, const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::Swept, at);
    event.clockId = clockId;
    return event;
}

// An invalid day, the default, marks a time not held for an earlier day. What the time was sent
// with is left to the caller to add.
JournalEvent JournalEvent::held(quint64 clockId, const QString &message, const QDateTime &at,
                                const QDate &day)
{
    JournalEvent event = makeEvent(JournalEventKind::Held, at);
    event.clockId = clockId;
    event.message = message;
    event.day = day;
    return event;
}

JournalEvent JournalEvent::failure(quint64 recordId, const QString &stage, const QString &timeType,
                                   const QString &startNumber, const QString &clockLine,
                                   const QString &reason, const QDateTime &at)
{
    JournalEvent event = resent(recordId, stage, timeType, startNumber, clockLine, at);
    // Without this the entry would read as a failure sent again instead of one still in the list.
    // The clock id and the time of arrival remain unset for the caller.
    event.kind = JournalEventKind::Failure;
    event.message = reason;
    return event;
}

JournalEvent JournalEvent::stageReport(const QString &stage, const QString &timeType,
                                       const QString &startNumber, const QString &drivingTime,
                                       const QString &eventAddress, const QDateTime &at)
{
    JournalEvent event = makeEvent(JournalEventKind::StageReport, at);
    event.stage = stage;
    event.timeType = timeType;
    event.startNumber = startNumber;
    // The driving time travels in the message field as it came, unparsed. Both ids stay 0, since
    // the report belongs to no clock time or record.
    event.message = drivingTime;
    event.eventAddress = eventAddress;
    return event;
}
