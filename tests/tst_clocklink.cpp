#include "app/logfile.h"
#include "app/noticeboard.h"
#include "clock/clocklink.h"
#include "clock/clockrecords.h"
#include "clocksimulator.h"
#include "dispatch/timeledger.h"
#include "eventwindow.h"
#include "modaldialogs.h"
#include "testwindow.h"
#include "ui/mainwindow.h"
#include "virtualserialline.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

void doubleClick(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Picks `port` in the port dialog (added to the ports the system lists), then closes it.
ModalDialogs::Action choosePort(const QString &port, bool cancel = false)
{
    return [=](QWidget *modal) {
        auto *combo = modal->findChild<QComboBox *>("ComcomboBox");
        combo->addItem(port);
        combo->setCurrentIndex(combo->count() - 1);
        auto *dialog = static_cast<QDialog *>(modal);
        cancel ? dialog->reject() : dialog->accept();
    };
}

QStringList entries(QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

bool isRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Every notice a window raises, oldest first, and the one it shows now.
struct NoticeRecorder
{
    explicit NoticeRecorder(MainWindow &window) : board(window.findChild<NoticeBoard *>())
    {
        QObject::connect(board, &NoticeBoard::changed, [this](bool raised) {
            if (raised)
                raisedNotices << board->current().text;
        });
    }
    QString current() const { return board->current().text; }
    bool currentIsAlert() const { return board->current().kind == NoticeBoard::Kind::Alert; }

    NoticeBoard *board;
    QStringList raisedNotices;
};

// The window with the clock connected on a fresh virtual serial line.
struct ConnectedClock
{
    explicit ConnectedClock(VirtualSerialLine::Name name = VirtualSerialLine::Name::OfTheTerminal)
        : line(name)
    {
        window.setTimings(quickTimings());
        qInstallMessageHandler(logMessageHandler);
    }
    ~ConnectedClock() { qInstallMessageHandler(nullptr); }

    // For the file "log", and for the journal: the times the window receives stay there, not
    // in the next test's window.
    ScratchDirectory dir;
    VirtualSerialLine line;
    MainWindow window;
    ModalDialogs dialogs;
    NoticeRecorder notices{window};
    QListWidget *clockList = window.findChild<QListWidget *>("UhrlistWidget");
    QPushButton *connectButton = window.findChild<QPushButton *>("connectButton");
    QLabel *portLabel = window.findChild<QLabel *>("Comlabel");
    QListWidget *statusList = window.findChild<QListWidget *>("statuslistWidget");

    bool connect()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        dialogs.then(choosePort(line.portName()));
        connectButton->click();
        // The port dialog took the activation with it.
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window) && connectButton->isChecked();
    }
    // Writes the pieces as separate reads and waits until `count` entries are listed.
    bool send(const QList<QByteArray> &pieces, int count)
    {
        for (const QByteArray &piece : pieces) {
            if (!line.write(piece))
                return false;
            QTest::qWait(10);
        }
        return waitUntil([&] { return clockList->count() >= count; }, 5000);
    }
};

} // namespace

class TestClockLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void firstClickChoosesThenOpensThePort();
    void cancelledChoiceStillTakesThePort();
    void portThatCannotBeOpenedShowsComFehler();
    void clickOnConnectedButtonClosesThePort();
    void choosingAnotherPortWhileConnectedChangesOnlyTheLabel();
    void beendenClosesThePort();

    void newLineGoesToTheBottomTopStaysMarked();
    void doubleClickMovesEntryToTheTop();
    void megabyteWithoutRecordEnd();

    void lostPortIsShown();
    void lostPortComesBackByItself();
    void restartOpensThePortAgain_data();
    void restartOpensThePortAgain();
    void portMissingAtRestartOpensWhenItComes();
    void wrongChecksumIsMarkedAndNotSent();
    void simulatedClockSpoilsRecordsOnCommand();
};

void TestClockLink::init()
{
    VirtualSerialLine probe;
    if (!probe.isOpen())
        QSKIP("no pseudo-terminals on this machine");
}

void TestClockLink::firstClickChoosesThenOpensThePort()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    QCOMPARE(clock.dialogs.seen.size(), 1);
    QCOMPARE(clock.dialogs.seen[0].className, QString("comDialog"));
    QCOMPARE(clock.dialogs.seen[0].title, QString("COM Auswahl"));
    QCOMPARE(clock.window.findChild<QLabel *>("Comlabel")->text(), clock.line.portName());
    QCOMPARE(clock.connectButton->text(), QString("verbunden"));
    QVERIFY(clock.window.findChild<QSerialPort *>()->isOpen());
}

void TestClockLink::cancelledChoiceStillTakesThePort()
{
    ConnectedClock clock;
    clock.dialogs.then(choosePort(clock.line.portName(), true));
    clock.connectButton->click();
    QCOMPARE(clock.window.findChild<QLabel *>("Comlabel")->text(), clock.line.portName());
    QVERIFY(clock.connectButton->isChecked());
}

void TestClockLink::portThatCannotBeOpenedShowsComFehler()
{
    ScratchDirectory dir; // the window's journal is its own
    const QString missing = QStringLiteral("/dev/zeitlotse-kein-port");
    QSerialPort reference(missing);
    QVERIFY(!reference.open(QIODevice::ReadWrite));

    MainWindow window;
    ModalDialogs dialogs;
    NoticeRecorder notices(window);
    dialogs.then(choosePort(missing));
    auto *button = window.findChild<QPushButton *>("connectButton");
    button->click();
    // Said in the notice area, not in a box: only the port dialog opened.
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen[0].className, QString("comDialog"));
    QCOMPARE(notices.raisedNotices, QStringList{"COM Fehler: Schnittstelle nicht gefunden"});
    QCOMPARE(notices.current(), QString("COM Fehler: Schnittstelle nicht gefunden"));
    QVERIFY(notices.currentIsAlert());
    QVERIFY(!button->isChecked());
    QCOMPARE(button->text(), QString("Uhr verbinden"));

    // The port stays chosen: the next click tries the same name again, without the port dialog,
    // and says so again.
    notices.board->acknowledge();
    button->click();
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(notices.raisedNotices.size(), 2);
    QCOMPARE(notices.current(), QString("COM Fehler: Schnittstelle nicht gefunden"));
    QVERIFY(!button->isChecked());
}

void TestClockLink::clickOnConnectedButtonClosesThePort()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    clock.connectButton->click();
    QVERIFY(!clock.connectButton->isChecked());
    QCOMPARE(clock.connectButton->text(), QString("Uhr verbinden"));
    QVERIFY(!clock.window.findChild<QSerialPort *>()->isOpen());

    clock.connectButton->click(); // no dialog this time
    QCOMPARE(clock.dialogs.seen.size(), 1);
    QVERIFY(clock.connectButton->isChecked());
    QVERIFY(clock.window.findChild<QSerialPort *>()->isOpen());
}

void TestClockLink::choosingAnotherPortWhileConnectedChangesOnlyTheLabel()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    VirtualSerialLine other;
    clock.dialogs.then(choosePort(other.portName()));
    clock.window.findChild<QAction *>("actionCOMselect")->trigger();
    QCOMPARE(clock.window.findChild<QLabel *>("Comlabel")->text(), other.portName());
    QVERIFY(clock.connectButton->isChecked());
    QVERIFY(clock.line.portName().endsWith(clock.window.findChild<QSerialPort *>()->portName()));
    QVERIFY(clock.send({"ABC10:00:00.11\r\n"}, 1)); // still reading the old port
}

void TestClockLink::beendenClosesThePort()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    auto *port = clock.window.findChild<QSerialPort *>();
    clock.window.findChild<QAction *>("actionexit")->trigger();
    QVERIFY(!port->isOpen());
    QVERIFY(!clock.window.isVisible());
}

void TestClockLink::newLineGoesToTheBottomTopStaysMarked()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    auto *startNumber = clock.window.findChild<QLineEdit *>("StartNrlineEdit");
    clock.clockList->setFocus();
    QVERIFY(!startNumber->hasFocus());
    QVERIFY(clock.send({"ABC10:00:00.11\r\n"}, 1));
    QCOMPARE(clock.clockList->currentRow(), 0);
    const QBrush mark = clock.clockList->item(0)->background();
    QCOMPARE(mark.color(), QColor(Qt::lightGray));
    QCOMPARE(mark.style(), Qt::SolidPattern);
    QVERIFY(startNumber->hasFocus());

    clock.clockList->setFocus();
    QVERIFY(clock.send({"ABC10:00:01.22\r\n"}, 2));
    QCOMPARE(entries(clock.clockList), (QStringList{"10:00:00.11", "10:00:01.22"}));
    QCOMPARE(clock.clockList->currentRow(), 0);
    QCOMPARE(clock.clockList->item(0)->background().color(), QColor(Qt::lightGray));
    QCOMPARE(clock.clockList->item(1)->background().style(), Qt::NoBrush);
    QVERIFY(startNumber->hasFocus());
}

void TestClockLink::doubleClickMovesEntryToTheTop()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    QVERIFY(clock.send({"ABC10:00:01.00\r\nABC10:00:02.00\r\nABC10:00:03.00\r\n"}, 3));
    QListWidget *list = clock.clockList;

    doubleClick(list, 2);
    QCOMPARE(entries(list), (QStringList{"10:00:03.00", "10:00:01.00", "10:00:02.00"}));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->item(0)->background().color(), QColor(Qt::lightGray)); // the mark of the top
    QCOMPARE(list->item(1)->background().style(), Qt::NoBrush);

    doubleClick(list, 1);
    QCOMPARE(entries(list), (QStringList{"10:00:01.00", "10:00:03.00", "10:00:02.00"}));
    QCOMPARE(list->item(0)->background().color(), QColor(Qt::lightGray));
    QCOMPARE(list->item(1)->background().style(), Qt::NoBrush);
}

// A line that never ends its record keeps only its newest bytes, says how many it dropped,
// and the window goes on answering while the flood comes in.
void TestClockLink::megabyteWithoutRecordEnd()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
    sinceTick.start();
    tick.start(20);

    const int megabyte = 1 << 20;
    QVERIFY(clock.line.write(QByteArray(megabyte, 'x')));
    QVERIFY(clock.send({"\r\n"}, 1));
    clock.clockList->repaint();
    QTest::qWait(50);
    tick.stop();

    QCOMPARE(clock.clockList->count(), 1);
    QCOMPARE(clock.clockList->item(0)->text(), QString(MaxRecordBytes - 3, 'x'));
    const QString log = clock.dir.logText();
    QCOMPARE(log.count("verworfen"), 1);
    QVERIFY2(log.contains(QString::number(megabyte - MaxRecordBytes) + " Bytes verworfen"),
             qPrintable(log));
    QVERIFY2(longestGapMs < 1000, qPrintable(QString::number(longestGapMs)));
}

// The adapter goes away while connected: every sign of it is there, once.
void TestClockLink::lostPortIsShown()
{
    ConnectedClock clock(VirtualSerialLine::Name::Lasting);
    QVERIFY(clock.connect());
    QVERIFY(!isRed(clock.portLabel));
    clock.line.unplug();

    QVERIFY(waitUntil([&] { return !clock.notices.raisedNotices.isEmpty(); }, 5000));
    QVERIFY(!clock.connectButton->isChecked());
    QCOMPARE(clock.connectButton->text(), QString("Uhr verbinden"));
    QVERIFY(!clock.window.findChild<QSerialPort *>()->isOpen());
    QVERIFY(isRed(clock.portLabel));
    QCOMPARE(clock.portLabel->text(), clock.line.portName());
    const QString said = clock.notices.current();
    QCOMPARE(said, "Verbindung zur Uhr an " + clock.line.portName() +
                       " verloren: Lesefehler an der Schnittstelle (Kabel oder Adapter "
                       "getrennt?)");
    QVERIFY(clock.notices.currentIsAlert());
    QCOMPARE(clock.dialogs.seen.size(), 1); // the port dialog; no box
    // What happened, and above it what the link does about it.
    const QString reopening = clock.line.portName() + " wird wieder geöffnet …";
    QCOMPARE(entries(clock.statusList), (QStringList{reopening, said}));
    QCOMPARE(clock.portLabel->toolTip(),
             clock.line.portName() +
                 " wird wieder geöffnet, sobald die Schnittstelle da ist …\n(Lesefehler an der "
                 "Schnittstelle (Kabel oder Adapter getrennt?))");
    QCOMPARE(clock.dir.logText().count(" Warning: " + said + "\n"), 1);

    QTest::qWait(quickTicks(5));                              // past a few ticks
    QCOMPARE(clock.notices.raisedNotices, QStringList{said}); // said once
    QCOMPARE(clock.dialogs.seen.size(), 1);
    QVERIFY(!clock.connectButton->isChecked());
}

// The adapter is plugged in again under its name: the link comes back by itself. The start of
// a record that was on its way when the line went is listed on its own, marked, not joined
// with the first record after.
void TestClockLink::lostPortComesBackByItself()
{
    ConnectedClock clock(VirtualSerialLine::Name::Lasting);
    QVERIFY(clock.connect());
    QVERIFY(clock.line.write("ABC10:0"));
    QTest::qWait(100);
    clock.line.unplug();
    QVERIFY(waitUntil([&] { return clock.notices.raisedNotices.size() == 1; }, 5000));
    QVERIFY(clock.notices.current().startsWith("Verbindung zur Uhr an "));
    QTest::qWait(quickTicks(5)); // ticks with nothing to find

    // The window gives the link its retry interval with its other timings.
    QCOMPARE(clock.window.findChild<ClockLink *>()->retryInterval(), quickTimings().portRetryMs);
    QVERIFY(clock.line.plugIn());
    QVERIFY(waitUntil([&] { return clock.connectButton->isChecked(); }, 5000));
    QCOMPARE(clock.connectButton->text(), QString("verbunden"));
    QVERIFY(!isRed(clock.portLabel));
    const QString back = "Uhr an " + clock.line.portName() + " wieder verbunden";
    QCOMPARE(clock.statusList->count(), 3);
    QCOMPARE(clock.statusList->item(0)->text(), back);
    QCOMPARE(clock.statusList->item(1)->text(), clock.line.portName() + " wird wieder geöffnet …");
    QCOMPARE(clock.portLabel->toolTip(), "Uhr an " + clock.line.portName() + " verbunden");
    QCOMPARE(clock.dir.logText().count(" Info: " + back + "\n"), 1);
    QCOMPARE(clock.dialogs.seen.size(), 1);          // the port dialog; no box
    QCOMPARE(clock.notices.raisedNotices.size(), 1); // coming back is no alert

    QVERIFY(clock.send({"DEF10:00:01.22\r\n"}, 2));
    QCOMPARE(entries(clock.clockList), (QStringList{"10:0", "10:00:01.22"}));
    QCOMPARE(clock.clockList->item(0)->toolTip(), QString("Prüfsumme falsch\n10:0"));
    QCOMPARE(clock.clockList->item(1)->toolTip(), QString("10:00:01.22")); // the record, no mark
}

void TestClockLink::restartOpensThePortAgain_data()
{
    QTest::addColumn<QString>("end"); // how the first window ended
    QTest::addColumn<bool>("reopened");
    QTest::newRow("killed with the port open") << "killed" << true;
    QTest::newRow("Beenden with the port open") << "Beenden" << true;
    QTest::newRow("disconnected by the operator first") << "disconnected" << false;
}

// A window that ends with its port open (a crash, a kill, or Beenden) leaves it to the next start
// in the folder: the new window opens it by itself, and a record written then is listed without
// a click; what the timekeeper typed meanwhile stays where it was, and no box opens. Only the
// operator's own disconnect keeps it closed: then the port is shown, ready for the button.
void TestClockLink::restartOpensThePortAgain()
{
    QFETCH(QString, end);
    QFETCH(bool, reopened);
    ScratchDirectory dir;
    VirtualSerialLine line;
    qInstallMessageHandler(logMessageHandler);
    const auto quiet = qScopeGuard([] { qInstallMessageHandler(nullptr); });
    ModalDialogs dialogs;
    {
        auto first = std::make_unique<MainWindow>();
        first->setTimings(quickTimings());
        QVERIFY(connectClockPort(*first, line.portName()));
        QVERIFY(first->findChild<QPushButton *>("connectButton")->isChecked());
        QVERIFY(line.write("ABC10:00:00.11\r\n"));
        auto *firstList = first->findChild<QListWidget *>("UhrlistWidget");
        QVERIFY(waitUntil([&] { return firstList->count() == 1; }, 5000));
        if (end == "Beenden") {
            // Yes to quitting with the time not yet sent: it stays in the journal.
            dialogs.then(
                [](QWidget *modal) { static_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
            first->show();
            first->findChild<QAction *>("actionexit")->trigger();
            QVERIFY(!first->isVisible());
            QCOMPARE(dialogs.seen.size(), 1);
        } else if (end == "disconnected")
            first->findChild<QPushButton *>("connectButton")->click();
        // Destroyed as it is: a kill leaves the port without the link's close.
    }
    line.endExclusiveUse();
    const int dialogsBefore = dialogs.seen.size();

    MainWindow window;
    window.setTimings(quickTimings());
    auto *startNumber = window.findChild<QLineEdit *>("StartNrlineEdit");
    auto *clockList = window.findChild<QListWidget *>("UhrlistWidget");
    auto *statusList = window.findChild<QListWidget *>("statuslistWidget");
    auto *button = window.findChild<QPushButton *>("connectButton");
    auto *label = window.findChild<QLabel *>("Comlabel");
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    startNumber->setFocus();
    QTest::keyClicks(startNumber, "12");
    // The port is shown from the start, whether or not it opens.
    QCOMPARE(label->text(), line.portName());

    const QString opening = line.portName() + " wird wieder geöffnet …";
    // Named as the serial port names it ("pts/3" for "/dev/pts/3").
    const QString back =
        "Uhr an " + window.findChild<ClockLink *>()->portName() + " wieder verbunden";
    if (!reopened) {
        QTest::qWait(quickTicks(3));
        QVERIFY(!button->isChecked());
        QCOMPARE(button->text(), QString("Uhr verbinden"));
        QVERIFY(!window.findChild<QSerialPort *>()->isOpen());
        QVERIFY(!entries(statusList).contains(opening));
        return;
    }
    QVERIFY(waitUntil([&] { return button->isChecked(); }, 5000));
    QCOMPARE(button->text(), QString("verbunden"));
    QVERIFY(!isRed(label));
    QCOMPARE(entries(statusList).mid(0, 2), (QStringList{back, opening}));
    QCOMPARE(dir.logText().count(" Info: " + opening + "\n"), 1);
    QVERIFY(line.write("ABC10:00:01.22\r\n"));
    QVERIFY(waitUntil([&] { return clockList->count() == 2; }, 5000));
    QCOMPARE(entries(clockList), (QStringList{"10:00:00.11", "10:00:01.22"}));
    QCOMPARE(dialogs.seen.size(), dialogsBefore);
    QCOMPARE(startNumber->text(), QString("12"));
    QCOMPARE(QApplication::focusWidget(), startNumber);
}

// The adapter is not there when the program starts again (plugged in later, or back under its
// name after sleep): the window says it waits for it, and it opens as soon as it is there.
void TestClockLink::portMissingAtRestartOpensWhenItComes()
{
    ScratchDirectory dir;
    VirtualSerialLine line(VirtualSerialLine::Name::Lasting);
    qInstallMessageHandler(logMessageHandler);
    const auto quiet = qScopeGuard([] { qInstallMessageHandler(nullptr); });
    ModalDialogs dialogs;
    {
        MainWindow first;
        QVERIFY(connectClockPort(first, line.portName()));
        QVERIFY(first.findChild<QPushButton *>("connectButton")->isChecked());
    }
    line.unplug();

    MainWindow window;
    window.setTimings(quickTimings());
    NoticeRecorder notices(window);
    auto *statusList = window.findChild<QListWidget *>("statuslistWidget");
    auto *button = window.findChild<QPushButton *>("connectButton");
    auto *label = window.findChild<QLabel *>("Comlabel");
    auto *clockList = window.findChild<QListWidget *>("UhrlistWidget");
    const QString opening = line.portName() + " wird wieder geöffnet …";
    QVERIFY(waitUntil([&] { return statusList->count() == 2; }, 5000));
    QCOMPARE(statusList->item(1)->text(), opening);
    QVERIFY2(statusList->item(0)->text().startsWith(line.portName() + " ist noch nicht da ("),
             qPrintable(statusList->item(0)->text()));
    QCOMPARE(notices.raisedNotices, QStringList{statusList->item(0)->text()});
    QVERIFY(!notices.currentIsAlert());
    QVERIFY(isRed(label));
    QVERIFY2(label->toolTip().startsWith(line.portName() +
                                         " wird wieder geöffnet, sobald die Schnittstelle da ist"),
             qPrintable(label->toolTip()));
    QTest::qWait(quickTicks(3)); // tries that find nothing
    QCOMPARE(statusList->count(), 2);

    QVERIFY(line.plugIn());
    QVERIFY(waitUntil([&] { return button->isChecked(); }, 5000));
    QCOMPARE(statusList->item(0)->text(), "Uhr an " + line.portName() + " wieder verbunden");
    QVERIFY(!isRed(label));
    QVERIFY(line.write("ABC10:00:02.33\r\n"));
    QVERIFY(waitUntil([&] { return clockList->count() == 1; }, 5000));
    QCOMPARE(clockList->item(0)->text(), QString("10:00:02.33"));
    QVERIFY(dialogs.seen.isEmpty());
}

// A record whose checksum does not match is listed, marked and logged, but only a start
// number "0" takes it; the time from the printer strip goes in by hand.
void TestClockLink::wrongChecksumIsMarkedAndNotSent()
{
    VirtualSerialLine line;
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    ew.dialogs.then(choosePort(line.portName()));
    ew.window.findChild<QPushButton *>("connectButton")->click();
    QVERIFY(ew.window.findChild<QPushButton *>("connectButton")->isChecked());

    QVERIFY(line.write("ABC14:03:28.41\t02FE\r\n")); // printed as 14:03:27.41
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }, 5000));
    QListWidgetItem *item = ew.clockList->item(0);
    QCOMPARE(item->text(), QString("14:03:28.41"));
    QVERIFY(clockTimeAt(ew.window, 0).checksumWrong);
    QCOMPARE(item->foreground().color(), QColor(Qt::red));
    QCOMPARE(item->toolTip(), QString("Prüfsumme falsch\n14:03:28.41"));
    QVERIFY2(ew.dir.logText().contains("Prüfsumme falsch im Datensatz 41 42 43 31 34 3a 30 33 3a "
                                       "32 38 2e 34 31 09 30 32 46 45 0d 0a\n"),
             qPrintable(ew.dir.logText()));

    // Moved by double-click, it stays marked.
    ew.addClockLine("14:03:29.00");
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    doubleClick(ew.clockList, 1);
    doubleClick(ew.clockList, 1);
    QCOMPARE(EventWindow::texts(ew.clockList), (QStringList{"14:03:28.41", "14:03:29.00"}));
    QVERIFY(clockTimeAt(ew.window, 0).checksumWrong);
    QCOMPARE(ew.clockList->item(0)->toolTip(), QString("Prüfsumme falsch\n14:03:28.41"));
    QVERIFY(!clockTimeAt(ew.window, 1).checksumWrong);
    QCOMPARE(ew.clockList->item(1)->toolTip(), QString("14:03:29.00")); // no mark

    ew.confirm("17");
    // Refused in the notice area, not in a box; the number stays as typed.
    QCOMPARE(ew.dialogs.seen.size(), 1); // the port dialog
    QCOMPARE(ew.notices.size(), 1);
    QCOMPARE(
        ew.currentNotice(),
        QString("Prüfsumme falsch in der Zeile \"14:03:28.41\": Zeit bitte von Hand eingeben"));
    QVERIFY(ew.window.findChild<NoticeBoard *>()->current().kind == NoticeBoard::Kind::Alert);
    QCOMPARE(ew.startNumber->text(), QString("17"));
    QCOMPARE(ew.clockList->count(), 2);
    QVERIFY(ew.timeRecords().isEmpty());

    ew.confirm("0");
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:29.00"});
    QCOMPARE(ew.sentList->item(0)->text(), QString("14:03:28.41   gelöscht"));
    QVERIFY(ew.startNumber->text().isEmpty());

    ew.dialogs.then([](QWidget *modal) {
        modal->findChild<QTimeEdit *>("timeEdit")->setTime(QTime(14, 3, 27, 410));
        static_cast<QDialog *>(modal)->accept();
    });
    ew.window.findChild<QPushButton *>("pushButton")->click();
    QCOMPARE(ew.dialogs.seen.size(), 2);
    QCOMPARE(ew.dialogs.seen[1].className, QString("ZeitDialog"));
    ew.confirm("17");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    QCOMPARE(ew.timeRecords().size(), 1);
    QCOMPARE(EventWindow::item(ew.timeRecords()[0], "ZEIT"), QString("50607.4"));
    QCOMPARE(EventWindow::item(ew.timeRecords()[0], "STARTNUMMER"), QString("17"));
}

// The clock simulator of the demonstration: records with their checksum, and on command one
// with a wrong digit (marked) or one lost on the line (never listed).
void TestClockLink::simulatedClockSpoilsRecordsOnCommand()
{
    ScratchDirectory dir; // the window's journal is its own
    ClockSimulator simulator;
    QVERIFY(simulator.open());
    simulator.setChecksums(true);
    MainWindow window;
    ModalDialogs dialogs;
    dialogs.then(choosePort(simulator.lineName()));
    window.findChild<QPushButton *>("connectButton")->click();
    auto *list = window.findChild<QListWidget *>("UhrlistWidget");

    simulator.take(QTime(10, 4, 55, 50));
    simulator.take(QTime(10, 5, 1, 0), ClockSimulator::Fault::WrongDigit);
    simulator.take(QTime(10, 5, 2, 0), ClockSimulator::Fault::Lost);
    simulator.take(QTime(10, 5, 3, 0));
    QVERIFY(waitUntil([&] { return list->count() == 3; }));
    QTest::qWait(100);
    QCOMPARE(entries(list), (QStringList{"10:04:55.05", "10:05:02.00", "10:05:03.00"})); // 01 -> 02
    const QList<bool> marked{false, true, false};
    for (int row = 0; row < 3; ++row)
        QCOMPARE(clockTimeAt(window, row).checksumWrong, marked[row]);
    QCOMPARE(simulator.recordsSent(), 3);
    QCOMPARE(simulator.recordsLost(), 1);
}

QTEST_MAIN(TestClockLink)
#include "tst_clocklink.moc"
