#include "eventwindow.h"

#include "app/logfile.h"

#include <QSettings>
#include <QtTest>

ScriptedAnswer stored(const QByteArray &msg, int delayMs)
{
    return ScriptedAnswer::reply(200, R"({"status":201,"msg":")" + msg + R"("})", delayMs);
}

EventWindow::EventWindow(TestServer::Scheme scheme)
    : server(scheme), startNumber(window.findChild<QLineEdit *>("StartNrlineEdit")),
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
    TestServer::trustTestCertificate();
    server.start();
    server.setResponder([this](const RecordedRequest &request) {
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
    window.setTimingServiceBase(server.baseUrl());
    qInstallMessageHandler(logMessageHandler);
}

EventWindow::~EventWindow()
{
    qInstallMessageHandler(nullptr);
}

bool EventWindow::setEvent(const QString &apiKey)
{
    const QString file = dir.path() + QStringLiteral("/event.konf");
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("OnlinePortal", server.baseUrl() + "/");
        settings.setValue("VerzeichnisName", "ev");
        settings.setValue("ApiKey", apiKey);
    }
    return QMetaObject::invokeMethod(&window, "loadSettings", Q_ARG(QString, file));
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
