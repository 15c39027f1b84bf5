#include "net/boundedaccessmanager.h"
#include "net/failurereason.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

void abortReply(QNetworkReply *reply, const char *why)
{
    qDebug("reply aborted: %s", why);
    abortAsTooLarge(reply);
}

void limitReply(QNetworkReply *reply)
{
    // Room for more than the limit, so that a body over it shows; beyond the buffer Qt stops
    // reading from the connection. What Qt inflated counts, not what came over the wire.
    reply->setReadBufferSize(2 * BoundedAccessManager::MaxReplyBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > BoundedAccessManager::MaxReplyBytes)
            abortReply(reply, "body larger than 1 MB");
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > BoundedAccessManager::MaxReplyBytes)
            abortReply(reply, "body larger than 1 MB");
    });
}

} // namespace

QNetworkReply *BoundedAccessManager::createRequest(Operation operation,
                                                   const QNetworkRequest &original,
                                                   QIODevice *outgoingData)
{
    QNetworkRequest request(original);
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        request.setUrl(QUrl());
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, outgoingData);
    limitReply(reply);
    return reply;
}
