// The operator's typing path in the real window: no box opens while the timekeeper types, the
// digits typed while a notice shows land in the start number field, the focus comes home after
// every dialog, menu action and double-click, and a question is not answered by keys typed
// before it showed.
#include "dispatch/timeledger.h"
#include "eventwindow.h"
#include "ui/guardedquestion.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

QString record(int status, const QByteArray &body)
{
    return QString::number(status) + QLatin1Char(' ') + QString::fromUtf8(body);
}

} // namespace

class TestTypingPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noBoxWhileTyping_data();
    void noBoxWhileTyping();
    void focusComesHome_data();
    void focusComesHome();
    void keysBeforeAQuestionDoNotAnswerIt_data();
    void keysBeforeAQuestionDoNotAnswerIt();
    void numberThatDidNotGoIsTypedOver_data();
    void numberThatDidNotGoIsTypedOver();
};

void TestTypingPath::noBoxWhileTyping_data()
{
    // What the operator does, and the start of the notice it must raise.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("notice");
    QTest::newRow("Enter without a number") << "no number"
                                            << "keine Startnummer vergeben";
    QTest::newRow("the same number still on its way") << "in flight"
                                                      << "Startnummer 12 wird noch gesendet";
    QTest::newRow("a damaged clock line") << "damaged"
                                          << "Prüfsumme falsch";
    QTest::newRow("the portal stores nothing")
        << record(200, R"({"status":400,"msg":"Startnummer unbekannt"})")
        << "Startnummer 12 nicht gespeichert: Startnummer unbekannt";
    QTest::newRow("server error with a page")
        << record(500, "Wartung")
        << "Startnummer 12 im Sendepuffer: Portal meldet Fehler 500: Wartung";
    QTest::newRow("a port that cannot be opened") << "port"
                                                  << "COM Fehler: ";
    QTest::newRow("a refused configuration") << "konf"
                                             << "Die Konfiguration wurde nicht geladen";
}

void TestTypingPath::noBoxWhileTyping()
{
    QFETCH(QString, situation);
    QFETCH(QString, notice);

    EventWindow ew;
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    QVERIFY(ew.setEvent());
    ew.select(3, QStringLiteral("ZIEL"));
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet().contains("lightgreen"); }));
    if (situation.front().isDigit()) {
        const int status = situation.section(' ', 0, 0).toInt();
        const QByteArray body = situation.section(' ', 1).toUtf8();
        ew.answerTimeRecords = [=](const RecordedRequest &) {
            return ScriptedAnswer::reply(status, body);
        };
    } else if (situation == "in flight") {
        ew.answerTimeRecords = [](const RecordedRequest &) { return stored("ok", 3000); };
    }

    if (situation == "port") {
        QVERIFY(connectClockPort(ew.window, "/dev/zeitlotse-no-such-port"));
    } else if (situation == "konf") {
        QVERIFY(ew.load({{"OnlinePortal", "https://example.org/"}, {"VerzeichnisName", "a/b"}}));
    } else if (situation == "damaged") {
        ew.window.findChild<TimeLedger *>()->receiveClockLine("10:01:04.00", true);
        ew.confirm("12");
    } else {
        ew.addClockLine("10:01:04.00");
        ew.addClockLine("10:01:30.00");
        ew.confirm(situation == "no number" ? QString() : QStringLiteral("12"));
        if (situation == "in flight")
            ew.confirm("12");
    }
    QVERIFY2(waitUntil([&] { return ew.currentNotice().contains(notice); }),
             qPrintable(ew.currentNotice()));
    // The operator goes on typing the next car's number: it lands in the field.
    ew.startNumber->clear();
    ew.startNumber->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "45");
    QCOMPARE(ew.startNumber->text(), QString("45"));
    QVERIFY(ew.dialogs.seen.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // Esc acknowledges it and leaves the field as it is.
    QTest::keyClick(ew.startNumber, Qt::Key_Escape);
    QCOMPARE(ew.currentNotice(), QString());
    QCOMPARE(ew.startNumber->text(), QString("45"));
}

void TestTypingPath::focusComesHome_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action :
         {"actionCOMselect", "actionVeranstaltung", "actionKonfiguration_laden",
          "actionKonfiguration_speichern", "actionSendepuffer_senden", "actionZeiten_exportieren",
          "actionUeber_Zeitlotse", "actionHilfe", "pushButton", "clock list", "sent list",
          "failure list"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

void TestTypingPath::focusComesHome()
{
    QFETCH(QString, action);

    EventWindow ew;
    ew.window.show();
    QApplication::setActiveWindow(&ew.window);
    QVERIFY(QTest::qWaitForWindowActive(&ew.window));
    QVERIFY(ew.setEvent());
    ew.select(3, QStringLiteral("ZIEL"));
    // One time stored, one in the failure list, one left on the clock list.
    ew.addClockLine("10:01:04.00");
    ew.confirm("7");
    QVERIFY(waitUntil([&] { return ew.sentList->count() == 1 && ew.clockList->count() == 0; }));
    ew.answerTimeRecords = [](const RecordedRequest &) {
        return ScriptedAnswer::of(ScriptedAnswer::Drop);
    };
    ew.addClockLine("10:01:05.00");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; }));
    ew.addClockLine("10:01:06.00");
    ew.addClockLine("10:01:07.00");

    // Every dialog the action opens is closed by Cancel, and questions by No.
    for (int i = 0; i < 3; ++i)
        ew.dialogs.then(ModalDialogs::reject());
    // The operator had clicked into another list before.
    ew.stages->setFocus();
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == ew.stages; }));

    const auto doubleClick = [](QListWidget *list, int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };
    if (action == "clock list")
        doubleClick(ew.clockList, 1);
    else if (action == "sent list")
        doubleClick(ew.sentList, ew.sentList->count() - 1);
    else if (action == "failure list")
        doubleClick(ew.failList, 0);
    else if (action == "pushButton")
        ew.window.findChild<QPushButton *>(action)->click();
    else
        ew.window.findChild<QAction *>(action)->trigger();
    QVERIFY(waitUntil([&] { return !QApplication::activeModalWidget(); }));
    // The window's own focus: the one its keys go to once it is active again.
    QVERIFY2(waitUntil([&] { return ew.window.focusWidget() == ew.startNumber; }),
             qPrintable(ew.window.focusWidget() ? ew.window.focusWidget()->objectName()
                                                : QStringLiteral("nothing")));
}

void TestTypingPath::keysBeforeAQuestionDoNotAnswerIt_data()
{
    // When Return comes after the question showed; whether it answered it (with the default,
    // No) or the question was still open afterwards.
    QTest::addColumn<int>("keyAfterMs");
    QTest::addColumn<bool>("answeredByTheKey");
    QTest::newRow("typed as it shows") << 0 << false;
    QTest::newRow("typed just after") << QuestionKeyGuardMs / 3 << false;
    QTest::newRow("typed after a look") << QuestionKeyGuardMs + 300 << true;
}

void TestTypingPath::keysBeforeAQuestionDoNotAnswerIt()
{
    QFETCH(int, keyAfterMs);
    QFETCH(bool, answeredByTheKey);

    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    bool stillOpenAfterTheKey = false;
    QTimer lookout;
    lookout.setInterval(5);
    QObject::connect(&lookout, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        lookout.stop();
        QTimer::singleShot(keyAfterMs, box, [&, box] {
            QTest::keyClick(box, Qt::Key_Return);
            QTimer::singleShot(200, box, [&, box] {
                // Still open: the key did not answer it; Yes tells the two ends apart.
                stillOpenAfterTheKey = box->isVisible();
                if (box->isVisible())
                    box->done(QMessageBox::Yes);
            });
        });
    });
    lookout.start();
    const bool yes = askGuardedQuestion(&parent, "Frage", "Wirklich?");
    QCOMPARE(stillOpenAfterTheKey, !answeredByTheKey);
    QCOMPARE(yes, !answeredByTheKey);
}

void TestTypingPath::numberThatDidNotGoIsTypedOver_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("Enter before the clock's record") << "no time";
    QTest::newRow("No to the held time's question") << "held, no";
}

// A number that did not go stays in the field, selected: the next car's digits replace it, so
// that "1" then "1" is car 1, not 11.
void TestTypingPath::numberThatDidNotGoIsTypedOver()
{
    QFETCH(QString, situation);
    EventWindow ew;
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    QVERIFY(ew.setEvent());
    ew.select(3, QStringLiteral("ZIEL"));
    if (situation == "held, no") {
        ew.answerTimeRecords = [](const RecordedRequest &) {
            return ScriptedAnswer::reply(200, R"({"status":400,"msg":"Zeit bereits vorhanden"})");
        };
        ew.addClockLine("10:01:04.00");
        ew.confirm("12");
        QVERIFY(waitUntil([&] { return clockTimeAt(ew.window, 0).held; }));
        ew.dialogs.then(ModalDialogs::reject());
    }
    ew.startNumber->clear();
    ew.startNumber->setFocus();
    QTest::keyClicks(ew.startNumber, "45");
    QTest::keyClick(ew.startNumber, Qt::Key_Return);
    QVERIFY(waitUntil([&] { return !QApplication::activeModalWidget(); }));
    QCOMPARE(ew.dialogs.seen.size(), situation == "held, no" ? 1 : 0);
    QCOMPARE(ew.startNumber->text(), QString("45"));
    QCOMPARE(ew.startNumber->selectedText(), QString("45"));
    QVERIFY(waitUntil([&] { return ew.window.focusWidget() == ew.startNumber; }));
    QTest::keyClicks(ew.startNumber, "4");
    QCOMPARE(ew.startNumber->text(), QString("4"));
}

QTEST_MAIN(TestTypingPath)
#include "tst_typingpath.moc"
