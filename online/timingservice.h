#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The timing service requests: start and finish times to "/api/store", the access check to
// "/api/check", the stage state poll to "/api/state".
QByteArray startTimeBody(const QString &eventDirectory, const QString &apiKey, const QString &stage,
                         const QString &startNumber, const QString &nettozeit);
QByteArray finishTimeBody(const QString &eventDirectory, const QString &apiKey,
                          const QString &stage, const QString &startNumber,
                          const QString &nettozeit);
// The finish time body as it may be logged: without the API key.
QByteArray finishTimeLogBody(const QString &eventDirectory, const QString &stage,
                             const QString &startNumber, const QString &nettozeit);
QByteArray accessCheckBody(const QString &eventDirectory);
// `cursor` is absent while the driving time list is empty; a null cursor goes as bare key.
QByteArray stageStatePollBody(const QString &eventDirectory, const QString &apiKey,
                              const QString &stage, const std::optional<QString> &cursor);

// The keys of a timing service reply, each read as text (empty unless a string).
struct TimingReply
{
    QString updatedAt;
    QString startNumber;
    QString drivingTime;
    QString status;

    // An empty body, or one without any of the keys: nothing to list or to log.
    bool isEmpty() const
    {
        return updatedAt.isEmpty() && startNumber.isEmpty() && drivingTime.isEmpty() &&
               status.isEmpty();
    }
};
TimingReply readTimingReply(const QByteArray &body);

// "Startnr.: 12 um 1:02.3 gestartet"; rows of finish times always read " Zeit: ".
QString drivingTimeRow(const TimingReply &reply, bool finishTime);
