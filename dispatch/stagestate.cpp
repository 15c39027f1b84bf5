/*
 * Keeps, in memory, what is known of the cars on a stage from two sources: this station's own
 * records and the timing service's reports. takeOwnRecord and takeServiceReply write both kinds
 * into one StageCar per stage and start number, and recall feeds journal events through the same
 * two methods. The const queries read that state without adding to it. enterWarnings compares a
 * new record with the state through those queries, so it has to run before the record is taken.
 * Times are seconds since midnight, driving times plain seconds.
 */
#include "dispatch/stagestate.h"

#include "dispatch/sendrules.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

constexpr double day = 24 * 3600;

// Finish minus start, across midnight.
double between(double start, double finish)
{
    // A start at 86390 and a finish at 10 give -86380, and one day added makes 20 seconds. The
    // result is right only for drives shorter than a day.
    const double seconds = finish - start;
    return seconds < 0 ? seconds + day : seconds;
}

// The reduced type is compared, so "START A-B" and "START Rundkurs" both count. "FAHRZEIT" is
// neither start nor finish: such a record is listed but sets no time on its car.
bool isStart(const QString &timeType)
{
    return reducedTimeType(timeType) == QLatin1String("START");
}

bool isFinish(const QString &timeType)
{
    return timeType == QLatin1String("ZIEL");
}

// Linear between the two nearest of the sorted values.
double quantile(const QVector<double> &sorted, double q)
{
    // The list must not be empty, or the index falls below zero. With four values and q 0.75 the
    // position is 2.25: a quarter of the way from the third value to the fourth.
    const double at = q * (sorted.size() - 1);
    const int below = int(std::floor(at));
    const int above = std::min(below + 1, int(sorted.size()) - 1);
    return sorted.at(below) + (at - below) * (sorted.at(above) - sorted.at(below));
}

} // namespace

// Reads "s", "m:s" or "h:m:s"; only the last part may have decimals. None for empty, negative or
// malformed text.
std::optional<double> serviceSeconds(const QString &text)
{
    // Bounded: a time is a few characters; anything longer is no time.
    if (text.isEmpty() || text.size() > 16)
        return std::nullopt;
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() > 3)
        return std::nullopt;
    double seconds = 0;
    for (int i = 0; i < parts.size(); ++i) {
        bool number = false;
        const bool last = i == parts.size() - 1;
        const double value = last ? parts.at(i).toDouble(&number) : parts.at(i).toInt(&number);
        if (!number || value < 0 || (i > 0 && value >= 60) || !std::isfinite(value))
            return std::nullopt;
        // "1:02:03.4" runs 1, then 62, then 3723.4.
        seconds = seconds * 60 + value;
    }
    return seconds;
}

QString drivingTimeText(double seconds)
{
    // Rounding comes before the split into minutes and seconds: 59.96 becomes 600 tenths and shows
    // as "1:00.0", where rounding the seconds alone would show 60.
    const qint64 tenths = qRound64(seconds * 10);
    const qint64 minutes = tenths / 600;
    const QString rest =
        QStringLiteral("%1.%2").arg((tenths / 10) % 60, 2, 10, QLatin1Char('0')).arg(tenths % 10);
    if (minutes < 60)
        return QStringLiteral("%1:").arg(minutes) + rest;
    return QStringLiteral("%1:%2:").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')) +
           rest;
}

// Fractions are cut, not rounded: 40215.9 gives "11:10:15".
QString timeOfDayText(double seconds)
{
    return QTime(0, 0)
        .addSecs(int(std::floor(std::fmod(seconds, day))))
        .toString(QStringLiteral("hh:mm:ss"));
}

// Creates an empty entry for an unknown car. Queries use car() instead, which adds nothing.
StageCar &StageState::carOf(const QString &stage, const QString &startNumber)
{
    return m_cars[stage][startNumber];
}

// Returns the earlier record only when the same clock time moved to another start number; a plain
// resend returns none. Clock id 0 matches nothing, so records with it simply add up.
std::optional<OwnRecord> StageState::takeOwnRecord(const OwnRecord &record)
{
    std::optional<OwnRecord> replaced;
    QVector<OwnRecord> &records = m_records[record.stage][record.timeType];
    // Runs backwards because remove shifts the later entries.
    for (int i = records.size() - 1; i >= 0; --i) {
        if (record.clockId == 0 || records.at(i).clockId != record.clockId)
            continue;
        // The same clock time again: a resend under its number, or a correction under another.
        if (records.at(i).startNumber != record.startNumber) {
            replaced = records.at(i);
            // Must come before the remove below, as the argument refers into the list.
            forgetOwnFinish(records.at(i));
        }
        records.remove(i);
    }
    // Newest last: ownRecord searches from the end and relies on this.
    records << record;

    StageCar &car = carOf(record.stage, record.startNumber);
    if (isStart(record.timeType)) {
        car.started = true;
        car.start = record.value;
        car.startOwn = true;
        // Start and finish may arrive in either order; whichever comes second yields the driving
        // time.
        if (car.finish)
            car.drivingTime = between(record.value, *car.finish);
    } else if (isFinish(record.timeType)) {
        car.finished = true;
        car.finish = record.value;
        if (car.start)
            car.drivingTime = between(*car.start, record.value);
    }
    return replaced;
}

// Takes the finish back from the number that held it by mistake. Its start stays, so a started car
// is on course again.
void StageState::forgetOwnFinish(const OwnRecord &record)
{
    if (!isFinish(record.timeType))
        return;
    StageCar &car = carOf(record.stage, record.startNumber);
    car.finished = false;
    car.finish.reset();
    car.drivingTime.reset();
}

// Returns whether the report changed anything worth showing. The values are stored even when it
// returns false.
bool StageState::takeServiceReply(const QString &stage, const TimingReply &reply)
{
    if (stage.isEmpty() || reply.startNumber.isEmpty() || reply.startNumber.size() > 32)
        return false;
    StageCar &car = carOf(stage, reply.startNumber);
    const StageCar before = car;
    const std::optional<double> seconds = serviceSeconds(reply.drivingTime);
    // With this status the time text is read as the start's time of day; with any other status the
    // car counts as finished and the text is its driving time.
    if (reply.status.contains(QLatin1String("gestartet"))) {
        car.started = true;
        // This station's own start is the clock's; the service's text is shown rounder.
        if (!car.startOwn && seconds && *seconds < day)
            car.start = seconds;
    } else {
        car.finished = true;
        if (seconds)
            car.drivingTime = seconds;
    }
    // The service's tenths against this station's hundredths are no news.
    const auto same = [](const std::optional<double> &a, const std::optional<double> &b) {
        // 123.4 against 123.42 counts as the same; a value where there was none counts as a
        // change.
        return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 0.05);
    };
    return car.started != before.started || !same(car.start, before.start) ||
           car.finished != before.finished || !same(car.drivingTime, before.drivingTime);
}

// Events must come in their original order, since later ones replace earlier ones. An empty
// address on either side matches any event of the day.
void StageState::recall(const JournalEvent &event, const QDate &onDay, const QString &eventAddress)
{
    if (event.at.date() != onDay || (!eventAddress.isEmpty() && !event.eventAddress.isEmpty() &&
                                     event.eventAddress != eventAddress))
        return;
    if (event.kind == JournalEventKind::RecordSent && event.request == RequestKind::Portal) {
        bool number = false;
        const double value = event.timeValue.toDouble(&number);
        if (number)
            takeOwnRecord({event.clockId, event.stage, event.timeType, event.startNumber, value});
    } else if (event.kind == JournalEventKind::StageReport) {
        TimingReply reply;
        reply.startNumber = event.startNumber;
        reply.drivingTime = event.message;
        // takeServiceReply looks for "gestartet" in the status, so the two texts must keep that
        // difference.
        reply.status = event.timeType == QLatin1String("START") ? QStringLiteral("gestartet")
                                                                : QStringLiteral("im Ziel");
        takeServiceReply(event.stage, reply);
    }
}

// Null for an unknown car. The pointer leads into the map, so use it before the state changes
// again.
const StageCar *StageState::car(const QString &stage, const QString &startNumber) const
{
    const auto cars = m_cars.find(stage);
    if (cars == m_cars.end())
        return nullptr;
    const auto found = cars->find(startNumber);
    return found == cars->end() ? nullptr : &*found;
}

const OwnRecord *StageState::ownRecord(const QString &stage, const QString &timeType,
                                       const QString &startNumber) const
{
    const auto types = m_records.find(stage);
    if (types == m_records.end())
        return nullptr;
    const auto records = types->find(timeType);
    if (records == types->end())
        return nullptr;
    for (int i = records->size() - 1; i >= 0; --i)
        if (records->at(i).startNumber == startNumber)
            return &records->at(i);
    return nullptr;
}

// Lets enterWarnings stay silent about a missing start on a stage where no start has been seen at
// all.
bool StageState::knowsStarts(const QString &stage) const
{
    const auto cars = m_cars.find(stage);
    if (cars == m_cars.end())
        return false;
    return std::any_of(cars->begin(), cars->end(), [](const StageCar &car) { return car.started; });
}

QVector<double> StageState::drivingTimes(const QString &stage) const
{
    QVector<double> times;
    for (const StageCar &car : m_cars.value(stage))
        if (car.drivingTime)
            times << *car.drivingTime;
    return times;
}

QVector<CarOnCourse> StageState::onCourse(const QString &stage) const
{
    QVector<CarOnCourse> out;
    const QMap<QString, StageCar> cars = m_cars.value(stage);
    for (auto car = cars.begin(); car != cars.end(); ++car)
        if (car->started && !car->finished)
            out << CarOnCourse{car.key(), car->start};
    // Earliest start first, cars without a start time last. Ties keep the map's text order, in
    // which "10" precedes "9".
    std::stable_sort(out.begin(), out.end(), [](const CarOnCourse &a, const CarOnCourse &b) {
        if (a.start && b.start)
            return *a.start < *b.start;
        return a.start.has_value() && !b.start.has_value();
    });
    return out;
}

QStringList enterWarnings(const StageState &state, const OwnRecord &record)
{
    QStringList warnings;
    const QString who = QStringLiteral("Startnummer %1: ").arg(record.startNumber);
    const QString where = QStringLiteral("WP %1").arg(record.stage);
    const StageCar *car = state.car(record.stage, record.startNumber);
    const bool finish = isFinish(record.timeType);

    if (finish && state.knowsStarts(record.stage) && (!car || !car->started))
        warnings << who + QStringLiteral("kein Start in %1 bekannt").arg(where);

    const OwnRecord *before = state.ownRecord(record.stage, record.timeType, record.startNumber);
    // The same clock time again (a resend) is no second record.
    if (before && (record.clockId == 0 || before->clockId != record.clockId))
        warnings << who + QStringLiteral("in %1 %2 schon gespeichert um %3")
                              .arg(where, record.timeType, timeOfDayText(before->value));
    else if (finish && car && car->finished)
        warnings << who + QStringLiteral("in %1 schon im Ziel (Zeitnahmedienst%2)")
                              .arg(where, car->drivingTime ? QStringLiteral(", Fahrtzeit ") +
                                                                 drivingTimeText(*car->drivingTime)
                                                           : QString());

    if (finish && car && car->start) {
        QVector<double> times = state.drivingTimes(record.stage);
        if (times.size() >= OutlierMinimumTimes) {
            // quantile, first and last all need sorted values; drivingTimes delivers them in start
            // number order.
            std::sort(times.begin(), times.end());
            const double spread = quantile(times, 0.75) - quantile(times, 0.25);
            // Quartiles of 300 and 320 give a spread of 20 and three times that, 60, as margin.
            // The minimum takes over when the times lie so close together that small differences
            // would warn.
            const double margin = std::max(3 * spread, OutlierMinimumMargin);
            const double driving = between(*car->start, record.value);
            if (driving < times.first() - margin)
                warnings << who + QStringLiteral("Fahrtzeit %1 weit unter der schnellsten in %2 "
                                                 "(%3)")
                                      .arg(drivingTimeText(driving), where,
                                           drivingTimeText(times.first()));
            else if (driving > times.last() + margin)
                warnings << who + QStringLiteral("Fahrtzeit %1 weit über der langsamsten in %2 "
                                                 "(%3)")
                                      .arg(drivingTimeText(driving), where,
                                           drivingTimeText(times.last()));
        }
    }
    return warnings;
}

// "08:59:52.30" sent as 32400.0 gives "Frühstart 7,7 s: 08:59:52.30 gesendet als 09:00:00".
QString earlyStartText(const QString &clockLine, const QString &timeType, const QString &nettozeit)
{
    if (timeType != QLatin1String("START A-B"))
        return QString();
    const std::optional<QTime> clock = clockTimeOfDay(clockLine);
    bool number = false;
    const double sent = nettozeit.toDouble(&number);
    if (!clock || !number)
        return QString();
    const double taken = clock->msecsSinceStartOfDay() / 1000.0;
    // 23:59:55 sent as 0.0 gives -86395, which the added day turns into 5. A time below second 50
    // goes back to its own minute, at most 50 seconds, so it stays negative and yields no text.
    double early = sent - taken;
    if (early < -day / 2)
        early += day; // moved across midnight
    if (early < 0.005)
        return QString();
    return QStringLiteral("Frühstart %1 s: %2 gesendet als %3")
        .arg(QString::number(early, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
             clock->toString(QStringLiteral("hh:mm:ss.zzz")).left(11), timeOfDayText(sent));
}
