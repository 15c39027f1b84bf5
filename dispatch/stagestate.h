#pragma once

#include "dispatch/ledgerevent.h"
#include "online/timingservice.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What this station sent for a car: the record's clock time, stage, whole time type, number and
// time value (seconds since midnight).
struct OwnRecord
{
    quint64 clockId = 0;
    QString stage;
    QString timeType; // "START A-B", "ZIEL"
    QString startNumber;
    double value = 0;
    bool toTimingService = false; // went to the timing service as well
};

// One car of a stage as far as the stage watch knows it.
struct StageCar
{
    bool started = false;        // a start is known, from this station or the timing service
    std::optional<double> start; // its time, seconds since midnight, when it is known
    bool startOwn = false;       // the start is this station's own record
    bool finished = false;
    std::optional<double> finish;      // this station's finish, seconds since midnight
    std::optional<double> drivingTime; // seconds
};

// A car out on the stage: started, not yet finished.
struct CarOnCourse
{
    QString startNumber;
    std::optional<double> start; // seconds since midnight
};

// The state of the stages as the stage watch learns it: this station's own records and what the
// timing service tells of both stations. Below the window; the desk feeds it, the checks at
// Enter and the views read it.
class StageState
{
public:
    // This station's record went out. The record of the same clock time sent before under
    // another number of the same stage and time type (a correction) is replaced, and returned.
    std::optional<OwnRecord> takeOwnRecord(const OwnRecord &record);
    // A timing service reply about `stage`: a start when its status says "gestartet", a finish
    // otherwise. True when it told something not known before.
    bool takeServiceReply(const QString &stage, const TimingReply &reply);
    // The journal's events of `day` sent to `eventAddress` (all when it is empty): this
    // station's portal records and what the timing service told.
    void recall(const JournalEvent &event, const QDate &day, const QString &eventAddress);

    const StageCar *car(const QString &stage, const QString &startNumber) const;
    // The record this station stored before for the stage, whole time type and number.
    const OwnRecord *ownRecord(const QString &stage, const QString &timeType,
                               const QString &startNumber) const;
    bool knowsStarts(const QString &stage) const;
    QVector<double> drivingTimes(const QString &stage) const;
    // Started and not finished, earliest start first (those without a start time last).
    QVector<CarOnCourse> onCourse(const QString &stage) const;

private:
    StageCar &carOf(const QString &stage, const QString &startNumber);
    void forgetOwnFinish(const OwnRecord &record);

    QMap<QString, QMap<QString, StageCar>> m_cars;              // stage -> number -> car
    QMap<QString, QMap<QString, QVector<OwnRecord>>> m_records; // stage -> time type -> records
};

// A time of day or a driving time as the timing service writes it, "10:04:55.0", "1:02.3",
// "62.3": seconds. None for anything else.
std::optional<double> serviceSeconds(const QString &text);
// "1:02.3" (tenths).
QString drivingTimeText(double seconds);
// "10:15:03".
QString timeOfDayText(double seconds);

// The outlier rule: with at least this many driving times in the stage, a driving time is far
// off when it lies more than three interquartile ranges (at least the margin below) below the
// fastest or above the slowest.
constexpr int OutlierMinimumTimes = 5;
constexpr double OutlierMinimumMargin = 5.0; // seconds

// The warnings for a record about to go out (the state does not hold it yet): a finish of a
// number without a start, a number stored twice or already in the finish, a driving time far
// off. Empty for a good record. They never stop it.
QStringList enterWarnings(const StageState &state, const OwnRecord &record);

// "Frühstart 6,6 s: 10:13:53.41 gesendet als 10:14:00" for a start moved onto a later full minute;
// empty for any other.
QString earlyStartText(const QString &clockLine, const QString &timeType, const QString &nettozeit);
