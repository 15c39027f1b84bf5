#include "net/failurereason.h"

#include "net/replyanswer.h"

#include <QMetaEnum>
#include <QNetworkRequest>
#include <QVariant>

namespace {

const char ownAbortProperty[] = "zeitlotseOwnAbort";
const char timeoutSecondsProperty[] = "zeitlotseTimeoutSeconds";

void markAndAbort(QNetworkReply *reply, OwnAbort::Reason reason, int timeoutSeconds)
{
    // A finished reply ignores abort(): a mark would tell of an end that never happened.
    if (reply->isFinished())
        return;
    reply->setProperty(ownAbortProperty, int(reason));
    reply->setProperty(timeoutSecondsProperty, timeoutSeconds);
    reply->abort();
}

} // namespace

void abortForTimeout(QNetworkReply *reply, int timeoutMs)
{
    markAndAbort(reply, OwnAbort::Reason::Timeout, qMax(1, (timeoutMs + 999) / 1000));
}

void abortAsTooLarge(QNetworkReply *reply)
{
    markAndAbort(reply, OwnAbort::Reason::TooLarge, 0);
}

OwnAbort ownAbortOf(const QNetworkReply *reply)
{
    OwnAbort own;
    const int reason = reply->property(ownAbortProperty).toInt();
    if (reason == int(OwnAbort::Reason::Timeout)) {
        own.reason = OwnAbort::Reason::Timeout;
        own.timeoutSeconds = reply->property(timeoutSecondsProperty).toInt();
    } else if (reason == int(OwnAbort::Reason::TooLarge)) {
        own.reason = OwnAbort::Reason::TooLarge;
    }
    return own;
}

QString failureReason(QNetworkReply::NetworkError error, int httpStatus, const OwnAbort &own,
                      FailurePeer peer)
{
    // A 407 comes from the proxy in between, not from the peer.
    if (error == QNetworkReply::ProxyAuthenticationRequiredError || httpStatus == 407)
        return failureText(FailureCause::Proxy, peer);
    if (httpStatus >= 400)
        return failureText(FailureCause::HttpError, peer, httpStatus);
    if (error == QNetworkReply::NoError)
        return QString();
    // The mark counts only where the abort it tells of ended the reply.
    if (error == QNetworkReply::OperationCanceledError) {
        if (own.reason == OwnAbort::Reason::Timeout)
            return failureText(FailureCause::Timeout, peer, own.timeoutSeconds);
        if (own.reason == OwnAbort::Reason::TooLarge)
            return failureText(FailureCause::TooLarge, peer);
    }
    // The enumerator's name is the key of the one table, which older journals are read with.
    FailureCause cause = FailureCause::Other;
    int status = 0;
    failureCauseOfErrorName(
        QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)),
        &cause, &status);
    return failureText(cause, peer, status);
}

QString failureReason(const QNetworkReply *reply, FailurePeer peer)
{
    return failureReason(reply->error(), httpStatus(reply), ownAbortOf(reply), peer);
}
