#include "dispatch/portalwatch.h"

#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "net/failurereason.h"
#include "net/replyanswer.h"
#include "net/worker.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"

PortalWatch::PortalWatch(Worker &worker, NoticeBoard &notices, QObject *parent)
    : QObject(parent), m_worker(worker), m_notices(notices), m_requests(this)
{
    connect(&m_worker, &Worker::checkFinished, this, &PortalWatch::takeAnswer);
    connect(&m_worker, &Worker::checkFailed, this, &PortalWatch::takeFailure);
}

void PortalWatch::watch(const QString &address, const QString &apiKey,
                        const QString &timingServiceBase, const QString &eventDirectory, bool held)
{
    m_address = address;
    m_apiKey = apiKey;
    m_timingServiceBase = timingServiceBase;
    m_eventDirectory = eventDirectory;
    // What was said of the checks of the event before says nothing of this one.
    m_notices.settle({NoticeCause::Portal, 0});
    m_notices.settle({NoticeCause::TimingService, 0});
    if (address.isEmpty()) {
        setReachability(Reachability::NoEvent, QString());
        return;
    }
    // A check still open for the address before does not hold back the first of this one.
    setReachability(Reachability::Unchecked, QString());
    m_addressCheck = nullptr;
    if (held) {
        m_checksDue = true;
        return;
    }
    startChecks();
}

void PortalWatch::release()
{
    if (!m_checksDue)
        return;
    m_checksDue = false;
    startChecks();
}

void PortalWatch::tick()
{
    release();
    // An address without a portal ("- keine Übertragung -") was checked once when it was set;
    // asking it every second would say nothing new.
    const bool portalAddress = m_address.startsWith(QLatin1String("http"));
    if (portalAddress && m_reachability != Reachability::NoEvent &&
        m_reachability != Reachability::Refused)
        checkAddress();
}

void PortalWatch::startChecks()
{
    checkAddress();
    if (!m_timingServiceBase.isEmpty())
        m_requests.enter(m_worker.accesscheck(m_timingServiceBase + QStringLiteral("/api/check"),
                                              accessCheckBody(m_eventDirectory)),
                         {Purpose::AccessCheck, {}});
}

void PortalWatch::checkAddress()
{
    // One check at a time: on a slow link, checks that pile up would hold every connection
    // to the portal, and the times would wait behind them.
    if (m_addressCheck || m_address.isEmpty())
        return;
    m_addressCheck = m_requests.enter(m_worker.urlcheck(m_address, addressCheckBody(m_apiKey)),
                                      {Purpose::AddressCheck, m_address});
}

void PortalWatch::setReachability(Reachability reachability, const QString &reason)
{
    if (reachability == m_reachability && reason == m_reason)
        return;
    m_reachability = reachability;
    m_reason = reason;
    Q_EMIT reachabilityChanged();
}

void PortalWatch::takeAnswer(QNetworkReply *reply)
{
    const Request *found = m_requests.find(reply);
    if (!found)
        return;
    const Request request = *found;
    const QByteArray body = reply->readAll();
    if (request.purpose == Purpose::AddressCheck)
        takeAddressVerdict(request, httpStatus(reply), body, QString());
    else
        takeAccessVerdict(httpStatus(reply), body, QString());
}

void PortalWatch::takeFailure(QNetworkReply *reply)
{
    const Request *found = m_requests.find(reply);
    if (!found)
        return;
    // An HTTP error with a page is judged with its page when the answer follows.
    if (httpStatus(reply) > 0 && reply->bytesAvailable() > 0)
        return;
    if (found->purpose == Purpose::AddressCheck)
        takeAddressVerdict(*found, httpStatus(reply), QByteArray(),
                           failureReason(reply, FailurePeer::Portal));
    else
        takeAccessVerdict(httpStatus(reply), QByteArray(),
                          failureReason(reply, FailurePeer::TimingService));
}

void PortalWatch::takeAddressVerdict(const Request &request, int status, const QByteArray &body,
                                     const QString &networkError)
{
    // An answer about an address that has been replaced since says nothing about the event.
    if (request.address != m_address)
        return;
    const AddressCheckVerdict verdict = judgeAddressCheck(status, body, networkError);
    const QString reason = shownOutsideText(verdict.reason);
    switch (verdict.outcome) {
    case AddressCheckVerdict::Passed:
        setReachability(Reachability::Reachable, QString());
        m_notices.settle({NoticeCause::Portal, 0});
        return;
    case AddressCheckVerdict::Unreachable:
        // Said once when it goes, not every second while it stays away.
        if (m_reachability != Reachability::Unreachable)
            m_notices.alert(tr("Portal nicht erreichbar: %1").arg(reason),
                            {NoticeCause::Portal, 0});
        setReachability(Reachability::Unreachable, reason);
        return;
    case AddressCheckVerdict::Refused:
        // Ends the checks until the event data are set again.
        m_notices.alert(tr("Fehler: %1 (Veranstaltungsdaten prüfen)").arg(reason),
                        {NoticeCause::Portal, 0});
        setReachability(Reachability::Refused, reason);
        return;
    }
}

void PortalWatch::takeAccessVerdict(int status, const QByteArray &body, const QString &networkError)
{
    const AddressCheckVerdict verdict =
        judgeAddressCheck(status, body, networkError, FailurePeer::TimingService);
    if (verdict.outcome == AddressCheckVerdict::Passed)
        return;
    // A reason of the network names the timing service already; its own words do not.
    const QString reason = shownOutsideText(verdict.reason);
    m_notices.alert(reason.contains(QLatin1String("Zeitnahmedienst"))
                        ? reason
                        : tr("Zeitnahmedienst: %1").arg(reason),
                    {NoticeCause::TimingService, 0});
}
