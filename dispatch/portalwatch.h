#pragma once

#include "net/requestbook.h"

#include <QObject>
#include <QPointer>
#include <QString>

class NoticeBoard;
class QNetworkReply;
class Worker;

// Whether the event's portal answers: the address check, one at a time and again at every tick,
// and the timing service's access check of a new event. It raises the notices of their
// verdicts; the window shows the reachability.
class PortalWatch : public QObject
{
    Q_OBJECT

public:
    enum class Reachability {
        NoEvent,     // no event address
        Unchecked,   // set, no verdict yet
        Reachable,   // the last check passed
        Unreachable, // the last check got no verdict; the checks go on
        Refused,     // the portal said that the event or the key is wrong; the checks stop
    };

    PortalWatch(Worker &worker, NoticeBoard &notices, QObject *parent = nullptr);

    // Watches `address` from now on (empty: none). An address begins unchecked; an answer about
    // the one before says nothing about it. Its checks go out at once, or, `held`, at release().
    void watch(const QString &address, const QString &apiKey, const QString &timingServiceBase,
               const QString &eventDirectory, bool held);
    void release();
    // The periodic check.
    void tick();

    Reachability reachability() const { return m_reachability; }
    // Why the portal is not reachable or refused the check; empty otherwise.
    const QString &reason() const { return m_reason; }

Q_SIGNALS:
    void reachabilityChanged();

private:
    enum class Purpose { AddressCheck, AccessCheck };
    struct Request
    {
        Purpose purpose = Purpose::AddressCheck;
        QString address; // the address a check was made for
    };

    void startChecks();
    void checkAddress();
    void setReachability(Reachability reachability, const QString &reason);
    void takeAnswer(QNetworkReply *reply);
    void takeFailure(QNetworkReply *reply);
    void takeAddressVerdict(const Request &request, int status, const QByteArray &body,
                            const QString &networkError);
    void takeAccessVerdict(int status, const QByteArray &body, const QString &networkError);

    Worker &m_worker;
    NoticeBoard &m_notices;
    RequestBook<Request> m_requests;
    QString m_address;
    QString m_apiKey;
    QString m_timingServiceBase;
    QString m_eventDirectory;
    Reachability m_reachability = Reachability::NoEvent;
    QString m_reason;
    // The check still open: a tick sends no second one.
    QPointer<QNetworkReply> m_addressCheck;
    bool m_checksDue = false;
};
