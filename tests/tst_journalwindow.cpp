// The journal through the real window: what a window leaves open comes back in the next one,
// and a journal that cannot be written does not stop the sending.
#include "dispatch/listmarks.h"
#include "eventwindow.h"
#include "virtualserialline.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

class TestJournalWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void restartRestoresWhatWasOpen();
    void unwritableJournalIsShownOnceAndSendingGoesOn_data();
    void unwritableJournalIsShownOnceAndSendingGoesOn();
};

namespace {

// Connects the window to a fresh virtual serial line, as the port dialog would.
bool connectClock(EventWindow &ew, VirtualSerialLine &line)
{
    ew.window.findChild<QLabel *>("Comlabel")->setText(line.portName());
    return invokeSlot(ew.window, "openSerialPort");
}

bool clockSends(EventWindow &ew, VirtualSerialLine &line, const QByteArray &clockLine)
{
    const int before = ew.clockList->count();
    // The clock's record: three characters before the time of day.
    return line.write("ABC" + clockLine + "\r\n") &&
           waitUntil([&] { return ew.clockList->count() > before; }, 5000);
}

} // namespace

void TestJournalWindow::init()
{
    VirtualSerialLine probe;
    if (!probe.isOpen())
        QSKIP("no pseudo-terminals on this machine");
}

void TestJournalWindow::restartRestoresWhatWasOpen()
{
    EventWindow ew;
    VirtualSerialLine line;
    ew.answerTimeRecords = [](const RecordedRequest &request) {
        const QString car = EventWindow::item(request, "STARTNUMMER");
        if (car == "2")
            return ScriptedAnswer::of(ScriptedAnswer::Drop);
        if (car == "3")
            return stored("Zeit gespeichert", 60000); // still in flight at the end
        if (car == "4")
            return ScriptedAnswer::reply(200, R"({"status":400,"msg":"Startnummer unbekannt"})");
        if (car == "5") // a notice: nothing stored, the time is free to be sent again
            return stored("Meldung: Zeit liegt vor dem Start");
        return stored();
    };
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    QVERIFY(connectClock(ew, line));
    for (int car = 1; car <= 5; ++car)
        QVERIFY(clockSends(ew, line, QByteArray("14:0") + QByteArray::number(car) + ":00.0"));
    for (int car = 1; car <= 5; ++car)
        ew.confirm(QString::number(car));
    QVERIFY(waitUntil([&] {
        return ew.failList->count() == 1 && ew.timeRecords().size() >= 5 &&
               ew.clockList->count() == 3 && isHeld(ew.clockList->item(1)) &&
               !isInFlight(ew.clockList->item(2));
    }));
    // Open now: car 3 in flight, car 4 held, the fifth clock time free again after the
    // portal's notice, car 2 failed.
    QCOMPARE(EventWindow::texts(ew.clockList),
             (QStringList{"14:03:00.0", "14:04:00.0", "14:05:00.0"}));

    // The next start in the same place, while the first window never got its answer.
    // The first window's dialog helper answers the boxes of both.
    const int boxesBefore = ew.dialogs.seen.size();
    MainWindow again;
    const auto boxes = [&] { return ew.dialogs.seen.mid(boxesBefore); };
    auto *clockList = again.findChild<QListWidget *>("UhrlistWidget");
    auto *failList = again.findChild<QListWidget *>("failListWidget");
    auto *statusList = again.findChild<QListWidget *>("statuslistWidget");
    QCOMPARE(EventWindow::texts(clockList), (QStringList{"14:04:00.0", "14:05:00.0"}));
    QVERIFY(isHeld(clockList->item(0)));
    QVERIFY(!isHeld(clockList->item(1)));
    QCOMPARE(EventWindow::texts(failList),
             (QStringList{"3|ZIEL|3|14:03:00.0", "3|ZIEL|2|14:02:00.0"}));
    const QString restored = "4 Zeiten aus dem Journal wiederhergestellt, davon 2 im Sendepuffer";
    QCOMPARE(statusList->item(0)->text(), restored);
    QVERIFY(waitUntil([&] { return boxes().size() == 1; }));
    QCOMPARE(boxes()[0].text, restored);

    // Closing with open times asks; "No" keeps the window.
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::No); });
    again.findChild<QAction *>("actionexit")->trigger();
    QCOMPARE(boxes().size(), 2);
    QCOMPARE(boxes()[1].text, QString("Es sind noch 4 Zeiten nicht bestätigt. Trotzdem beenden?"));
    QVERIFY(again.isVisible());
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
    again.findChild<QAction *>("actionexit")->trigger();
    QVERIFY(!again.isVisible());

    // The API key never reaches the journal.
    for (const QString &path : QDir(ew.dir.path()).entryList({"*.journal"}, QDir::Files)) {
        QFile file(QDir(ew.dir.path()).filePath(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(!content.contains("k+y") && !content.contains("k%2By"), qPrintable(path));
    }
}

void TestJournalWindow::unwritableJournalIsShownOnceAndSendingGoesOn_data()
{
    QTest::addColumn<QString>("journalLink");
    // A journal that leads into a directory that does not exist: neither read nor written,
    // whoever runs the test.
    QTest::newRow("journal leads nowhere") << "missing/zeitlotse.journal";
}

void TestJournalWindow::unwritableJournalIsShownOnceAndSendingGoesOn()
{
    QFETCH(QString, journalLink);
    ScratchDirectory dir;
    QVERIFY(QFile::link(journalLink, "zeitlotse.journal"));
    MainWindow window;
    ModalDialogs dialogs;
    VirtualSerialLine line;
    auto *clockList = window.findChild<QListWidget *>("UhrlistWidget");
    auto *statusList = window.findChild<QListWidget *>("statuslistWidget");
    window.findChild<QLabel *>("Comlabel")->setText(line.portName());
    QVERIFY(invokeSlot(window, "openSerialPort"));
    for (const QByteArray clockLine : {"14:01:00.0\r\n", "14:02:00.0\r\n"})
        QVERIFY(line.write(clockLine));
    // The clock times are listed all the same, and the operator is told once.
    QVERIFY(waitUntil([&] { return clockList->count() == 2; }));
    QTest::qWait(1200); // a tick of the disk flush
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen[0].title, QString("Journal"));
    QVERIFY2(dialogs.seen[0].text.contains("kann nicht geschrieben werden"),
             qPrintable(dialogs.seen[0].text));
    int redLines = 0;
    for (int row = 0; row < statusList->count(); ++row)
        redLines += statusList->item(row)->foreground().color() == Qt::red;
    QCOMPARE(redLines, 1);
}

QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
