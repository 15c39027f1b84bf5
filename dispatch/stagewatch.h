#pragma once

#include "dispatch/stagestate.h"
#include "net/requestbook.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class NoticeBoard;
class QNetworkReply;
class Worker;

// The stage state watch: while on, every tick asks the timing service what came after the
// newest change it has heard of in the stage (its own cursor per stage, the "updated_at" of the
// newest start or poll reply), one poll at a time, and shows the rows its answers and the timing
// service's answers to this station's records give. What they tell of the cars is kept in its
// stage state.
class StageWatch : public QObject
{
    Q_OBJECT

public:
    StageWatch(Worker &worker, NoticeBoard &notices, QObject *parent = nullptr);

    bool isOn() const { return m_on; }
    // Refused (false, and a notice why) when there is no timing service to watch.
    bool turn(bool on, bool timingService);
    // The timing service is gone: the watch ends.
    void stop();
    void poll(const QString &timingServiceBase, const QString &eventDirectory,
              const QString &apiKey, const QString &stage);
    // The timing service's answer to a start record of `stage`, or to a poll: a driving time
    // row, and the stage's cursor.
    void takeTimingReply(const QString &stage, const QByteArray &body);
    // Its answer to a finish record of `stage`. It moves no cursor: what came before it from the
    // other station is still asked for.
    void takeFinishReply(const QString &stage, const QByteArray &body);

    const StageState &state() const { return m_state; }
    // This station's record went out; the record it corrects, if any (StageState::takeOwnRecord).
    std::optional<OwnRecord> takeOwnRecord(const OwnRecord &record);
    // A journal's event read back at a start (StageState::recall).
    void recall(const JournalEvent &event, const QDate &day, const QString &eventAddress);
    // The cursor the next poll of `stage` sends; absent before the first change heard of.
    std::optional<QString> cursor(const QString &stage) const;

Q_SIGNALS:
    void changed(bool on);
    // A row for the top of the driving time list.
    void drivingTimeShown(const QString &row);
    // The timing service told something new of a car: for the journal. `timeType` is "START"
    // or "ZIEL", `drivingTime` the reply's "fahrtzeit" as it came.
    void learned(const QString &stage, const QString &timeType, const QString &startNumber,
                 const QString &drivingTime);
    // The stage state of `stage` changed.
    void stageChanged(const QString &stage);

private:
    void takeAnswer(QNetworkReply *reply);
    void learn(const QString &stage, const TimingReply &answer);

    Worker &m_worker;
    NoticeBoard &m_notices;
    RequestBook<QString> m_polls; // the stage polled
    bool m_on = false;
    QMap<QString, QString> m_cursors; // stage -> the newest "updated_at" heard of
    QString m_loggedCursor;           // the cursor the log names last
    QPointer<QNetworkReply> m_openPoll;
    StageState m_state;
};
