#include "modaldialogs.h"
#include "testwindow.h"
#include "ui/mainwindow.h"
#include "virtualserialline.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QtTest>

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

// The window with the clock connected on a fresh virtual serial line.
struct ConnectedClock
{
    // The times the window receives stay in its journal there, not in the next test's window.
    ScratchDirectory dir;
    VirtualSerialLine line;
    MainWindow window;
    ModalDialogs dialogs;
    QListWidget *clockList = window.findChild<QListWidget *>("UhrlistWidget");
    QPushButton *connectButton = window.findChild<QPushButton *>("connectButton");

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
            QTest::qWait(40);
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

    void recordsThroughThePort_data();
    void recordsThroughThePort();
    void newLineGoesToTheBottomTopStaysMarked();
    void unfinishedRecordSurvivesClosingThePort();
    void noiseThroughThePort();
    void doubleClickMovesEntryToTheTop();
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
    auto *port = clock.window.findChild<QSerialPort *>();
    QVERIFY(port->isOpen());
    QCOMPARE(port->baudRate(QSerialPort::Input), 9600);
    QCOMPARE(port->baudRate(QSerialPort::Output), 9600);
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    QCOMPARE(port->openMode(), QIODevice::ReadWrite);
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
    const QString missing = QStringLiteral("/dev/zeitlotse-kein-port");
    QSerialPort reference(missing);
    QVERIFY(!reference.open(QIODevice::ReadWrite));

    MainWindow window;
    ModalDialogs dialogs;
    dialogs.then(choosePort(missing));
    auto *button = window.findChild<QPushButton *>("connectButton");
    button->click();
    QCOMPARE(dialogs.seen.size(), 2);
    QCOMPARE(dialogs.seen[1].title, QString("COM Fehler"));
    QCOMPARE(dialogs.seen[1].text, reference.errorString());
    QVERIFY(!dialogs.seen[1].text.isEmpty());
    QVERIFY(!button->isChecked());
    QCOMPARE(button->text(), QString("Uhr verbinden"));

    // The label no longer reads "Kein COM": the next click tries the same name again.
    button->click();
    QCOMPARE(dialogs.seen.size(), 3);
    QCOMPARE(dialogs.seen[2].title, QString("COM Fehler"));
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

void TestClockLink::recordsThroughThePort_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("record in three pieces") << QList<QByteArray>{"\x01\x02\x03" "12:3", "4:56.78", "\r\n"} << QStringList{"12:34:56.78"};
    QTest::newRow("CR LF record") << QList<QByteArray>{"AB 14:03:27.41\r\n"} << QStringList{"14:03:27.41"};
    QTest::newRow("lone CR record") << QList<QByteArray>{"A14:03:27.41\r"} << QStringList{"14:03:27.4"};
    QTest::newRow("CR LF split across reads") << QList<QByteArray>{"ABC14:03:27.41\r", "\nDEF14:03:28.00\r\n"} << QStringList{"BC14:03:27.4", "14:03:28.00"};
    QTest::newRow("two records in one write") << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:00:01.22\r\n"} << QStringList{"10:00:00.11", "10:00:01.22"};
    QByteArray ten;
    QStringList tenLines;
    for (int i = 0; i < 10; ++i) {
        const QString time = QStringLiteral("11:22:%1.5").arg(i, 2, 10, QLatin1Char('0'));
        ten += "ABC" + time.toLatin1() + "\r\n";
        tenLines << time;
    }
    QTest::newRow("ten records in one write") << QList<QByteArray>{ten} << tenLines;
    QTest::newRow("only CR LF") << QList<QByteArray>{"\r\n"} << QStringList{""};
}

void TestClockLink::recordsThroughThePort()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    ConnectedClock clock;
    QVERIFY(clock.connect());
    auto *startNumber = clock.window.findChild<QLineEdit *>("StartNrlineEdit");
    clock.clockList->setFocus();
    QVERIFY(!startNumber->hasFocus());

    QVERIFY(clock.send(pieces, lines.size()));
    QTest::qWait(50);
    QCOMPARE(entries(clock.clockList), lines);
    QCOMPARE(clock.clockList->currentRow(), 0);
    const QBrush mark = clock.clockList->item(0)->background();
    QCOMPARE(mark.color(), QColor(Qt::lightGray));
    QCOMPARE(mark.style(), Qt::SolidPattern);
    QVERIFY(startNumber->hasFocus());
}

void TestClockLink::newLineGoesToTheBottomTopStaysMarked()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    QVERIFY(clock.send({"ABC10:00:00.11\r\n"}, 1));
    QVERIFY(clock.send({"ABC10:00:01.22\r\n"}, 2));
    QCOMPARE(entries(clock.clockList), (QStringList{"10:00:00.11", "10:00:01.22"}));
    QCOMPARE(clock.clockList->currentRow(), 0);
    QCOMPARE(clock.clockList->item(0)->background().color(), QColor(Qt::lightGray));
    QCOMPARE(clock.clockList->item(1)->background().style(), Qt::NoBrush);
}

void TestClockLink::unfinishedRecordSurvivesClosingThePort()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    QVERIFY(clock.line.write("ABC10:0"));
    QTest::qWait(100);
    clock.connectButton->click();
    QVERIFY(!clock.connectButton->isChecked());
    clock.connectButton->click();
    QVERIFY(clock.connectButton->isChecked());
    QVERIFY(clock.send({"0:01.22\r\n"}, 1));
    QCOMPARE(entries(clock.clockList), QStringList{"10:00:01.22"});
}

void TestClockLink::noiseThroughThePort()
{
    ConnectedClock clock;
    QVERIFY(clock.connect());
    QRandomGenerator random(1234);
    QByteArray noise;
    int recordEnds = 0;
    int wellFormed = 0;
    while (noise.size() < 100000) {
        if (random.bounded(5) == 0) {
            noise += "ABC12:34:56.78\r\n";
            ++wellFormed;
        } else {
            for (int i = random.bounded(60); i > 0; --i) {
                const char byte = char(random.bounded(256));
                noise += byte == '\r' ? '\0' : byte;
            }
            noise += random.bounded(2) ? "\r\n" : "\r";
        }
        ++recordEnds;
    }
    QVERIFY(clock.line.write(noise));
    QVERIFY(waitUntil([&] { return clock.clockList->count() >= recordEnds; }, 20000));
    QTest::qWait(100);
    QCOMPARE(clock.clockList->count(), recordEnds);
    int kept = 0;
    for (const QString &line : entries(clock.clockList))
        kept += (line == "12:34:56.78" || line == "BC12:34:56.7") ? 1 : 0;
    QCOMPARE(kept, wellFormed);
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
    QCOMPARE(list->item(0)->background().style(), Qt::NoBrush);
    QCOMPARE(list->item(1)->background().color(), QColor(Qt::lightGray)); // the mark stays with its entry

    doubleClick(list, 1);
    QCOMPARE(entries(list), (QStringList{"10:00:01.00", "10:00:03.00", "10:00:02.00"}));
    QCOMPARE(list->item(0)->background().style(), Qt::NoBrush);
}

QTEST_MAIN(TestClockLink)
#include "tst_clocklink.moc"
