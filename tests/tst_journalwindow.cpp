// The journal through the real window: what a window leaves open comes back in the next one,
// and a journal that cannot be written does not stop the sending.
#include "app/noticeboard.h"
#include "dispatch/sendrules.h"
#include "eventwindow.h"
#include "fileshapes.h"
#include "virtualserialline.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "dispatch/timeledger.h"
#include "journal/journalevent.h"
#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"

Q_DECLARE_METATYPE(ScratchDirectory::Setup)

class TestJournalWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void restartRestoresWhatWasOpen();
    void unwritableJournalIsShownOnceAndSendingGoesOn_data();
    void unwritableJournalIsShownOnceAndSendingGoesOn();
    void exportWritesTheDaysRecords();
    void journalOfAnotherShapeDoesNotStopTheStart_data();
    void journalOfAnotherShapeDoesNotStopTheStart();
    void fullDiskLosesNothing();
    void fullDiskAtTheStartKeepsTheOpenTimes();
    void quittingOnAFullDiskLosesNothing();
    void fullDiskGivesUpTheReserve();
    void exportOnAFullDiskSaysWhy();
    void earlierDayComesBackHeld();
};

namespace {

// Connects the window to a fresh virtual serial line, as the port dialog would.
bool connectClock(EventWindow &ew, VirtualSerialLine &line)
{
    return connectClockPort(ew.window, line.portName());
}

bool clockSends(EventWindow &ew, VirtualSerialLine &line, const QByteArray &clockLine)
{
    const int before = ew.clockList->count();
    // The clock's record: three characters before the time of day.
    return line.write("ABC" + clockLine + "\r\n") &&
           waitUntil([&] { return ew.clockList->count() > before; }, 5000);
}

// Fills the disk of the working directory to the last byte; the file that fills it is open in
// `filler`.
bool fillDisk(QFile &filler)
{
    filler.setFileName("filler");
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("x", 1) == 1) {
    }
    return true;
}

int redLines(const QListWidget *statusList)
{
    int red = 0;
    for (int row = 0; row < statusList->count(); ++row)
        red += statusList->item(row)->foreground().color() == Qt::red;
    return red;
}

// How many of the notices hold `part`.
int noticesWith(const QStringList &notices, const QString &part)
{
    int found = 0;
    for (const QString &notice : notices)
        found += notice.contains(part);
    return found;
}

// A journal in the working directory that holds one open clock time, taken `at`.
bool writeJournalWithOpenTime(const QDateTime &at)
{
    QFile journal(journalFileName());
    return journal.open(QIODevice::WriteOnly) &&
           journal.write(journalHeader(at) +
                         journalLine(JournalEvent::clockLineReceived(1, "14:03:27.41", at))) > 0;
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
    ew.window.setTimings(quickTickOnly()); // car 3's record is still out at the end
    VirtualSerialLine line;
    ew.answerTimeRecords = [](const RecordedRequest &request) {
        const QString car = EventWindow::item(request, "STARTNUMMER");
        if (car == "2")
            return ScriptedAnswer::of(ScriptedAnswer::Drop);
        if (car == "3")
            return stored("Zeit gespeichert", 60000); // still in flight at the end
        if (car == "4")
            return ScriptedAnswer::reply(200, R"({"status":400,"msg":"Startnummer unbekannt"})");
        if (car == "5") // a notice: nothing stored, the time is held under its number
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
               ew.clockList->count() == 3 && clockTimeAt(ew.window, 1).held &&
               clockTimeAt(ew.window, 2).held;
    }));
    // Open now: car 3 in flight, car 4 held after the portal's refusal, car 5 held after its
    // notice, car 2 failed; every answer said in the notice area, none in a box.
    QCOMPARE(EventWindow::texts(ew.clockList),
             (QStringList{"14:03:00.0", "14:04:00.0", "14:05:00.0"}));
    QVERIFY(clockTimeAt(ew.window, 0).inFlight());
    QVERIFY(ew.dialogs.seen.isEmpty());
    QVERIFY2(ew.notices.contains("Startnummer 4 nicht gespeichert: Startnummer unbekannt"),
             qPrintable(ew.notices.join('\n')));
    QVERIFY2(ew.notices.contains("Startnummer 5 nicht gespeichert: Meldung: Zeit liegt vor dem "
                                 "Start"),
             qPrintable(ew.notices.join('\n')));

    // The next start in the same place, while the first window never got its answer.
    // The first window's dialog helper answers the boxes of both.
    MainWindow again;
    // The restore message is a notice, not a box: it is there the moment the window is.
    const NoticeBoard::Notice restoredNotice = again.findChild<NoticeBoard *>()->current();
    QVERIFY(ew.dialogs.seen.isEmpty());
    auto *clockList = again.findChild<QListWidget *>("UhrlistWidget");
    auto *failList = again.findChild<QListWidget *>("failListWidget");
    auto *statusList = again.findChild<QListWidget *>("statuslistWidget");
    QCOMPARE(EventWindow::texts(clockList), (QStringList{"14:04:00.0", "14:05:00.0"}));
    QVERIFY(clockTimeAt(again, 0).held);
    QVERIFY(clockTimeAt(again, 1).held);
    QCOMPARE(EventWindow::texts(failList), (QStringList{"14:03:00.0   WP 3   ZIEL   Startnr. 3",
                                                        "14:02:00.0   WP 3   ZIEL   Startnr. 2"}));
    const QString restored = "4 Zeiten aus dem Journal wiederhergestellt, davon 2 im Sendepuffer";
    QCOMPARE(statusList->item(0)->text(), restored);
    QCOMPARE(restoredNotice.text, restored);
    QVERIFY(restoredNotice.kind == NoticeBoard::Kind::Information);

    // Closing with open times asks; "No" keeps the window.
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::No); });
    again.findChild<QAction *>("actionexit")->trigger();
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.dialogs.seen[0].title, QString("Beenden"));
    QCOMPARE(ew.dialogs.seen[0].text,
             QString("Es sind noch 4 Zeiten nicht bestätigt. Trotzdem beenden?"));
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
    QTest::addColumn<ScratchDirectory::Setup>("workingDirectory");
    QTest::newRow("journal cannot be created") << ScratchDirectory::Setup::JournalCannotBeCreated;
    // Neither the journal nor the log can be written there.
    QTest::newRow("read-only working directory") << ScratchDirectory::Setup::ReadOnly;
}

void TestJournalWindow::unwritableJournalIsShownOnceAndSendingGoesOn()
{
    QFETCH(ScratchDirectory::Setup, workingDirectory);
    EventWindow ew(TestServer::Scheme::Https, true, workingDirectory);
    const QString problem = ew.dir.setupProblem();
    if (!problem.isEmpty() && workingDirectory == ScratchDirectory::Setup::ReadOnly)
        QSKIP(qPrintable("no read-only working directory on this machine: " + problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The window says so as it starts: an alert notice and a red status line.
    const NoticeBoard::Notice atStart = ew.window.findChild<NoticeBoard *>()->current();
    QVERIFY2(atStart.text.contains("kann nicht geschrieben werden"), qPrintable(atStart.text));
    QVERIFY2(atStart.text.contains("Die Zeiten werden weiter gesendet"), qPrintable(atStart.text));
    QVERIFY(atStart.kind == NoticeBoard::Kind::Alert);
    QCOMPARE(redLines(ew.statusList), 1);
    QVERIFY(ew.statusList->item(0)->text().contains("kann nicht geschrieben werden"));
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    VirtualSerialLine line;
    QVERIFY(connectClock(ew, line));
    const QStringList clockLines{"14:01:00.0", "14:02:00.0"};
    for (const QString &clockLine : clockLines)
        QVERIFY(clockSends(ew, line, clockLine.toLatin1()));

    // The clock times are listed and sent all the same.
    ew.confirm("11");
    ew.confirm("12");
    QVERIFY(waitUntil([&] {
        return ew.timeRecords().size() == 2 && ew.clockList->count() == 0 &&
               ew.sentList->count() == 2;
    }));
    QStringList stored;
    for (const RecordedRequest &record : ew.timeRecords())
        stored << EventWindow::item(record, "STARTNUMMER") + " " +
                      EventWindow::item(record, "ZEIT");
    stored.sort(); // two connections: either may arrive first
    QCOMPARE(stored,
             (QStringList{"11 " + timeValue(readClockTime(clockLines[0]), "ZIEL").nettozeit,
                          "12 " + timeValue(readClockTime(clockLines[1]), "ZIEL").nettozeit}));
    QCOMPARE(EventWindow::texts(ew.sentList),
             (QStringList{"14:02:00.0   ZIEL   Startnr. 12", "14:01:00.0   ZIEL   Startnr. 11"}));
    for (int row = 0; row < ew.sentList->count(); ++row)
        QCOMPARE(ew.sentList->item(row)->background().color(), QColor(Qt::green));

    // The operator is told once, without a box.
    QTest::qWait(quickTicks(5)); // ticks of the disk flush
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(noticesWith(ew.notices, "kann nicht geschrieben werden"), 0); // no second notice
    QCOMPARE(redLines(ew.statusList), 1);
}

// "Zeiten exportieren …": the day asked for, a file chosen, and every record of the day in it,
// as the portal got it and with what became of it; the API key nowhere.
void TestJournalWindow::exportWritesTheDaysRecords()
{
    EventWindow ew;
    VirtualSerialLine line;
    ew.answerTimeRecords = [](const RecordedRequest &request) {
        if (EventWindow::item(request, "STARTNUMMER") == "8")
            return ScriptedAnswer::reply(200,
                                         R"({"status":400,"msg":"Startnummer; \"8\" unbekannt"})");
        return stored();
    };
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    QVERIFY(connectClock(ew, line));
    QVERIFY(clockSends(ew, line, "14:07:00.0"));
    QVERIFY(clockSends(ew, line, "14:08:00.0"));
    ew.confirm("7");
    ew.confirm("8");
    QVERIFY(
        waitUntil([&] { return ew.clockList->count() == 1 && clockTimeAt(ew.window, 0).held; }));
    QCOMPARE(ew.timeRecords().size(), 2);
    QMap<QString, QString> timeValues; // start number -> time value sent
    for (const RecordedRequest &record : ew.timeRecords())
        timeValues[EventWindow::item(record, "STARTNUMMER")] = EventWindow::item(record, "ZEIT");

    // The file proposed is named after the day, in the working directory.
    const QString file =
        ew.dir.path() + "/zeiten-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv";
    ew.dialogs.then([](QWidget *modal) {
        auto *day = modal->findChild<QDateEdit *>("exportDate");
        QVERIFY(day);
        QCOMPARE(day->date(), QDate::currentDate()); // today unless the operator picks a day
        qobject_cast<QDialog *>(modal)->accept();
    });
    ew.dialogs.then([file](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->selectedFiles(), QStringList{file});
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    ew.window.findChild<QAction *>("actionZeiten_exportieren")->trigger();
    QCOMPARE(ew.dialogs.seen.size(), 2);
    QVERIFY(QFileInfo::exists(file));

    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray content = csv.readAll();
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Datum;Uhrzeit;Zeitwert;Startnummer;WP;Zeitart;Ergebnis;Meldung\r\n" +
        (today + ";14:07:00.0;" + timeValues["7"] + ";7;3;ZIEL;bestätigt;Zeit gespeichert\r\n" +
         today + ";14:08:00.0;" + timeValues["8"] +
         ";8;3;ZIEL;nicht gespeichert;\"Startnummer; \"\"8\"\" unbekannt\"\r\n")
            .toUtf8();
    QCOMPARE(content, expected);
    QVERIFY(!content.contains("k+y"));
    QVERIFY(ew.statusList->item(0)->text().startsWith("Zeiten vom " + today + " exportiert"));
}

void TestJournalWindow::journalOfAnotherShapeDoesNotStopTheStart_data()
{
    QTest::addColumn<int>("shape");
    addFileShapeRows({FileShape::Fifo, FileShape::LinkToFifo, FileShape::LinkToFile,
                      FileShape::LinkToDevice, FileShape::DanglingLink});
}

// A FIFO named like the journal used to hold the start; a link had its target overwritten. The
// window now starts at once with a journal of its own, and says nothing (the log names it).
void TestJournalWindow::journalOfAnotherShapeDoesNotStopTheStart()
{
    QFETCH(int, shape);
    ScratchDirectory dir;
    QString target;
    QVERIFY(
        makeFileShape(QDir::current().filePath("zeitlotse.journal"), FileShape(shape), &target));
    ModalDialogs dialogs;
    {
        MainWindow window;
        window.show();
        QTest::qWait(300);
        QVERIFY(dialogs.seen.isEmpty());
    }
    const QFileInfo journal(QDir::current().filePath("zeitlotse.journal"));
    QVERIFY(!journal.isSymLink() && journal.isFile());
    QVERIFY(QFile(journal.filePath()).size() > 0);
    const QStringList setAside =
        QDir::current().entryList({"zeitlotse-*.damaged.journal"}, QDir::AllEntries | QDir::System);
    QCOMPARE(setAside.size(), 1);
    QCOMPARE(changeToTarget(FileShape(shape), target), QString());
}

// A disk that runs full while times arrive and are sent: the journal keeps what it cannot write,
// says why in red, writes it all once there is room again and says so; what is then on the disk
// is exactly what the window shows, so a kill at that moment loses nothing.
void TestJournalWindow::fullDiskLosesNothing()
{
    EventWindow ew(TestServer::Scheme::Https, true, ScratchDirectory::Setup::SmallDisk);
    if (!ew.dir.setupProblem().isEmpty())
        QSKIP(qPrintable("no small tmpfs can be mounted here: " + ew.dir.setupProblem()));
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    auto *ledger = ew.window.findChild<TimeLedger *>("timeLedger");

    QFile filler;
    QVERIFY(fillDisk(filler));
    const auto redLines = [&] { return ::redLines(ew.statusList); };
    // The journal's last block takes some lines yet; then it is full.
    int second = 0;
    const auto nextLine = [&] {
        ++second;
        return QTime(14, 0).addSecs(second).toString("hh:mm:ss") + ".1";
    };
    while (redLines() == 0 && second < 500)
        ew.addClockLine(nextLine());
    QCOMPARE(redLines(), 1);
    QVERIFY2(ew.statusList->item(0)->text().contains("Kein Platz auf dem Datenträger"),
             qPrintable(ew.statusList->item(0)->text()));
    // Said with the red line: an alert notice, no box.
    QCOMPARE(noticesWith(ew.notices, "Kein Platz auf dem Datenträger"), 1);
    QVERIFY2(ew.currentNotice().contains("Kein Platz auf dem Datenträger"),
             qPrintable(ew.currentNotice()));
    QVERIFY(ew.window.findChild<NoticeBoard *>()->current().kind == NoticeBoard::Kind::Alert);
    // More times while it is full, sent and stored, deleted, moved.
    for (int i = 0; i < 5; ++i)
        ew.addClockLine(nextLine());
    ew.confirm("1");
    ew.confirm("2");
    QVERIFY(waitUntil([&] { return ledger->state().recordsInFlight().empty(); }));
    ew.confirm("0");
    emit ew.clockList->itemDoubleClicked(ew.clockList->item(ew.clockList->count() - 1));
    QTest::qWait(quickTicks(5)); // ticks: still full, still red, nothing more shown
    QCOMPARE(redLines(), 1);
    QCOMPARE(noticesWith(ew.notices, "Kein Platz auf dem Datenträger"), 1);
    QVERIFY(ew.dialogs.seen.isEmpty());

    filler.remove();
    QVERIFY(waitUntil([&] { return redLines() == 0; }, 3000));
    bool saysWhole = false;
    for (int row = 0; row < ew.statusList->count(); ++row)
        saysWhole |= ew.statusList->item(row)->text().startsWith("Journal wieder vollständig");
    QVERIFY(saysWhole);

    // What the disk holds now is what the window shows.
    QByteArray content;
    QString problem;
    QVERIFY(readJournalFile(journalFileName(), &content, &problem));
    const RecoveredJournal onDisk = recoverJournal(content);
    QVERIFY2(!onDisk.damage.isDamaged(), qPrintable(onDisk.damage.description()));
    QCOMPARE(onDisk.clockTimes, ledger->state().clockTimes());
    QCOMPARE(onDisk.failures.size(), 0);
    const QStringList shown = EventWindow::texts(ew.clockList);
    MainWindow again;
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("UhrlistWidget")), shown);
}

// Room for the kept copy of the journal, none for the fresh one: the journal stays as it was, with
// its open time, and says why (QSaveFile alone committed an empty one in its place).
void TestJournalWindow::fullDiskAtTheStartKeepsTheOpenTimes()
{
    ScratchDirectory dir(ScratchDirectory::Setup::SmallDisk);
    if (!dir.setupProblem().isEmpty())
        QSKIP(qPrintable("no small tmpfs can be mounted here: " + dir.setupProblem()));
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-60);
    QVERIFY(writeJournalWithOpenTime(earlier));
    QFile filler;
    QVERIFY(fillDisk(filler));
    QVERIFY(filler.resize(filler.size() - 4096)); // one page free: the kept copy's

    const JournalStart start = startJournal(QDir::currentPath());
    QVERIFY2(start.messages.join('\n').contains(
                 "Neues Journal zeitlotse.journal kann nicht geschrieben werden: Kein Platz auf "
                 "dem Datenträger"),
             qPrintable(start.messages.join('\n')));
    QByteArray content;
    QString problem;
    QVERIFY(readJournalFile(journalFileName(), &content, &problem));
    QCOMPARE(recoverJournal(content).clockTimes, start.recovered.clockTimes);
    QCOMPARE(start.recovered.clockTimes.size(), 1);
}

// Quitting while the journal waits for room on the disk (no room for a reserve here): the quit is
// refused with the reason and the window stays, no copy waits without one; once there is room the
// journal is whole, the quit asks only of the open times, and the next start shows what the
// window showed: the stored time not open, the deleted one gone, the failure entry in the failure
// list.
void TestJournalWindow::quittingOnAFullDiskLosesNothing()
{
    EventWindow ew(TestServer::Scheme::Https, true, ScratchDirectory::Setup::SmallDisk);
    if (!ew.dir.setupProblem().isEmpty())
        QSKIP(qPrintable("no small tmpfs can be mounted here: " + ew.dir.setupProblem()));
    ew.answerTimeRecords = [](const RecordedRequest &request) {
        return EventWindow::item(request, "STARTNUMMER") == "1"
                   ? ScriptedAnswer::of(ScriptedAnswer::Drop)
                   : stored();
    };
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    auto *ledger = ew.window.findChild<TimeLedger *>("timeLedger");
    QFile filler;
    QVERIFY(fillDisk(filler));
    int second = 0;
    const auto nextLine = [&] {
        ++second;
        return QTime(14, 0).addSecs(second).toString("hh:mm:ss") + ".1";
    };
    while (redLines(ew.statusList) == 0 && second < 500)
        ew.addClockLine(nextLine());
    for (int i = 0; i < 5; ++i)
        ew.addClockLine(nextLine());
    // One time to the failure list, one stored, one deleted: all of it only in memory.
    const QStringList clockLines = EventWindow::texts(ew.clockList);
    ew.confirm("1");
    ew.confirm("2");
    ew.confirm("0");
    QVERIFY(waitUntil(
        [&] { return ledger->state().recordsInFlight().empty() && ew.failList->count() == 1; }));
    QCOMPARE(redLines(ew.statusList), 1);
    const QVector<OpenClockTime> open = ledger->state().clockTimes();
    const QVector<FailureEntry> failures = ledger->state().failures();
    QCOMPARE(open.size(), clockLines.size() - 3);

    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    ew.dialogs.then([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->accept(); });
    ew.window.findChild<QAction *>("actionexit")->trigger();
    QCOMPARE(ew.dialogs.seen.size(), 1);
    const QString refused = ew.dialogs.seen[0].text;
    QVERIFY2(refused.startsWith("Zeitlotse kann noch nicht beendet werden. Das Journal ist nicht "
                                "vollständig (Kein Platz auf dem Datenträger): ") &&
                 refused.contains(" Ereignisse sind noch nicht geschrieben. ") &&
                 refused.contains("Bitte Platz auf dem Datenträger schaffen"),
             qPrintable(refused));
    QVERIFY(ew.window.isVisible());
    QCOMPARE(ledger->state().clockTimes(), open);

    filler.remove();
    QVERIFY(waitUntil([&] { return redLines(ew.statusList) == 0; }, 3000));
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
    ew.window.findChild<QAction *>("actionexit")->trigger();
    QCOMPARE(ew.dialogs.seen.size(), 2);
    QCOMPARE(ew.dialogs.seen[1].text, QString("Es sind noch %1 Zeiten nicht bestätigt. Trotzdem "
                                              "beenden?")
                                          .arg(open.size() + 1));
    QVERIFY(!ew.window.isVisible());
    QVERIFY(ew.window.finishJournal());

    MainWindow again;
    auto *nextLedger = again.findChild<TimeLedger *>("timeLedger");
    QCOMPARE(nextLedger->state().clockTimes(), open);
    QCOMPARE(nextLedger->state().failures(), failures);
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("failListWidget")),
             QStringList{clockLines[0] + "   WP 3   ZIEL   Startnr. 1"});
    const QStringList shown = EventWindow::texts(again.findChild<QListWidget *>("UhrlistWidget"));
    QCOMPARE(shown, clockLines.mid(3));
}

// The disk runs full while times arrive: the reserve beside the journal is given up at once, the
// operator is told in red (and in the status list), the journal goes on whole, so a quit asks
// only of the open times and a kill right after it loses nothing.
void TestJournalWindow::fullDiskGivesUpTheReserve()
{
    EventWindow ew(TestServer::Scheme::Https, true, ScratchDirectory::Setup::DiskWithReserve);
    if (!ew.dir.setupProblem().isEmpty())
        QSKIP(qPrintable("no small tmpfs can be mounted here: " + ew.dir.setupProblem()));
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    auto *ledger = ew.window.findChild<TimeLedger *>("timeLedger");
    const QFileInfo reserve(QDir::current().filePath("zeitlotse.reserve"));
    QCOMPARE(reserve.size(), qint64(4 * 1024 * 1024));

    QFile filler;
    QVERIFY(fillDisk(filler));
    int second = 0;
    // Far more than the journal's last page holds.
    for (; second < 200; ++second)
        ew.addClockLine(QTime(14, 0).addSecs(second).toString("hh:mm:ss") + ".1");
    QVERIFY(!QFileInfo::exists(reserve.filePath()));
    QVERIFY2(ew.currentNotice().startsWith("Datenträger voll"), qPrintable(ew.currentNotice()));
    QVERIFY(ew.window.findChild<NoticeBoard *>()->current().kind == NoticeBoard::Kind::Alert);
    ew.confirm("1");
    ew.confirm("2");
    QVERIFY(waitUntil([&] { return ledger->state().recordsInFlight().empty(); }));
    QCOMPARE(redLines(ew.statusList), 0); // the journal never waited
    QCOMPARE(noticesWith(ew.notices, "Datenträger voll"), 1);
    bool listed = false;
    for (int row = 0; row < ew.statusList->count(); ++row)
        listed |= ew.statusList->item(row)->text().startsWith("Datenträger voll: Zeitlotse hat "
                                                              "seine Reserve (4 MB");
    QVERIFY(listed);

    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
    ew.window.findChild<QAction *>("actionexit")->trigger();
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QVERIFY2(ew.dialogs.seen[0].text.endsWith("Zeiten nicht bestätigt. Trotzdem beenden?"),
             qPrintable(ew.dialogs.seen[0].text));
    QVERIFY(!ew.window.isVisible());
    // Killed now: the disk holds what the window showed.
    QByteArray content;
    QString problem;
    QVERIFY(readJournalFile(journalFileName(), &content, &problem));
    const RecoveredJournal onDisk = recoverJournal(content);
    QVERIFY2(!onDisk.damage.isDamaged(), qPrintable(onDisk.damage.description()));
    QCOMPARE(onDisk.clockTimes, ledger->state().clockTimes());
    QCOMPARE(onDisk.clockTimes.size(), 198);
    QVERIFY(ew.window.finishJournal());
}

// A day's export on a full disk: the notice names the cause, and nothing claims it was written.
void TestJournalWindow::exportOnAFullDiskSaysWhy()
{
    EventWindow ew(TestServer::Scheme::Https, true, ScratchDirectory::Setup::SmallDisk);
    if (!ew.dir.setupProblem().isEmpty())
        QSKIP(qPrintable("no small tmpfs can be mounted here: " + ew.dir.setupProblem()));
    QFile filler;
    QVERIFY(fillDisk(filler));
    const QString file =
        QDir::current().filePath("zeiten-" + QDate::currentDate().toString("yyyy-MM-dd") + ".csv");
    ew.dialogs.then([](QWidget *modal) { qobject_cast<QDialog *>(modal)->accept(); });
    ew.dialogs.then([](QWidget *modal) { static_cast<QDialog *>(modal)->done(QDialog::Accepted); });
    ew.window.findChild<QAction *>("actionZeiten_exportieren")->trigger();
    QCOMPARE(ew.dialogs.seen.size(), 2); // the day and the file; no box after them
    const QString said = QDir::toNativeSeparators(file) +
                         " kann nicht geschrieben werden: Kein Platz auf dem Datenträger";
    QCOMPARE(ew.currentNotice(), said);
    QVERIFY(ew.window.findChild<NoticeBoard *>()->current().kind == NoticeBoard::Kind::Alert);
    QCOMPARE(ew.notices.count(said), 1);
    for (int row = 0; row < ew.statusList->count(); ++row)
        QVERIFY(!ew.statusList->item(row)->text().contains("exportiert"));
    QVERIFY(!QFileInfo::exists(file));
    // An export longer than what is written in one piece: the disk takes a part of it.
    QVERIFY(filler.resize(filler.size() - 4096));
    QString cause;
    QVERIFY(!writeExportFile(file, QByteArray(64 * 1024, 'x'), &cause));
    QCOMPARE(cause, QString("Kein Platz auf dem Datenträger"));
    QVERIFY(!QFileInfo::exists(file));
}

// Times left open on an earlier day come back held, showing their day, and counted in the notice.
void TestJournalWindow::earlierDayComesBackHeld()
{
    ScratchDirectory dir;
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    QVERIFY(writeJournalWithOpenTime(yesterday));
    ModalDialogs dialogs;
    MainWindow window;
    auto *clockList = window.findChild<QListWidget *>("UhrlistWidget");
    const QString day = yesterday.date().toString("dd.MM.yyyy");
    QCOMPARE(EventWindow::texts(clockList), QStringList{"14:03:27.41   vom " + day});
    QVERIFY(clockTimeAt(window, 0).held);
    const QString restored =
        "1 Zeit aus dem Journal wiederhergestellt, 1 von einem früheren Tag (zurückgehalten)";
    QCOMPARE(window.findChild<NoticeBoard *>()->current().text, restored);
    QCOMPARE(window.findChild<QListWidget *>("statuslistWidget")->item(0)->text(), restored);
    QVERIFY(dialogs.seen.isEmpty());
    // A second start the same day shows it the same, and counts it once more as restored.
    MainWindow again;
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("UhrlistWidget")),
             QStringList{"14:03:27.41   vom " + day});
}

QTEST_MAIN(TestJournalWindow)
#include "tst_journalwindow.moc"
