#include "net/worker.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

Worker::Worker(QObject *parent) : QObject(parent) {}

QNetworkAccessManager *Worker::manager()
{
    if (m_manager)
        return m_manager;
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &Worker::authenticationRequired);
    connect(m_manager, &QNetworkAccessManager::encrypted, this, &Worker::encrypted);
    connect(m_manager, &QNetworkAccessManager::finished, this, &Worker::finished);
    connect(m_manager, &QNetworkAccessManager::preSharedKeyAuthenticationRequired, this,
            &Worker::preSharedKeyAuthenticationRequired);
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &Worker::proxyAuthenticationRequired);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &Worker::sslErrors);
    return m_manager;
}

int Worker::liveReplyCount() const
{
    if (!m_manager)
        return 0;
    return m_manager->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).size();
}

QNetworkReply *Worker::start(Method method, const QString &location, const QByteArray &data,
                             const char *tag, void (Worker::*handler)(), Qt::ConnectionType kind)
{
    QNetworkRequest request(QUrl(location, QUrl::TolerantMode));
    if (method != Method::Get)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(TransferTimeoutMs);

    QNetworkReply *reply = nullptr;
    switch (method) {
    case Method::Get:
        reply = manager()->get(request);
        break;
    case Method::Put:
        reply = manager()->put(request, data);
        break;
    case Method::Post:
        reply = manager()->post(request, data);
        break;
    }
    if (tag)
        reply->setProperty("name", QString::fromLatin1(tag));
    // Judged once, with its whole body, when it has finished: a body in pieces is never
    // mistaken for several replies, and an empty body is still an answer.
    connect(reply, &QNetworkReply::finished, this, handler, kind);
    return reply;
}

QNetworkReply *Worker::get(QString location)
{
    return start(Method::Get, location, QByteArray(), nullptr, &Worker::ReadyRead,
                 Qt::AutoConnection);
}

QNetworkReply *Worker::put(QString location, QByteArray data)
{
    return start(Method::Put, location, data, "put", &Worker::TimeRequestReady,
                 Qt::QueuedConnection);
}

QNetworkReply *Worker::post(QString location, QByteArray data)
{
    QNetworkReply *reply =
        start(Method::Post, location, data, "post", &Worker::ReadyRead, Qt::QueuedConnection);
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << reply->error();
    return reply;
}

QNetworkReply *Worker::mypost(QString location, QByteArray data)
{
    QNetworkReply *reply =
        start(Method::Post, location, data, "mypost", &Worker::ReadyRead, Qt::QueuedConnection);
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << reply->error();
    return reply;
}

QNetworkReply *Worker::urlcheck(QString location, QByteArray data)
{
    return start(Method::Post, location, data, "checkurl", &Worker::urlcheckReady,
                 Qt::AutoConnection);
}

QNetworkReply *Worker::accesscheck(QString location, QByteArray data)
{
    return start(Method::Post, location, data, "checkaccess", &Worker::accesscheckReady,
                 Qt::AutoConnection);
}

namespace {

// An HTTP error status (4xx, 5xx): the server answered, and its body is an answer too.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

} // namespace

// Whether a finished reply is an answer to report on the success route: not a transport
// failure (refused, dropped, timed out, TLS), nor an HTTP error without a body.
bool isAnswer(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    return error == QNetworkReply::NoError ||
           (isHttpStatusError(error) && reply->bytesAvailable() > 0);
}

// The finished reply that sent the current signal, or null when it is not an answer. It is
// released once the caller's signal has been handled.
QNetworkReply *Worker::replyToReport()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return nullptr;
    reply->deleteLater();
    // Judged before the failure route ran, since its receivers may read the body.
    const QVariant judged = reply->property("answer");
    return (judged.isValid() ? judged.toBool() : isAnswer(reply)) ? reply : nullptr;
}

void Worker::ReadyRead()
{
    if (QNetworkReply *reply = replyToReport())
        Q_EMIT isFinished(reply);
}

void Worker::urlcheckReady()
{
    if (QNetworkReply *reply = replyToReport())
        Q_EMIT checkFinished(reply);
}

void Worker::accesscheckReady()
{
    if (QNetworkReply *reply = replyToReport())
        Q_EMIT checkFinished(reply);
}

void Worker::TimeRequestReady()
{
    if (QNetworkReply *reply = replyToReport())
        Q_EMIT timeRequestFinished(reply);
}

void Worker::authenticationRequired(QNetworkReply *, QAuthenticator *) {}

void Worker::encrypted(QNetworkReply *) {}

void Worker::finished(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError)
        return;
    reply->setProperty("answer", isAnswer(reply));
    qDebug() << reply;
    const QString name = reply->property("name").toString();
    if (name == QLatin1String("checkurl"))
        Q_EMIT checkFailed(reply);
    else if (name == QLatin1String("checkaccess"))
        Q_EMIT checkFailed(reply);
    else if (name == QLatin1String("post"))
        Q_EMIT postFailed(reply);
}

void Worker::preSharedKeyAuthenticationRequired(QNetworkReply *, QSslPreSharedKeyAuthenticator *)
{
    qDebug("preSharedKeyAuthenticationRequired");
}

void Worker::proxyAuthenticationRequired(const QNetworkProxy &, QAuthenticator *)
{
    qDebug("proxyAuthenticationRequired");
}

void Worker::sslErrors(QNetworkReply *, const QList<QSslError> &)
{
    qDebug("sslErrors");
}
