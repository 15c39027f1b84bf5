/*
 * Turns journal events and run headers into lines of compact JSON, and reads such lines back.
 * journalLine and readEvent are the two halves of one format, so a key or condition changed in one
 * has to be matched in the other. Both use the same name tables, which tie enum values to the
 * words on disk by position. When reading, journalEvents cuts the content at line feeds,
 * readJournalLine tells headers from events, and readEvent checks the fields that the event's kind
 * requires. A line that cannot be read only yields a different kind, so the lines after it are
 * still read. Nothing is kept between calls.
 */
#include "journal/journalevent.h"

#include "online/failuretext.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// The position in the table is the enum's number: "clock" is 0, "manual" is 1. Writing indexes
// with the enum and reading casts the index back, so the order has to follow the enum's. A renamed
// word makes lines already on disk unreadable.
const char *const kindNames[] = {"clock",  "manual", "sent",    "outcome", "deleted", "top",
                                 "resent", "held",   "failure", "swept",   "stage"};
const char *const requestNames[] = {"portal", "report"};
const char *const resultNames[] = {"confirmed", "not-stored", "failed", "returned", "rejected"};

// The array is taken by reference so that N comes from the table itself and the loop cannot run
// past it. A missing or non-string value becomes an empty text, which matches no name; `out` then
// keeps its old value.
template <typename Enum, size_t N>
bool enumFromName(const QJsonValue &value, const char *const (&names)[N], Enum *out)
{
    const QString name = value.toString();
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) {
            *out = Enum(i);
            return true;
        }
    }
    return false;
}

// Written with its offset, so the date read back is the date where it was written.
QString timeStamp(const QDateTime &at)
{
    // For a local time Qt's ISO format leaves the offset out. Converted first, half past nine at
    // one hour ahead of UTC is written as 09:30:00.000+01:00.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// JSON numbers are doubles, exact up to 2^53. Ids read stay at or below 2^52, so the ids a run
// gives after them stay exact too.
constexpr double largestReadableId = 4503599627370496.0; // 2^52

bool readId(const QJsonObject &object, const char *key, quint64 *id)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Written as a negated range so that a NaN fails too. The range is checked before the cast
    // below, because casting a negative or too large double to quint64 is undefined. 7 passes;
    // 7.5, -1 and 2^52 + 1 are refused, and `id` is left alone.
    if (!(number >= 0 && number <= largestReadableId) || std::floor(number) != number)
        return false;
    *id = quint64(number);
    return true;
}

// An empty string counts as present; a missing key or another JSON type does not. On failure
// `text` is unchanged, so callers with an optional field can ignore the result.
bool readText(const QJsonObject &object, const char *key, QString *text)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    *text = value.toString();
    return true;
}

// Fills the event as it goes, so after a false the event may be half filled and must not be used.
bool readEvent(const QJsonObject &object, JournalEvent *event)
{
    if (!enumFromName(object.value(QLatin1String("event")), kindNames, &event->kind))
        return false;
    event->at =
        QDateTime::fromString(object.value(QLatin1String("t")).toString(), Qt::ISODateWithMs);
    if (!event->at.isValid())
        return false;

    // These lambdas read nothing until called. Chained with && below, they stop at the first
    // required field that is missing or malformed.
    const auto record = [&] { return readId(object, "record", &event->recordId); };
    const auto clock = [&] { return readId(object, "clock", &event->clockId); };
    const auto line = [&] { return readText(object, "line", &event->clockLine); };
    const auto recordFields = [&] {
        return readText(object, "stage", &event->stage) &&
               readText(object, "timeType", &event->timeType) &&
               readText(object, "startNumber", &event->startNumber) && line();
    };
    // A message is optional: a confirmation may come without one.
    readText(object, "message", &event->message);
    event->checksumWrong = object.value(QLatin1String("damaged")).toBool();
    event->reported = object.value(QLatin1String("reported")).toBool();
    readText(object, "sentTo", &event->eventAddress);

    switch (event->kind) {
    case JournalEventKind::ClockLine:
    case JournalEventKind::ManualEntry:
        readText(object, "storedUnder", &event->startNumber);
        // Id 0 stands for no clock time: journalLine leaves it out of outcomes and failures. A
        // kind that is about one clock time therefore refuses it.
        return clock() && event->clockId != 0 && line();
    case JournalEventKind::RecordSent:
        // Optional, since journalLine leaves out a count of 0. Present but malformed, it makes the
        // whole line unreadable instead of passing as 0.
        if (object.contains(QLatin1String("resends")) &&
            !readId(object, "resends", &event->resends))
            return false;
        // The clock key is required here, but unlike for a clock line its value may be 0.
        return record() && clock() && recordFields() &&
               readText(object, "timeValue", &event->timeValue) &&
               enumFromName(object.value(QLatin1String("request")), requestNames, &event->request);
    case JournalEventKind::Outcome:
        // A held resent record names the clock id its time gets; other outcomes have none.
        if (object.contains(QLatin1String("clock")) && !clock())
            return false;
        if (!record() ||
            !enumFromName(object.value(QLatin1String("result")), resultNames, &event->result))
            return false;
        // Older versions wrote why a request failed as Qt's names: read as the German reason.
        if (event->result == RecordResult::Failed)
            event->message = failureReasonFromJournal(event->message);
        return true;
    case JournalEventKind::Held:
        readText(object, "startNumber", &event->startNumber);
        readText(object, "stage", &event->stage);
        readText(object, "timeType", &event->timeType);
        // An absent day leaves the field as it was, while a day that does not parse refuses the
        // line.
        if (object.contains(QLatin1String("day"))) {
            event->day =
                QDate::fromString(object.value(QLatin1String("day")).toString(), Qt::ISODate);
            if (!event->day.isValid())
                return false;
        }
        return clock() && event->clockId != 0;
    case JournalEventKind::MovedToTop:
        readText(object, "storedUnder", &event->startNumber);
        return clock() && event->clockId != 0;
    case JournalEventKind::Deleted:
    case JournalEventKind::Swept:
        return clock() && event->clockId != 0;
    case JournalEventKind::Resent:
        return record() && recordFields();
    case JournalEventKind::Failure:
        // Older journals name no clock time for an entry, and its reason by Qt's names.
        if (object.contains(QLatin1String("clock")) && !clock())
            return false;
        event->message = failureReasonFromJournal(event->message);
        if (object.contains(QLatin1String("arrived"))) {
            event->arrived = QDateTime::fromString(
                object.value(QLatin1String("arrived")).toString(), Qt::ISODateWithMs);
            if (!event->arrived.isValid())
                return false;
        }
        return record() && recordFields();
    case JournalEventKind::StageReport:
        return readText(object, "stage", &event->stage) &&
               readText(object, "timeType", &event->timeType) &&
               readText(object, "startNumber", &event->startNumber);
    }
    return false;
}

} // namespace

// Line feeds inside a text are escaped by the JSON writer, so the one appended at the end is the
// only one in the line. Readers rely on that to split the file.
QByteArray journalLine(const JournalEvent &event)
{
    QJsonObject object;
    object.insert(QStringLiteral("t"), timeStamp(event.at));
    // The index is not checked: a new kind needs its name in the table before it can be written.
    object.insert(QStringLiteral("event"), QLatin1String(kindNames[int(event.kind)]));
    if (event.reported)
        object.insert(QStringLiteral("reported"), true);
    if (!event.eventAddress.isEmpty())
        object.insert(QStringLiteral("sentTo"), event.eventAddress);
    const auto putRecordFields = [&] {
        object.insert(QStringLiteral("stage"), event.stage);
        object.insert(QStringLiteral("timeType"), event.timeType);
        object.insert(QStringLiteral("startNumber"), event.startNumber);
        object.insert(QStringLiteral("line"), event.clockLine);
    };
    switch (event.kind) {
    case JournalEventKind::ClockLine:
    case JournalEventKind::ManualEntry:
        // The cast is needed because QJsonValue has no constructor for quint64, and the call would
        // be ambiguous.
        object.insert(QStringLiteral("clock"), qint64(event.clockId));
        object.insert(QStringLiteral("line"), event.clockLine);
        if (event.checksumWrong)
            object.insert(QStringLiteral("damaged"), true);
        // The start number goes under "storedUnder" here and for a move to the top, but under
        // "startNumber" for the other kinds. readEvent fills the same field from whichever key
        // belongs to the kind.
        if (!event.startNumber.isEmpty())
            object.insert(QStringLiteral("storedUnder"), event.startNumber);
        break;
    case JournalEventKind::RecordSent:
        object.insert(QStringLiteral("record"), qint64(event.recordId));
        object.insert(QStringLiteral("clock"), qint64(event.clockId));
        if (event.resends != 0)
            object.insert(QStringLiteral("resends"), qint64(event.resends));
        putRecordFields();
        object.insert(QStringLiteral("timeValue"), event.timeValue);
        object.insert(QStringLiteral("request"), QLatin1String(requestNames[int(event.request)]));
        break;
    case JournalEventKind::Outcome:
        object.insert(QStringLiteral("record"), qint64(event.recordId));
        object.insert(QStringLiteral("result"), QLatin1String(resultNames[int(event.result)]));
        object.insert(QStringLiteral("message"), event.message);
        if (event.clockId != 0)
            object.insert(QStringLiteral("clock"), qint64(event.clockId));
        break;
    case JournalEventKind::MovedToTop:
        object.insert(QStringLiteral("clock"), qint64(event.clockId));
        if (!event.startNumber.isEmpty())
            object.insert(QStringLiteral("storedUnder"), event.startNumber);
        break;
    case JournalEventKind::Deleted:
    case JournalEventKind::Swept:
        object.insert(QStringLiteral("clock"), qint64(event.clockId));
        break;
    case JournalEventKind::Held:
        object.insert(QStringLiteral("clock"), qint64(event.clockId));
        object.insert(QStringLiteral("message"), event.message);
        if (!event.startNumber.isEmpty())
            object.insert(QStringLiteral("startNumber"), event.startNumber);
        if (!event.stage.isEmpty())
            object.insert(QStringLiteral("stage"), event.stage);
        if (!event.timeType.isEmpty())
            object.insert(QStringLiteral("timeType"), event.timeType);
        if (event.day.isValid())
            object.insert(QStringLiteral("day"), event.day.toString(Qt::ISODate));
        break;
    case JournalEventKind::Resent:
        object.insert(QStringLiteral("record"), qint64(event.recordId));
        putRecordFields();
        break;
    case JournalEventKind::Failure:
        object.insert(QStringLiteral("record"), qint64(event.recordId));
        if (event.clockId != 0)
            object.insert(QStringLiteral("clock"), qint64(event.clockId));
        if (event.arrived.isValid())
            object.insert(QStringLiteral("arrived"), timeStamp(event.arrived));
        putRecordFields();
        object.insert(QStringLiteral("message"), event.message);
        break;
    case JournalEventKind::StageReport:
        object.insert(QStringLiteral("stage"), event.stage);
        object.insert(QStringLiteral("timeType"), event.timeType);
        object.insert(QStringLiteral("startNumber"), event.startNumber);
        object.insert(QStringLiteral("message"), event.message);
        break;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray journalHeader(const QDateTime &at, quint64 lastClockId, quint64 lastRecordId)
{
    QJsonObject object;
    object.insert(QStringLiteral("journal"), QStringLiteral("Zeitlotse"));
    object.insert(QStringLiteral("version"), JournalFormatVersion);
    object.insert(QStringLiteral("t"), timeStamp(at));
    object.insert(QStringLiteral("lastClock"), qint64(lastClockId));
    object.insert(QStringLiteral("lastRecord"), qint64(lastRecordId));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The result starts as Unreadable, and the kind is set only once everything required has been
// read, so each early return reports an unreadable line.
JournalLine readJournalLine(const QByteArray &line)
{
    JournalLine read;
    if (line.size() > MaxJournalLineBytes)
        return read;
    // A line cut off in the middle is no valid JSON, gives a null document and ends here.
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return read;
    const QJsonObject object = document.object();

    // Asked before the event fields: an object with this key is a header or unreadable, never an
    // event.
    if (object.contains(QLatin1String("journal"))) {
        const QJsonValue version = object.value(QLatin1String("version"));
        // The bounds keep the cast to int in range. The version is not compared with
        // JournalFormatVersion here, so a header with version 2 is also returned as a header, with
        // its number for the caller to judge.
        if (object.value(QLatin1String("journal")).toString() != QLatin1String("Zeitlotse") ||
            !version.isDouble() || version.toDouble() < 1 || version.toDouble() > 1e6)
            return read;
        read.version = int(version.toDouble());
        // Both ids may be missing or malformed; they then stay 0 and the header still counts.
        readId(object, "lastClock", &read.lastClockId);
        readId(object, "lastRecord", &read.lastRecordId);
        read.kind = JournalLine::Header;
        return read;
    }
    if (readEvent(object, &read.event))
        read.kind = JournalLine::Event;
    return read;
}

QVector<JournalEvent> journalEvents(const QByteArray &content)
{
    QVector<JournalEvent> events;
    int from = 0;
    while (from < content.size()) {
        // The last line may lack its line feed and then runs to the end of the content. With
        // "a\nb", the first pass takes "a" and sets `from` to 2; the second finds no line feed,
        // takes "b" up to 3 and sets `from` to 4, which ends the loop.
        int end = content.indexOf('\n', from);
        if (end < 0)
            end = content.size();
        const JournalLine read = readJournalLine(content.mid(from, end - from).trimmed());
        from = end + 1;
        if (read.kind == JournalLine::Event)
            events << read.event;
    }
    return events;
}
