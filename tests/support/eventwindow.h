#pragma once

#include "app/noticeboard.h"
#include "modaldialogs.h"
#include "testserver.h"
#include "testwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>

// The main window, logging to the file "log" of its own scratch directory, with an event set on a
// local HTTPS stand-in that plays both the portal (at /ev/api.php) and the timing service (at
// /api/...). By default the stand-in passes the address checks and stores every time; a test
// changes that with `answerTimeRecords`. The window runs with quickTimings().
class EventWindow
{
public:
    // Without `timingService` the window is left with no timing service address, as a fresh
    // program is. `workingDirectory` is prepared before the window is made.
    explicit EventWindow(
        TestServer::Scheme scheme = TestServer::Scheme::Https, bool timingService = true,
        ScratchDirectory::Setup workingDirectory = ScratchDirectory::Setup::Writable);
    ~EventWindow();

    ScratchDirectory dir;
    TestServer server;
    // Where requests to any host other than this machine end up: a proxy that records the
    // tunnel asked for ("CONNECT host:443") and refuses it, so no test reaches the internet.
    TestServer outside;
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
    // Every notice the window raised, oldest first, as the notice area showed it.
    QStringList notices;
    // The notice showing now; empty once acknowledged or ended by a stored time.
    QString currentNotice() const;

    // Loads a configuration that points the event at the stand-in.
    bool setEvent(const QString &apiKey = QStringLiteral("k+y"));
    // Loads a configuration file holding these keys.
    bool load(const QMap<QString, QString> &values);
    void select(int stage, const QString &timeType);
    // A clock line arrives, as the clock link hands it to the window's ledger.
    void addClockLine(const QString &clockLine);
    // Types the start number and presses Enter (or the send button).
    void confirm(const QString &number, bool byButton = false);
    // One time the usual way: the event set, the stage and time type chosen, the clock line added
    // and confirmed under `number`; true once `answered` holds (by default once no clock time is
    // left in the list).
    bool sendTime(int stage, const QString &timeType, const QString &clockLine,
                  const QString &number, const std::function<bool()> &answered = {});
    // A slow link: the stand-in answers every request only after `delayMs`, passing the address
    // check, storing every record and giving the stage poll nothing new.
    void answerEverythingAfter(int delayMs);

    std::function<ScriptedAnswer(const RecordedRequest &)> answerTimeRecords;
    // Answers every request to the timing service (/api/...) once set.
    std::function<ScriptedAnswer(const RecordedRequest &)> answerTimingService;

    // API keys this window was given; on destruction the test fails if the log shows any of
    // them, plainly or percent-encoded.
    QStringList secrets;

    // The requests of one kind seen so far, each as its form items.
    QList<RecordedRequest> timeRecords() const { return withAction("ZEIT_SPEICHERN"); }
    QList<RecordedRequest> earlyStartReports() const
    {
        return withAction("LEITSTELLE_MELDUNG_SPEICHERN");
    }
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    QList<RecordedRequest> withAction(const QByteArray &action) const;
    static QString item(const RecordedRequest &request, const QString &key);

    static QStringList texts(QListWidget *list);
};

// The value of a time record's answer: 201 with its message.
ScriptedAnswer stored(const QByteArray &msg = "Zeit gespeichert", int delayMs = 0);
