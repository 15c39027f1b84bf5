// The operator's typing path in the real window: no box opens while the timekeeper types, the
// digits typed while a notice shows land in the start number field, the focus comes home after
// every dialog, menu action and double-click, and a question is not answered by keys typed
// before it showed.
#include "dispatch/timeledger.h"
#include "eventwindow.h"
#include "ui/accountwindow.h"
#include "ui/guardedquestion.h"
#include "virtualserialline.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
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
    void keysOfTheDay_data();
    void keysOfTheDay();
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

// Each of the day's keys, typed in the start number field with a number half typed: it does
// what its menu entry does, leaves the number as it was and the keyboard with the field.
void TestTypingPath::keysOfTheDay_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("opens"); // the dialog it opens (closed again by Cancel), if any
    QTest::newRow("F1 Hilfe") << int(Qt::Key_F1) << 0 << "actionHilfe"
                              << "HelpDialog";
    QTest::newRow("F2 Zeit eingeben") << int(Qt::Key_F2) << 0 << "actionZeit_eingeben"
                                      << "ZeitDialog";
    QTest::newRow("F3 letzte gesendete Zeit zurückholen")
        << int(Qt::Key_F3) << 0 << "actionLetzte_zurueckholen"
        << "";
    QTest::newRow("F4 Uhr verbinden") << int(Qt::Key_F4) << 0 << "actionUhr_verbinden"
                                      << "comDialog";
    QTest::newRow("F5 Sendepuffer senden") << int(Qt::Key_F5) << 0 << "actionSendepuffer_senden"
                                           << "";
    QTest::newRow("F8 WP abschließen") << int(Qt::Key_F8) << 0 << "actionWP_abschliessen"
                                       << "";
    QTest::newRow("Alt+C COM auswählen")
        << int(Qt::Key_C) << int(Qt::AltModifier) << "actionCOMselect"
        << "comDialog";
    QTest::newRow("Alt+V Veranstaltungsdaten")
        << int(Qt::Key_V) << int(Qt::AltModifier) << "actionVeranstaltung"
        << "veranstaltungsdialog";
}

void TestTypingPath::keysOfTheDay()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    QFETCH(QString, opens);

    VirtualSerialLine line;
    EventWindow ew;
    ew.window.show();
    QApplication::setActiveWindow(&ew.window);
    QVERIFY(QTest::qWaitForWindowActive(&ew.window));
    QVERIFY(ew.setEvent());
    ew.select(3, QStringLiteral("ZIEL"));
    // One time in the send buffer; two deleted with "0", the newer one on top of the sent list.
    ew.answerTimeRecords = [](const RecordedRequest &) {
        return ScriptedAnswer::of(ScriptedAnswer::Drop);
    };
    ew.addClockLine("10:01:04.00");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; }));
    ew.answerTimeRecords = nullptr; // the portal stores again
    for (const char *time : {"10:01:05.00", "10:01:06.00"}) {
        ew.addClockLine(time);
        ew.confirm("0");
    }
    QCOMPARE(EventWindow::texts(ew.sentList),
             (QStringList{"10:01:06.00   gelöscht", "10:01:05.00   gelöscht"}));
    QVERIFY(ew.clockList->count() == 0);

    // The port dialog chooses the line; every other dialog is closed by Cancel.
    if (action == "actionUhr_verbinden")
        ew.dialogs.then([&](QWidget *modal) {
            auto *combo = modal->findChild<QComboBox *>("ComcomboBox");
            combo->addItem(line.portName());
            combo->setCurrentIndex(combo->count() - 1);
            static_cast<QDialog *>(modal)->accept();
        });
    else
        ew.dialogs.then(ModalDialogs::reject());
    ew.startNumber->setFocus();
    QTest::keyClicks(ew.startNumber, "4");
    auto *menuEntry = ew.window.findChild<QAction *>(action);
    QVERIFY(menuEntry);
    QSignalSpy triggered(menuEntry, &QAction::triggered);
    // The key as the operator types it, its modifier pressed before and released after.
    QTest::keyClick(ew.startNumber, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.count(), 1);
    QVERIFY(waitUntil([&] { return !QApplication::activeModalWidget(); }));
    if (opens.isEmpty())
        QVERIFY(ew.dialogs.seen.isEmpty());
    else
        QCOMPARE(ew.dialogs.seen.value(0).className, opens);

    auto *connect = ew.window.findChild<QPushButton *>("connectButton");
    if (action == "actionLetzte_zurueckholen") {
        // The top entry's time, and only it, is back on top of the clock time list.
        QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"10:01:06.00"});
        QCOMPARE(EventWindow::texts(ew.sentList), QStringList{"10:01:05.00   gelöscht"});
    } else if (action == "actionUhr_verbinden") {
        QVERIFY(connect->isChecked());
        // Pressed again, it leaves the clock connected.
        QApplication::setActiveWindow(&ew.window);
        QVERIFY(QTest::qWaitForWindowActive(&ew.window));
        QTest::keyClick(ew.startNumber, Qt::Key(key));
        QCOMPARE(triggered.count(), 2);
        QVERIFY(connect->isChecked());
        QCOMPARE(ew.dialogs.seen.size(), 1);
    } else if (action == "actionSendepuffer_senden") {
        QVERIFY(waitUntil([&] { return ew.failList->count() == 0 && ew.sentList->count() == 3; }));
        QCOMPARE(ew.sentList->item(0)->text(), QString("10:01:04.00   ZIEL   Startnr. 8"));
    } else if (action == "actionWP_abschliessen") {
        auto *account = ew.window.findChild<AccountWindow *>();
        QVERIFY(account && account->isVisible());
        account->findChild<QPushButton *>("closeButton")->click();
    } else {
        QVERIFY(!connect->isChecked());
    }
    // The number stays as it was typed, and the next digit goes on it.
    QCOMPARE(ew.startNumber->text(), QString("4"));
    QVERIFY2(waitUntil([&] { return ew.window.focusWidget() == ew.startNumber; }),
             qPrintable(ew.window.focusWidget() ? ew.window.focusWidget()->objectName()
                                                : QStringLiteral("nothing")));
    QApplication::setActiveWindow(&ew.window);
    QVERIFY(QTest::qWaitForWindowActive(&ew.window));
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == ew.startNumber; }));
    QTest::keyClicks(QApplication::focusWidget(), "2");
    QCOMPARE(ew.startNumber->text(), QString("42"));
}

QTEST_MAIN(TestTypingPath)
#include "tst_typingpath.moc"
