#pragma once

#include "app/timings.h"
#include "net/boundedaccessmanager.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>

#include <QAuthenticator>
#include <QNetworkProxy>

#include <QSslPreSharedKeyAuthenticator>

// The one HTTP client: issues every request, tags its reply with the property "name" and
// reports the outcome by signal once the reply has finished. Receivers read the reply but
// never delete it; the Worker releases it after every handler has run.
class Worker : public QObject
{
    Q_OBJECT
public:
    explicit Worker(QObject *parent = nullptr);
    ~Worker() override = default;

    // The transfer timeout and the record deadline of the requests started from now on.
    void setTimings(const Timings &timings) { m_timings = timings; }
    const Timings &timings() const { return m_timings; }

    // Replies issued and not yet released.
    int liveReplyCount() const;

    // Builds the network layer now: the access manager, which loads the network plugins, and
    // the TLS library with its settings. Without it the first request builds them, and the
    // first record waits for them; the window calls it once it is shown.
    void prepare();

Q_SIGNALS:
    void isFinished(QNetworkReply *reply);
    void checkFinished(QNetworkReply *reply);
    void checkFailed(QNetworkReply *reply);
    void postFailed(QNetworkReply *reply);
    void timeRequestFinished(QNetworkReply *reply);

public Q_SLOTS:
    // Each returns the reply it started, so that a caller can recognise its own record when
    // the reply is reported.
    QNetworkReply *get(QString location);
    virtual QNetworkReply *put(QString location, QByteArray data);
    virtual QNetworkReply *post(QString location, QByteArray data);
    virtual QNetworkReply *mypost(QString location, QByteArray data);
    virtual QNetworkReply *urlcheck(QString location, QByteArray data);
    virtual QNetworkReply *accesscheck(QString location, QByteArray data);
    // The stage state poll: like mypost, but periodic, so it yields to the records.
    virtual QNetworkReply *poll(QString location, QByteArray data);

    // Report the finished reply that calls them on its route's success signal, if it is an
    // answer; all four go through the one route table.
    void ReadyRead();
    void urlcheckReady();
    void accesscheckReady();
    void TimeRequestReady();

private Q_SLOTS:
    void authenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void encrypted(QNetworkReply *reply);
    void finished(QNetworkReply *reply);
    void preSharedKeyAuthenticationRequired(QNetworkReply *reply,
                                            QSslPreSharedKeyAuthenticator *authenticator);
    void proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    enum class Method { Get, Put, Post };
    // Records (times and reports) go first, once, and have a deadline; periodic requests
    // (checks and polls) may wait and may be repeated by the network layer.
    enum class Kind { Record, Periodic };
    QNetworkReply *start(Method method, const QString &location, const QByteArray &data,
                         const char *tag, Qt::ConnectionType kind, Kind requestKind);
    void reportAnswer();
    QNetworkAccessManager *manager();

    // Made by prepare() or the first request: building it loads the network plugins, which the
    // window's first frame does not need.
    BoundedAccessManager *m_manager = nullptr;
    Timings m_timings;
};
