/*
 * Drives the real main window against two local servers: one answers for the portal and the timing
 * service, the other is the proxy that catches connections to other hosts. A test loads an event,
 * chooses stage and time type, adds a clock line and confirms it, the order sendTime follows; the
 * query methods then filter what `server` recorded. Proxy factory and message handler are
 * process-wide, set by the constructor and reset by the destructor, so only one window should live
 * at a time.
 */
#include "eventwindow.h"

#include "app/logfile.h"
#include "dispatch/timeledger.h"

#include <QNetworkProxyFactory>
#include <QSettings>
#include <QtTest>

namespace {

class OutsideThroughTrap : public QNetworkProxyFactory
{
public:
    explicit OutsideThroughTrap(quint16 port) : m_port(port) {}
    // The host is compared as text: another spelling of this machine, such as ::1, goes to the
    // trap too.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        if (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_port)};
    }

private:
    quint16 m_port;
};

} // namespace

// The HTTP status stays 200 and the 201 stands in the JSON: stored("x") sends
// {"status":201,"msg":"x"}. `msg` goes in as it is, so a quote in it must come already escaped.
ScriptedAnswer stored(const QByteArray &msg, int delayMs)
{
    return ScriptedAnswer::reply(200, R"({"status":201,"msg":")" + msg + R"("})", delayMs);
}

// Members are built in the order the header declares them, so the window exists when findChild
// looks into it. The widgets belong to the window; a name the form lacks gives a null pointer.
EventWindow::EventWindow(TestServer::Scheme scheme, bool timingService,
                         ScratchDirectory::Setup workingDirectory)
    : dir(workingDirectory), server(scheme), outside(TestServer::Scheme::Http),
      startNumber(window.findChild<QLineEdit *>("StartNrlineEdit")),
      clockList(window.findChild<QListWidget *>("UhrlistWidget")),
      sentList(window.findChild<QListWidget *>("SendlistWidget")),
      failList(window.findChild<QListWidget *>("failListWidget")),
      statusList(window.findChild<QListWidget *>("statuslistWidget")),
      drivingTimes(window.findChild<QListWidget *>("returnListWidget")),
      stages(window.findChild<QComboBox *>("WPcomboBox")),
      timeTypes(window.findChild<QComboBox *>("ZeitartcomboBox")),
      earlyStartReport(window.findChild<QCheckBox *>("msg_checkBox")),
      stageWatch(window.findChild<QPushButton *>("WPStateButton")),
      portalLabel(window.findChild<QLabel *>("portallabel"))
{
    window.setTimings(quickTimings());
    QObject::connect(window.findChild<NoticeBoard *>(), &NoticeBoard::changed, [this](bool raised) {
        if (raised)
            notices << window.findChild<NoticeBoard *>()->current().text;
    });
    TestServer::trustTestCertificate();
    server.start();
    // The two answer functions are looked up at each request, so a test may set them after
    // construction. /api/check has to come before the /api/ prefix, which would answer it with {}.
    server.setResponder([this](const RecordedRequest &request) {
        if (request.path.startsWith("/api/") && answerTimingService)
            return answerTimingService(request);
        if (request.path == "/api/check")
            return ScriptedAnswer::reply(200); // the access check passes
        if (request.path.startsWith("/api/"))
            return ScriptedAnswer::reply(200, "{}");
        if (!request.body.contains("ACTION="))
            return ScriptedAnswer::reply(200); // the address check passes
        if (request.body.contains("ACTION=ZEIT_SPEICHERN") && answerTimeRecords)
            return answerTimeRecords(request);
        return stored();
    });
    outside.start();
    outside.setDefaultAnswer(ScriptedAnswer::reply(403));
    // The port is known only once `outside` listens. Qt owns the factory and deletes it when the
    // destructor sets null.
    QNetworkProxyFactory::setApplicationProxyFactory(new OutsideThroughTrap(outside.serverPort()));
    if (timingService)
        window.setTimingServiceBase(server.baseUrl());
    qInstallMessageHandler(logMessageHandler);
}

EventWindow::~EventWindow()
{
    qInstallMessageHandler(nullptr);
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    const QString log = dir.logText();
    for (const QString &secret : qAsConst(secrets)) {
        // A key such as k+y is percent-encoded as k%2By, so both spellings are searched. After an
        // earlier failure the leak is not reported, which leaves the first cause to stand alone.
        const bool leaked = log.contains(secret) ||
                            log.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret)));
        if (leaked && !QTest::currentTestFailed())
            QTest::qFail(qPrintable(QStringLiteral("the log shows the API key ") + secret),
                         __FILE__, __LINE__);
    }
}

bool EventWindow::setEvent(const QString &apiKey)
{
    secrets << apiKey;
    return load(
        {{"OnlinePortal", server.baseUrl() + "/"}, {"VerzeichnisName", "ev"}, {"ApiKey", apiKey}});
}

bool EventWindow::load(const QMap<QString, QString> &values)
{
    // A new name each time (event1.konf, event2.konf): writing into an earlier file would leave
    // its other keys in the new configuration.
    static int files = 0;
    const QString file = dir.path() + QStringLiteral("/event%1.konf").arg(++files);
    {
        // The block ends the QSettings object, whose destructor writes the file out before the
        // window reads it.
        QSettings settings(file, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    // True says only that Qt found and called loadSettings by name, not that the window accepted
    // the file.
    return QMetaObject::invokeMethod(&window, "loadSettings", Q_ARG(QString, file));
}

void EventWindow::addClockLine(const QString &clockLine)
{
    window.findChild<TimeLedger *>(QStringLiteral("timeLedger"))->receiveClockLine(clockLine);
}

void EventWindow::select(int stage, const QString &timeType)
{
    stages->setCurrentIndex(stage);
    timeTypes->setCurrentText(timeType);
}

void EventWindow::confirm(const QString &number, bool byButton)
{
    startNumber->setText(number);
    if (byButton)
        window.findChild<QPushButton *>("sendButton")->click();
    else
        QTest::keyClick(startNumber, Qt::Key_Return);
}

// The default condition wants the whole clock list empty, so a time left over from an earlier step
// keeps it false; pass `answered` in that case.
bool EventWindow::sendTime(int stage, const QString &timeType, const QString &clockLine,
                           const QString &number, const std::function<bool()> &answered)
{
    if (!setEvent())
        return false;
    select(stage, timeType);
    addClockLine(clockLine);
    confirm(number);
    if (answered)
        return waitUntil(answered);
    return waitUntil([this] { return clockList->count() == 0; });
}

void EventWindow::answerEverythingAfter(int delayMs)
{
    // Replaces the constructor's responder, so answerTimeRecords and answerTimingService are no
    // longer asked. `delayMs` is copied because the function outlives this call.
    server.setResponder([delayMs](const RecordedRequest &request) {
        ScriptedAnswer answer =
            request.body.contains("ACTION=") ? stored() : ScriptedAnswer::reply(200);
        if (request.path == "/api/state")
            answer = ScriptedAnswer::reply(200, "{}");
        answer.delayMs = delayMs;
        return answer;
    });
}

QList<RecordedRequest> EventWindow::requestsTo(const QByteArray &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server.requests)
        if (request.path == path)
            found << request;
    return found;
}

QList<RecordedRequest> EventWindow::withAction(const QByteArray &action) const
{
    QList<RecordedRequest> found;
    // The closing & makes the match whole: ZEIT does not find ZEIT_SPEICHERN. An ACTION at the
    // very end of the body is not found either.
    for (const RecordedRequest &request : server.requests)
        if (request.body.contains("ACTION=" + action + "&"))
            found << request;
    return found;
}

QString EventWindow::item(const RecordedRequest &request, const QString &key)
{
    for (const auto &pair : request.formItems())
        if (pair.first == key)
            return pair.second;
    return QStringLiteral("<missing>");
}

QStringList EventWindow::texts(QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

QString EventWindow::currentNotice() const
{
    return window.findChild<NoticeBoard *>()->current().text;
}
