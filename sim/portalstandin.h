#pragma once

#include "testserver.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <optional>

// The event's portal and the timing service in one local HTTPS server, speaking what the
// program speaks: form POSTs to "/<event>/api.php" (address check, time records, early start
// reports) and the timing service's "/api/store", "/api/check" and "/api/state". It can be
// told to fail the way a mobile link at a stage does.
class PortalStandIn : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Normal,
        Offline,   // every connection dropped without an answer
        Slow,      // answers after four seconds
        Error,     // answers 500
        Drop,      // the answer breaks off in the middle, before anything is stored
        Untrusted, // new connections meet a certificate nobody trusts
        Silent,    // requests are taken and never answered
    };

    struct StoredTime
    {
        QString stage;
        QString type;
        QString startNumber;
        QString time;
    };

    PortalStandIn(const QString &eventDirectory, const QString &apiKey, QObject *parent = nullptr);

    bool start(quint16 port = 0);
    QString portalBase() const { return m_server.baseUrl() + QLatin1Char('/'); }
    QString timingServiceBase() const { return m_server.baseUrl(); }
    QString eventDirectory() const { return m_eventDirectory; }
    QString apiKey() const { return m_apiKey; }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    static std::optional<Mode> modeNamed(const QString &name);
    static QString nameOf(Mode mode);
    // "10:offline,25:normal": modes to take that many seconds from now.
    bool followSchedule(const QString &schedule);

    const QList<StoredTime> &storedTimes() const { return m_stored; }
    int requestsSeen() const { return m_server.requests.size(); }

Q_SIGNALS:
    void timeStored(const PortalStandIn::StoredTime &time);
    // Every request as it arrived, before it is answered (in any mode).
    void requestReceived(const QByteArray &method, const QByteArray &path, const QByteArray &body);
    void modeChanged(PortalStandIn::Mode mode);

private:
    ScriptedAnswer answer(const RecordedRequest &request);
    ScriptedAnswer answerPortal(const QMap<QString, QString> &items);
    ScriptedAnswer answerStore(const RecordedRequest &request, const QMap<QString, QString> &items);
    ScriptedAnswer answerState(const QMap<QString, QString> &items, bool hasCursor);
    QJsonObject addChange(QJsonObject change);

    TestServer m_server;
    QString m_eventDirectory;
    QString m_apiKey;
    Mode m_mode = Mode::Normal;
    QList<StoredTime> m_stored;
    QMap<QPair<QString, QString>, double> m_starts; // (stage, start number) -> seconds
    QList<QJsonObject> m_changes;
    QList<QTimer *> m_schedule;
};
