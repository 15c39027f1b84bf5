/*
 * Asks the timing service for news of a stage and turns the answers into list rows, stage
 * knowledge and signals. A poll is filed under its stage, so takeAnswer() can match the reply to
 * it and pass the body to takeTimingReply(), which moves that stage's cursor for the next poll.
 * Replies to finish records come in through takeFinishReply() and leave the cursor alone. Both
 * ways end in learn(), which signals only what the stage state did not know.
 */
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
        // A refusal also ends a watch that was running; changed(false) goes out below even if it
        // was off already.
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

// m_openPoll is a guarded pointer that is not cleared by hand: the next poll can go out once the
// reply object is deleted, not as soon as it is answered.
void StageWatch::poll(const QString &timingServiceBase, const QString &eventDirectory,
                      const QString &apiKey, const QString &stage)
{
    // One poll at a time, like the address check.
    if (!m_on || timingServiceBase.isEmpty() || m_openPoll)
        return;
    const std::optional<QString> since = cursor(stage);
    // Said when it moves, not at every poll: a stage's log is the stage, not the watch's ticks.
    if (since && !since->isEmpty() && *since != m_loggedCursor) {
        qInfo().noquote() << QStringLiteral("WP Status ab %1").arg(loggedOutsideText(*since));
        m_loggedCursor = *since;
    }
    m_openPoll =
        m_polls.enter(m_worker.poll(timingServiceBase + QStringLiteral("/api/state"),
                                    stageStatePollBody(eventDirectory, apiKey, stage, since)),
                      stage);
}

std::optional<QString> StageWatch::cursor(const QString &stage) const
{
    const auto found = m_cursors.find(stage);
    if (found == m_cursors.end())
        return std::nullopt;
    return *found;
}

void StageWatch::takeAnswer(QNetworkReply *reply)
{
    // Replies the book does not know are ignored. A status other than 200 leaves the cursor as it
    // was, so the next poll asks from the same point again.
    const QString *stage = m_polls.find(reply);
    if (!stage || httpStatus(reply) != 200)
        return;
    takeTimingReply(*stage, reply->readAll());
}

void StageWatch::takeTimingReply(const QString &stage, const QByteArray &body)
{
    const TimingReply answer = readTimingReply(body);
    if (answer.isEmpty())
        return;
    qInfo() << loggedOutsideText(QString::fromUtf8(body));
    qInfo() << loggedOutsideText(answer.updatedAt);
    const QString row = shownOutsideText(::drivingTimeRow(answer, false));
    qInfo() << loggedOutsideText(row);
    if (answer.status.isEmpty())
        return;
    // The newest heard of, opaque: it goes back as it came (the reply itself is bounded).
    m_cursors.insert(stage, answer.updatedAt);
    Q_EMIT drivingTimeShown(row);
    learn(stage, answer);
}

void StageWatch::takeFinishReply(const QString &stage, const QByteArray &body)
{
    if (!m_on)
        return;
    const TimingReply answer = readTimingReply(body);
    if (answer.isEmpty())
        return;
    Q_EMIT drivingTimeShown(shownOutsideText(::drivingTimeRow(answer, true)));
    // A finish reply is a finish, whatever its status says.
    TimingReply finish = answer;
    // learn() and the state tell a start by this word, so it is cut out: "gestartet" alone leaves
    // an empty status, which becomes "im Ziel".
    finish.status.remove(QLatin1String("gestartet"));
    if (finish.status.isEmpty())
        finish.status = QStringLiteral("im Ziel");
    learn(stage, finish);
}

void StageWatch::learn(const QString &stage, const TimingReply &answer)
{
    // A poll can repeat a finish its own reply has told, as that reply moved no cursor. The repeat
    // ends here, after its row was shown.
    if (!m_state.takeServiceReply(stage, answer))
        return;
    const bool start = answer.status.contains(QLatin1String("gestartet"));
    Q_EMIT learned(stage, start ? QStringLiteral("START") : QStringLiteral("ZIEL"),
                   shownOutsideText(answer.startNumber), shownOutsideText(answer.drivingTime));
    Q_EMIT stageChanged(stage);
}

std::optional<OwnRecord> StageWatch::takeOwnRecord(const OwnRecord &record)
{
    const std::optional<OwnRecord> replaced = m_state.takeOwnRecord(record);
    Q_EMIT stageChanged(record.stage);
    return replaced;
}

void StageWatch::recall(const JournalEvent &event, const QDate &day, const QString &eventAddress)
{
    // Emits nothing, unlike takeOwnRecord().
    m_state.recall(event, day, eventAddress);
}
