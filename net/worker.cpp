#include "net/worker.h"
#include "net/failurereason.h"
#include "net/replyanswer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

// A request body that can be read once only. When a kept-alive connection drops after the
// server has read a request but before it answered, the network layer sends the request
// again by itself, several times; for a time record or an early-start report that is a
// second record at the portal. A body that cannot be rewound makes that resend fail
// (ContentReSendError), so the record ends in the failure list instead, where the operator
// sees it.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(const QByteArray &data, QObject *parent) : QIODevice(parent), m_data(data)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_position + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return m_position >= m_data.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin<qint64>(maxSize, m_data.size() - m_position);
        if (count <= 0)
            return m_position >= m_data.size() ? -1 : 0;
        memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

// Where a reply's outcome goes, by its tag (the property "name"): the signal for an answer and,
// for the requests whose callers watch failures, the signal for a failure.
struct Route
{
    const char *tag;
    void (Worker::*success)(QNetworkReply *);
    void (Worker::*failure)(QNetworkReply *);
};

const Route routes[] = {
    {"", &Worker::isFinished, nullptr},
    {"put", &Worker::timeRequestFinished, nullptr},
    {"post", &Worker::isFinished, &Worker::postFailed},
    {"mypost", &Worker::isFinished, nullptr},
    {"checkurl", &Worker::checkFinished, &Worker::checkFailed},
    {"checkaccess", &Worker::checkFinished, &Worker::checkFailed},
};

const Route &routeOf(const QNetworkReply *reply)
{
    const QString tag = reply->property("name").toString();
    for (const Route &route : routes)
        if (tag == QLatin1String(route.tag))
            return route;
    return routes[0];
}

} // namespace

Worker::Worker(QObject *parent) : QObject(parent) {}

QNetworkAccessManager *Worker::manager()
{
    if (m_manager)
        return m_manager;
    m_manager = new BoundedAccessManager(this);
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

void Worker::prepare()
{
    manager();
    QSslConfiguration::defaultConfiguration();
}

int Worker::liveReplyCount() const
{
    if (!m_manager)
        return 0;
    return m_manager->findChildren<QNetworkReply *>(QString(), Qt::FindDirectChildrenOnly).size();
}

QNetworkReply *Worker::start(Method method, const QString &location, const QByteArray &data,
                             const char *tag, Qt::ConnectionType kind, Kind requestKind)
{
    QNetworkRequest request(QUrl(location, QUrl::TolerantMode));
    if (method != Method::Get)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
    request.setPriority(requestKind == Kind::Record ? QNetworkRequest::HighPriority
                                                    : QNetworkRequest::LowPriority);

    QIODevice *body = nullptr;
    if (method != Method::Get && requestKind == Kind::Record) {
        body = new OneShotBody(data, nullptr);
        request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }

    QNetworkReply *reply = nullptr;
    switch (method) {
    case Method::Get:
        reply = manager()->get(request);
        break;
    case Method::Put:
        reply = body ? manager()->put(request, body) : manager()->put(request, data);
        break;
    case Method::Post:
        reply = body ? manager()->post(request, body) : manager()->post(request, data);
        break;
    }
    if (body)
        body->setParent(reply);
    // The transfer timeout is the Worker's own rather than Qt's, as the record deadline is: Qt
    // ends a reply for either as if it had been cancelled, and the operator is to read that the
    // portal did not answer. Like Qt's, it runs from the start and again from every byte.
    const int transferTimeoutMs = m_timings.transferTimeoutMs;
    if (transferTimeoutMs > 0) {
        auto *silence = new QTimer(reply);
        silence->setSingleShot(true);
        connect(silence, &QTimer::timeout, reply,
                [reply, transferTimeoutMs] { abortForTimeout(reply, transferTimeoutMs); });
        const auto restart = [silence] { silence->start(); };
        connect(reply, &QNetworkReply::uploadProgress, silence, restart);
        connect(reply, &QNetworkReply::downloadProgress, silence, restart);
        connect(reply, &QNetworkReply::finished, silence, &QTimer::stop);
        silence->start(transferTimeoutMs);
    }
    if (requestKind == Kind::Record) {
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        const int deadlineMs = m_timings.recordDeadlineMs;
        connect(deadline, &QTimer::timeout, reply,
                [reply, deadlineMs] { abortForTimeout(reply, deadlineMs); });
        connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
        deadline->start(deadlineMs);
    }
    if (tag)
        reply->setProperty("name", QString::fromLatin1(tag));
    // Judged once, with its whole body, when it has finished: a body in pieces is never
    // mistaken for several replies, and an empty body is still an answer.
    connect(reply, &QNetworkReply::finished, this, &Worker::reportAnswer, kind);
    // The network layer starts a request from the event loop; a record starts now, so that it
    // is on its way while the window shows the change.
    if (requestKind == Kind::Record)
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    return reply;
}

QNetworkReply *Worker::get(QString location)
{
    return start(Method::Get, location, QByteArray(), nullptr, Qt::AutoConnection, Kind::Periodic);
}

QNetworkReply *Worker::put(QString location, QByteArray data)
{
    return start(Method::Put, location, data, "put", Qt::QueuedConnection, Kind::Record);
}

QNetworkReply *Worker::post(QString location, QByteArray data)
{
    QNetworkReply *reply =
        start(Method::Post, location, data, "post", Qt::QueuedConnection, Kind::Record);
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << reply->error();
    return reply;
}

QNetworkReply *Worker::mypost(QString location, QByteArray data)
{
    QNetworkReply *reply =
        start(Method::Post, location, data, "mypost", Qt::QueuedConnection, Kind::Record);
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << reply->error();
    return reply;
}

QNetworkReply *Worker::urlcheck(QString location, QByteArray data)
{
    return start(Method::Post, location, data, "checkurl", Qt::AutoConnection, Kind::Periodic);
}

QNetworkReply *Worker::accesscheck(QString location, QByteArray data)
{
    return start(Method::Post, location, data, "checkaccess", Qt::AutoConnection, Kind::Periodic);
}

QNetworkReply *Worker::poll(QString location, QByteArray data)
{
    return start(Method::Post, location, data, "mypost", Qt::QueuedConnection, Kind::Periodic);
}

// Reports the finished reply that sent the current signal on its route's success signal when it
// is an answer, and releases it once the signal has been handled.
void Worker::reportAnswer()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    // Judged before the failure route ran, since its receivers may read the body.
    const QVariant judged = reply->property("answer");
    const bool answer =
        judged.isValid() ? judged.toBool() : isAnswer(reply->error(), reply->bytesAvailable() > 0);
    if (answer)
        Q_EMIT(this->*routeOf(reply).success)(reply);
}

void Worker::ReadyRead()
{
    reportAnswer();
}

void Worker::urlcheckReady()
{
    reportAnswer();
}

void Worker::accesscheckReady()
{
    reportAnswer();
}

void Worker::TimeRequestReady()
{
    reportAnswer();
}

void Worker::authenticationRequired(QNetworkReply *, QAuthenticator *) {}

void Worker::encrypted(QNetworkReply *) {}

void Worker::finished(QNetworkReply *reply)
{
    if (reply->error() == QNetworkReply::NoError)
        return;
    reply->setProperty("answer", isAnswer(reply->error(), reply->bytesAvailable() > 0));
    qDebug() << reply;
    if (const auto failure = routeOf(reply).failure)
        Q_EMIT(this->*failure)(reply);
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
