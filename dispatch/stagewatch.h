#pragma once

#include "net/requestbook.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class NoticeBoard;
class QNetworkReply;
class Worker;

// The stage state watch: while on, every tick asks the timing service what came after the
// newest row of the driving time list, one poll at a time, and shows the rows its answers and the
// timing service's answers to this station's records give.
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
    // The timing service's answer to a start record, or to a poll: a driving time row.
    void takeTimingReply(const QByteArray &body);
    // Its answer to a finish record, which carries no cursor.
    void takeFinishReply(const QByteArray &body);

Q_SIGNALS:
    void changed(bool on);
    // A row for the top of the driving time list.
    void drivingTimeShown(const QString &row);

private:
    void takeAnswer(QNetworkReply *reply);

    Worker &m_worker;
    NoticeBoard &m_notices;
    RequestBook<bool> m_polls;
    bool m_on = false;
    // The poll asks for what came after the newest driving time row; absent while the list is
    // empty.
    std::optional<QString> m_cursor;
    QPointer<QNetworkReply> m_openPoll;
};
