#include "dispatch/stagewatch.h"

#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "net/replyanswer.h"
#include "net/worker.h"
#include "online/timingservice.h"

#include <QDebug>

StageWatch::StageWatch(Worker &worker, NoticeBoard &notices, QObject *parent)
    : QObject(parent), m_worker(worker), m_notices(notices), m_polls(this)
{
    connect(&m_worker, &Worker::isFinished, this, &StageWatch::takeAnswer);
}

bool StageWatch::turn(bool on, bool timingService)
{
    const bool refused = on && !timingService;
    if (refused) {
        m_notices.alert(tr("Kein Zeitnahmedienst eingestellt: WP Status braucht seine Adresse. "
                           "Sie wird unter \"Veranstaltungsdaten\" eingetragen oder mit einer "
                           "Konfiguration (\"Zeitnahmedienst\") geladen."));
        on = false;
    }
    if (on != m_on) {
        m_on = on;
        qInfo(on ? "checked" : "not checked");
    }
    Q_EMIT changed(m_on);
    return !refused;
}

void StageWatch::stop()
{
    if (!m_on)
        return;
    m_on = false;
    Q_EMIT changed(false);
}

void StageWatch::poll(const QString &timingServiceBase, const QString &eventDirectory,
                      const QString &apiKey, const QString &stage)
{
    // One poll at a time, like the address check.
    if (!m_on || timingServiceBase.isEmpty() || m_openPoll)
        return;
    if (m_cursor)
        qInfo() << loggedOutsideText(*m_cursor);
    m_openPoll =
        m_polls.enter(m_worker.poll(timingServiceBase + QStringLiteral("/api/state"),
                                    stageStatePollBody(eventDirectory, apiKey, stage, m_cursor)),
                      true);
}

void StageWatch::takeAnswer(QNetworkReply *reply)
{
    if (!m_polls.find(reply) || httpStatus(reply) != 200)
        return;
    takeTimingReply(reply->readAll());
}

void StageWatch::takeTimingReply(const QByteArray &body)
{
    const TimingReply answer = readTimingReply(body);
    if (answer.isEmpty())
        return;
    qInfo() << loggedOutsideText(QString::fromUtf8(body));
    qInfo() << loggedOutsideText(answer.updatedAt);
    const QString row = shownOutsideText(::drivingTimeRow(answer, false));
    qInfo() << loggedOutsideText(row);
    if (!answer.status.isEmpty()) {
        m_cursor = answer.updatedAt;
        Q_EMIT drivingTimeShown(row);
    }
}

void StageWatch::takeFinishReply(const QByteArray &body)
{
    if (!m_on)
        return;
    const TimingReply answer = readTimingReply(body);
    if (answer.isEmpty())
        return;
    // A finish row carries no cursor: the next poll asks with an empty one.
    m_cursor = QString();
    Q_EMIT drivingTimeShown(shownOutsideText(::drivingTimeRow(answer, true)));
}
