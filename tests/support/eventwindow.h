#pragma once

#include "modaldialogs.h"
#include "testserver.h"
#include "testwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// The main window, logging to the file "log" of its own scratch directory, with an event set on a local HTTPS stand-in that plays both the portal
// (at /ev/api.php) and the timing service (at /api/...). By default the stand-in passes the
// address checks and stores every time; a test changes that with `answerTimeRecords`.
class EventWindow
{
public:
    explicit EventWindow(TestServer::Scheme scheme = TestServer::Scheme::Https);
    ~EventWindow();

    ScratchDirectory dir;
    TestServer server;
    MainWindow window;
    ModalDialogs dialogs;

    QLineEdit *startNumber;
    QListWidget *clockList;
    QListWidget *sentList;
    QListWidget *failList;
    QListWidget *statusList;
    QListWidget *drivingTimes;
    QComboBox *stages;
    QComboBox *timeTypes;
    QCheckBox *earlyStartReport;
    QPushButton *stageWatch;
    QLabel *portalLabel;

    // Loads a configuration that points the event at the stand-in.
    bool setEvent(const QString &apiKey = QStringLiteral("k+y"));
    void select(int stage, const QString &timeType);
    // Types the start number and presses Enter (or the send button).
    void confirm(const QString &number, bool byButton = false);

    std::function<ScriptedAnswer(const RecordedRequest &)> answerTimeRecords;

    // The requests of one kind seen so far, each as its form items.
    QList<RecordedRequest> timeRecords() const { return withAction("ZEIT_SPEICHERN"); }
    QList<RecordedRequest> earlyStartReports() const { return withAction("LEITSTELLE_MELDUNG_SPEICHERN"); }
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    QList<RecordedRequest> withAction(const QByteArray &action) const;
    static QString item(const RecordedRequest &request, const QString &key);

    static QStringList texts(QListWidget *list);
};

// The value of a time record's answer: 201 with its message.
ScriptedAnswer stored(const QByteArray &msg = "Zeit gespeichert", int delayMs = 0);
