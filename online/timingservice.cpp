/*
 * Builds the form bodies for the timing service and turns its replies into rows of text. Start and
 * finish times share storeBody and differ only in the key that carries the time. A reply passes
 * through readTimingReply, whose result drivingTimeRow formats; the row leaves out updatedAt,
 * which is read from the same key that stageStatePollBody uses to send its cursor.
 */
#include "online/timingservice.h"

#include "app/formbody.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every parameter is text, so swapped arguments still compile; the key of the time comes just
// before its value.
QByteArray storeBody(const QString &eventDirectory, const QString &apiKey, const QString &stage,
                     const QString &startNumber, const QString &timeKey, const QString &nettozeit)
{
    return formBody({{QStringLiteral("veranstaltung"), eventDirectory},
                     {QStringLiteral("apikey"), apiKey},
                     {QStringLiteral("wp"), stage},
                     {QStringLiteral("startnummer"), startNumber},
                     {timeKey, nettozeit}});
}

} // namespace

QByteArray startTimeBody(const QString &eventDirectory, const QString &apiKey, const QString &stage,
                         const QString &startNumber, const QString &nettozeit)
{
    return storeBody(eventDirectory, apiKey, stage, startNumber, QStringLiteral("startzeit"),
                     nettozeit);
}

QByteArray finishTimeBody(const QString &eventDirectory, const QString &apiKey,
                          const QString &stage, const QString &startNumber,
                          const QString &nettozeit)
{
    return storeBody(eventDirectory, apiKey, stage, startNumber, QStringLiteral("zielzeit"),
                     nettozeit);
}

// Lists its items itself instead of going through storeBody, so a field added there is not logged
// until it is added here too.
QByteArray finishTimeLogBody(const QString &eventDirectory, const QString &stage,
                             const QString &startNumber, const QString &nettozeit)
{
    return formBody({{QStringLiteral("veranstaltung"), eventDirectory},
                     {QStringLiteral("wp"), stage},
                     {QStringLiteral("startnummer"), startNumber},
                     {QStringLiteral("zielzeit"), nettozeit}});
}

QByteArray accessCheckBody(const QString &eventDirectory)
{
    return formBody({{QStringLiteral("EVENT_URL"), eventDirectory}});
}

QByteArray stageStatePollBody(const QString &eventDirectory, const QString &apiKey,
                              const QString &stage, const std::optional<QString> &cursor)
{
    QVector<QPair<QString, QString>> items{{QStringLiteral("veranstaltung"), eventDirectory},
                                           {QStringLiteral("apikey"), apiKey},
                                           {QStringLiteral("wp"), stage}};
    // Tests presence, not content: an empty cursor still adds the key, while an absent one ends
    // the body after "wp".
    if (cursor)
        items.append({QStringLiteral("updated_at"), *cursor});
    return formBody(items);
}

TimingReply readTimingReply(const QByteArray &body)
{
    // A start number sent as the JSON number 12 reads as empty, "12" as text is kept. Malformed
    // JSON leaves all four fields empty, so isEmpty() holds.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    TimingReply reply;
    reply.updatedAt = object.value(QLatin1String("updated_at")).toString();
    reply.startNumber = object.value(QLatin1String("startnummer")).toString();
    reply.drivingTime = object.value(QLatin1String("fahrtzeit")).toString();
    reply.status = object.value(QLatin1String("status")).toString();
    return reply;
}

QString drivingTimeRow(const TimingReply &reply, bool finishTime)
{
    // A longer status that contains the word counts too. Start number 12, time 1:02.3 and status
    // "im Ziel" give "Startnr.: 12 Zeit: 1:02.3 im Ziel".
    const bool started = !finishTime && reply.status.contains(QLatin1String("gestartet"));
    return QStringLiteral("Startnr.: ") + reply.startNumber +
           (started ? QStringLiteral(" um ") : QStringLiteral(" Zeit: ")) + reply.drivingTime +
           QLatin1Char(' ') + reply.status;
}
