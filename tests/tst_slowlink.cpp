#include "dispatch/timeledger.h"
#include "eventwindow.h"
#include "net/worker.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

// The send path on a link that is slow, drops, or answers without storing: no time is
// misfiled, sent twice or left without an end.
class TestSlowLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void periodicRequestsNeverPileUp();
    void refusedTimeIsHeld();
    void refusedTimeThenZero();
    void resentTimeRefusedIsHeld();
    void secondEnterIsNotASecondCar();
    void tricklingReplyEndsAtTheDeadline();
    void droppedAfterReadingIsSentOnce();
    void valuesReachThePortalExactly();
    void resendAllAfterAnOutage();
    void typingOnASlowLink_data();
    void typingOnASlowLink();
};

Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

void doubleClick(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

bool isAddressCheck(const RecordedRequest &request)
{
    return request.path == "/ev/api.php" && !request.body.contains("ACTION=");
}

const QByteArray conflict = R"({"status":409,"msg":"Zeit bereits vorhanden"})";

// The portal has a time for car 12 already and stores the others.
ScriptedAnswer conflictFor12(const RecordedRequest &request)
{
    return EventWindow::item(request, "STARTNUMMER") == "12" ? ScriptedAnswer::reply(200, conflict)
                                                             : stored();
}

} // namespace

void TestSlowLink::periodicRequestsNeverPileUp()
{
    EventWindow ew;
    int openChecks = 0, openPolls = 0, mostChecks = 0, mostPolls = 0;
    int checksOpenWhenTheRecordArrived = -1;
    const auto count = [&](const RecordedRequest &request, int step) {
        if (isAddressCheck(request)) {
            openChecks += step;
            mostChecks = qMax(mostChecks, openChecks);
        } else if (request.path == "/api/state") {
            openPolls += step;
            mostPolls = qMax(mostPolls, openPolls);
        } else if (step > 0 && request.body.contains("ACTION=ZEIT_SPEICHERN")) {
            checksOpenWhenTheRecordArrived = openChecks;
        }
    };
    connect(&ew.server, &TestServer::requestReceived, &ew.server,
            [&](const RecordedRequest &request) { count(request, 1); });
    connect(&ew.server, &TestServer::requestAnswered, &ew.server,
            [&](const RecordedRequest &request) { count(request, -1); });
    // Every answer takes ten ticks, well within the transfer timeout, while the checks and polls
    // tick on.
    ew.answerEverythingAfter(quickTicks(10));
    const auto polls = [&] { return ew.requestsTo("/api/state").size(); };
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    ew.stageWatch->setChecked(true);
    // A second check and poll have gone out after the first were answered, and a check is open.
    QVERIFY(waitUntil([&] {
        return polls() >= 2 && ew.requestsTo("/ev/api.php").size() >= 2 && openChecks == 1;
    }));
    ew.addClockLine("14:03:27.41");
    ew.confirm("17");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }, 2000));
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }, 5000));
    // Two more answers long, with ten ticks to each.
    const int pollsBefore = polls();
    QVERIFY(waitUntil([&] { return polls() >= pollsBefore + 2; }));

    QCOMPARE(mostChecks, 1);
    QCOMPARE(mostPolls, 1);
    // The record did not wait for the open check's answer.
    QCOMPARE(checksOpenWhenTheRecordArrived, 1);
}

void TestSlowLink::refusedTimeIsHeld()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.answerTimeRecords = conflictFor12;
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    ew.addClockLine("14:03:28.52");
    ew.confirm("12");
    QVERIFY(ew.startNumber->text().isEmpty());
    QVERIFY(waitUntil([&] { return ew.statusList->count() == 1; }));

    QCOMPARE(EventWindow::texts(ew.statusList), QStringList{"Zeit bereits vorhanden"});
    // Said in the notice area, without a box.
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices, QStringList{"Startnummer 12 nicht gespeichert: Zeit bereits vorhanden"});
    QCOMPARE(ew.window.findChild<NoticeBoard *>()->current().kind, NoticeBoard::Kind::Alert);
    QCOMPARE(ew.sentList->item(0)->background().color(), QColor(Qt::red));
    QCOMPARE(ew.sentList->item(0)->toolTip(), QString("Zeit bereits vorhanden\n14:03:27.41"));
    QListWidgetItem *held = ew.clockList->item(0);
    QCOMPARE(held->text(), QString("14:03:27.41"));
    QVERIFY(clockTimeAt(ew.window, 0).held);
    QCOMPARE(held->foreground().color(), QColor(Qt::red));
    QCOMPARE(held->toolTip(), QString("Startnummer 12: Zeit bereits vorhanden\n14:03:27.41"));
    QVERIFY(ew.dir.logText().contains("Startnummer 12, WP 3: Zeit bereits vorhanden"));

    // The next car's number typed without seeing the refusal: the held time is not skipped,
    // the question shows it, and a reflexive Enter (No is the default) sends nothing.
    ew.dialogs.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        box->done(QMessageBox::No);
    });
    ew.confirm("13");
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.dialogs.seen[0].title, QString("Zeit zurückgehalten"));
    QCOMPARE(ew.dialogs.seen[0].text,
             QString("Die oberste Zeit \"14:03:27.41\" ist zurückgehalten (unter Startnummer 12 "
                     "nicht gespeichert: Zeit bereits vorhanden).\nGesendet mit: WP 3 ZIEL, "
                     "Veranstaltung ") +
                 ew.server.baseUrl() + QString("/ev/api.php") +
                 QString("\n\nUnter Startnummer 13 "
                         "senden?"));
    QCOMPARE(ew.startNumber->text(), QString("13"));
    QTest::qWait(200);
    QCOMPARE(ew.timeRecords().size(), 1);
    QCOMPARE(EventWindow::texts(ew.clockList), (QStringList{"14:03:27.41", "14:03:28.52"}));

    // The refused car's number retyped and confirmed with Yes: the held time goes out.
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
    ew.confirm("14");
    QVERIFY(ew.startNumber->text().isEmpty());
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    QCOMPARE(EventWindow::item(ew.timeRecords().last(), "STARTNUMMER"), QString("14"));
    // The stored time ends the notice.
    QVERIFY(ew.currentNotice().isEmpty());
    QCOMPARE(EventWindow::item(ew.timeRecords().last(), "ZEIT"), QString("50607.4"));
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:28.52"});
    // The next car's time was untouched until then.
    ew.confirm("13");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));
    QCOMPARE(EventWindow::item(ew.timeRecords().last(), "ZEIT"), QString("50608.5"));
}

// "0" on a held time deletes it, not the next car's time.
void TestSlowLink::refusedTimeThenZero()
{
    EventWindow ew;
    ew.answerTimeRecords = conflictFor12;
    QVERIFY(ew.sendTime(3, "ZIEL", "14:03:27.41", "12",
                        [&] { return clockTimeAt(ew.window, 0).held; }));
    ew.addClockLine("14:03:28.52");
    ew.confirm("0");
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:28.52"});
    QCOMPARE(ew.sentList->item(0)->text(), QString("14:03:27.41   gelöscht"));
    // A restart shows the same.
    MainWindow again;
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("UhrlistWidget")),
             QStringList{"14:03:28.52"});
}

void TestSlowLink::resentTimeRefusedIsHeld()
{
    EventWindow ew;
    bool offline = true;
    ew.answerTimeRecords = [&](const RecordedRequest &) {
        return offline ? ScriptedAnswer::of(ScriptedAnswer::Drop)
                       : ScriptedAnswer::reply(200, conflict);
    };
    QVERIFY(ew.sendTime(3, "ZIEL", "14:03:27.41", "17", [&] { return ew.failList->count() == 1; }));
    ew.addClockLine("14:03:28.52"); // the next car's time
    offline = false;
    ew.startNumber->setText("5"); // the next car's number, typed meanwhile
    doubleClick(ew.failList, 0);
    QVERIFY(waitUntil([&] { return clockTimeAt(ew.window, 0).held; }));

    // The resent time comes back held under its own clock line, with its own number, on top
    // of the next car's time.
    QCOMPARE(EventWindow::texts(ew.clockList), (QStringList{"14:03:27.41", "14:03:28.52"}));
    QVERIFY(clockTimeAt(ew.window, 0).held);
    QCOMPARE(ew.clockList->item(0)->toolTip(),
             QString("Startnummer 17: Zeit bereits vorhanden\n14:03:27.41"));
    QVERIFY(ew.failList->count() == 0);
    QCOMPARE(EventWindow::texts(ew.statusList),
             (QStringList{"Sendepuffer: Startnummer 17 nicht gespeichert: Zeit bereits vorhanden",
                          "Zeit bereits vorhanden"}));
    QCOMPARE(ew.currentNotice(),
             QString("Startnummer 17 nicht gespeichert: Zeit bereits vorhanden"));
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.startNumber->text(), QString("5"));
    // Corrected under another number, it is stored once; a restart does not bring it back.
    ew.answerTimeRecords = [](const RecordedRequest &) { return stored(); };
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
    ew.confirm("18");
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.dialogs.seen[0].title, QString("Zeit zurückgehalten"));
    QVERIFY(ew.startNumber->text().isEmpty());
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    QCOMPARE(EventWindow::item(ew.timeRecords().last(), "STARTNUMMER"), QString("18"));
    QCOMPARE(EventWindow::item(ew.timeRecords().last(), "ZEIT"), QString("50607.4"));
    MainWindow again;
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("UhrlistWidget")),
             QStringList{"14:03:28.52"});
    QCOMPARE(again.findChild<QListWidget *>("failListWidget")->count(), 0);
}

void TestSlowLink::secondEnterIsNotASecondCar()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.answerTimeRecords = [](const RecordedRequest &) { return stored("Zeit gespeichert", 400); };
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    ew.addClockLine("14:03:28.52");
    ew.confirm("12");
    QVERIFY(ew.startNumber->text().isEmpty());
    ew.confirm("12", true);
    // Refused in the notice area; the number stays as typed.
    QCOMPARE(ew.notices, QStringList{"Startnummer 12 wird noch gesendet"});
    QCOMPARE(ew.window.findChild<NoticeBoard *>()->current().kind, NoticeBoard::Kind::Alert);
    QCOMPARE(ew.startNumber->text(), QString("12"));
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.startNumber->text(), QString("12"));
    QTest::qWait(600);
    QCOMPARE(ew.timeRecords().size(), 1);
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:28.52"});
    QVERIFY(!clockTimeAt(ew.window, 0).inFlight());

    // Other numbers are not held back while one is in flight.
    ew.confirm("13");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));
    QCOMPARE(EventWindow::item(ew.timeRecords().last(), "STARTNUMMER"), QString("13"));
}

void TestSlowLink::tricklingReplyEndsAtTheDeadline()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    // A byte well within every transfer timeout, the whole answer long after the deadline.
    ScriptedAnswer trickle = stored();
    trickle.pieces = trickle.body.size();
    trickle.pieceIntervalMs = quickTimings().transferTimeoutMs / 4;
    ew.answerTimeRecords = [&](const RecordedRequest &) { return trickle; };
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    QElapsedTimer sent;
    sent.start();
    ew.confirm("17");
    const int deadline = quickTimings().recordDeadlineMs;
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; }, deadline + 5000));
    // Ended by the deadline (a coarse timer may fire a little early), not by a transfer timeout.
    QVERIFY2(sent.elapsed() >= deadline * 9 / 10, qPrintable(QString::number(sent.elapsed())));
    QCOMPARE(EventWindow::texts(ew.failList),
             QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
    QCOMPARE(ew.clockList->count(), 0);
    QCOMPARE(ew.sentList->count(), 0);
}

void TestSlowLink::droppedAfterReadingIsSentOnce()
{
    EventWindow ew;
    // The portal stores what it has read, then the line drops before it can answer.
    ew.server.setResponder([](const RecordedRequest &request) {
        return request.body.contains("ACTION=") ? ScriptedAnswer::of(ScriptedAnswer::Drop)
                                                : ScriptedAnswer::reply(200);
    });
    ew.earlyStartReport->setChecked(true);
    QVERIFY(ew.sendTime(3, "START A-B", "14:03:57.41", "17",
                        [&] { return ew.failList->count() == 1; }));
    QTest::qWait(quickTicks(5)); // nothing goes again by itself
    QCOMPARE(ew.earlyStartReports().size(), 1);
    QCOMPARE(ew.timeRecords().size(), 1);
    QCOMPARE(EventWindow::texts(ew.failList),
             QStringList{"14:03:57.41   WP 3   START A-B   Startnr. 17"});
}

void TestSlowLink::valuesReachThePortalExactly()
{
    EventWindow ew;
    QVERIFY(ew.setEvent("a+b&c=dü e"));
    ew.select(3, "START A-B");
    ew.earlyStartReport->setChecked(true);
    ew.addClockLine("14:03:57.41");
    ew.confirm("1+2&3=ü 4");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));
    const QByteArray key = "a%2Bb%26c%3Dd%C3%BC%20e";
    const QByteArray number = "1%2B2%263%3D%C3%BC%204";
    QCOMPARE(ew.earlyStartReports().value(0).body,
             "API_KEY=" + key +
                 "&ACTION=LEITSTELLE_MELDUNG_SPEICHERN&MELDUNGART_ID=1&MELDUNG=Fr%C3%BChstart"
                 "&WP_LAUF_NR=3&STARTNUMMER=" +
                 number + "&KZ_OEFFENTLICH=0");
    QCOMPARE(ew.timeRecords().value(0).body,
             "API_KEY=" + key + "&ACTION=ZEIT_SPEICHERN&WP_LAUF_NR=3&ART=START&ZEIT=50640.0" +
                 "&STARTNUMMER=" + number);
    QCOMPARE(EventWindow::item(ew.timeRecords().value(0), "API_KEY"), QString("a+b&c=dü e"));
}

void TestSlowLink::resendAllAfterAnOutage()
{
    EventWindow ew;
    bool offline = true;
    ew.server.setResponder([&](const RecordedRequest &request) {
        if (offline)
            return ScriptedAnswer::of(ScriptedAnswer::Drop);
        return request.body.contains("ACTION=") ? stored() : ScriptedAnswer::reply(200);
    });
    auto *resendAll = ew.window.findChild<QAction *>("actionSendepuffer_senden");
    QVERIFY(!resendAll->isEnabled());
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    for (int car = 1; car <= 20; ++car) {
        ew.addClockLine(QStringLiteral("14:%1:00.0").arg(car, 2, 10, QLatin1Char('0')));
        ew.confirm(QString::number(car));
        QVERIFY(waitUntil([&] { return ew.failList->count() == car; }));
    }
    QVERIFY(resendAll->isEnabled());
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet().contains("red"); }));
    const int sentWhileOffline = ew.timeRecords().size();

    offline = false;
    // The address check was red: the operator is asked once and says yes.
    ew.dialogs.then(
        [](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->done(QMessageBox::Yes); });
    resendAll->trigger();
    QVERIFY(waitUntil([&] { return ew.failList->count() == 0 && ew.clockList->count() == 0; }));
    QTest::qWait(500);
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.dialogs.seen[0].title, QString("Sendepuffer senden"));
    QVERIFY(!resendAll->isEnabled());

    // Each stored exactly once with its own time; sent oldest first (the sent times list has
    // the newest on top). They travel on parallel connections, so they may arrive in any order.
    QStringList stored;
    for (const RecordedRequest &request : ew.timeRecords().mid(sentWhileOffline))
        stored << EventWindow::item(request, "STARTNUMMER") + "=" +
                      EventWindow::item(request, "ZEIT");
    stored.sort();
    QStringList expected, sentOrder;
    for (int car = 1; car <= 20; ++car) {
        expected << QString::number(car) + "=" + QString::number(14 * 3600 + car * 60) + ".0";
        sentOrder.prepend(QStringLiteral("14:%2:00.0   ZIEL   Startnr. %1")
                              .arg(car)
                              .arg(car, 2, 10, QLatin1Char('0')));
    }
    expected.sort();
    QCOMPARE(stored, expected);
    QCOMPARE(EventWindow::texts(ew.sentList), sentOrder);
}

void TestSlowLink::typingOnASlowLink_data()
{
    QTest::addColumn<ScriptedAnswer>("answer"); // to every time record
    QTest::addColumn<bool>("zeroBetween");      // "0" confirmed while car 21's record is out
    QTest::addColumn<QString>("end");           // stored, failed or held
    QTest::addColumn<QString>("notices");       // a pattern for all of them, one per line

    QTest::newRow("answer after 2 s while the next number is typed")
        << stored("Zeit gespeichert", 2000) << false << "stored"
        << "";
    // Its bytes come within every transfer timeout, the whole answer long after the deadline.
    ScriptedAnswer trickle = stored();
    trickle.pieces = trickle.body.size();
    trickle.pieceIntervalMs = quickTimings().transferTimeoutMs / 4;
    QTest::newRow("no answer until the deadline")
        << trickle << false << "failed"
        << "Startnummer 21 nicht gesendet, im Sendepuffer: [^\\n]+\n"
           "Startnummer 22 nicht gesendet, im Sendepuffer: [^\\n]+";
    QTest::newRow("not stored while the next number is typed")
        << ScriptedAnswer::reply(200, conflict, 2000) << false << "held"
        << "Startnummer 21 nicht gespeichert: Zeit bereits vorhanden\n"
           "Startnummer 22 nicht gespeichert: Zeit bereits vorhanden";
    QTest::newRow("0 while a record is in flight")
        << stored("Zeit gespeichert", 2000) << true << "stored"
        << "";
}

// The operator types on while the portal takes its time: each number leaves the field with its
// record at Enter, the next number starts in an empty field, and no answer writes into it.
void TestSlowLink::typingOnASlowLink()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, zeroBetween);
    QFETCH(QString, end);
    QFETCH(QString, notices);

    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.answerTimeRecords = [&](const RecordedRequest &) { return answer; };
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    if (zeroBetween)
        ew.addClockLine("14:03:28.00"); // a line the "0" removes
    ew.addClockLine("14:03:28.52");

    QTest::keyClicks(ew.startNumber, "21");
    QCOMPARE(ew.startNumber->text(), QString("21"));
    QTest::keyClick(ew.startNumber, Qt::Key_Return);
    QVERIFY(ew.startNumber->text().isEmpty());
    // Car 21's record has reached the portal; its answer has not come back.
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    QVERIFY(clockTimeAt(ew.window, 0).inFlight());
    if (zeroBetween) {
        QTest::keyClicks(ew.startNumber, "0");
        QTest::keyClick(ew.startNumber, Qt::Key_Return);
        QVERIFY(ew.startNumber->text().isEmpty());
        QCOMPARE(ew.sentList->item(0)->text(), QString("14:03:28.00   gelöscht"));
        QVERIFY(clockTimeAt(ew.window, 0).inFlight());
    }
    QTest::keyClicks(ew.startNumber, "22");
    QCOMPARE(ew.startNumber->text(), QString("22"));
    QTest::keyClick(ew.startNumber, Qt::Key_Return);
    QVERIFY(ew.startNumber->text().isEmpty());
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 2; }));
    // The next car's number is typed while both answers are still out.
    QTest::keyClicks(ew.startNumber, "3");
    QCOMPARE(EventWindow::texts(ew.clockList), (QStringList{"14:03:27.41", "14:03:28.52"}));
    QVERIFY(clockTimeAt(ew.window, 0).inFlight());
    QVERIFY(clockTimeAt(ew.window, 1).inFlight());
    QVERIFY(waitUntil([&] { return nothingInFlight(ew.window); },
                      quickTimings().recordDeadlineMs + 5000));
    QTest::qWait(100);
    QCOMPARE(ew.startNumber->text(), QString("3"));

    // At the portal: each number in its own record with its own time, in the order typed.
    QStringList sent;
    for (const RecordedRequest &record : ew.timeRecords())
        sent << EventWindow::item(record, "STARTNUMMER") + "=" + EventWindow::item(record, "ZEIT");
    QCOMPARE(sent, (QStringList{"21=50607.4", "22=50608.5"}));

    if (end == "stored") {
        QCOMPARE(ew.clockList->count(), 0);
        const TimeLedger &ledger = ledgerOf(ew.window);
        QStringList confirmed;
        for (int row = 0; row < ledger.state().sentCount(); ++row)
            if (ledger.state().sentEntry(row).look == SentEntry::Confirmed)
                confirmed << ledger.state().sentEntry(row).text;
        QCOMPARE(confirmed, (QStringList{"Z | 22 | 14:03:28.52", "Z | 21 | 14:03:27.41"}));
        QCOMPARE(ew.failList->count(), 0);
    } else if (end == "failed") {
        QCOMPARE(ew.clockList->count(), 0);
        QCOMPARE(EventWindow::texts(ew.failList),
                 (QStringList{"14:03:28.52   WP 3   ZIEL   Startnr. 22",
                              "14:03:27.41   WP 3   ZIEL   Startnr. 21"}));
    } else {
        QVERIFY(clockTimeAt(ew.window, 0).held);
        QVERIFY(clockTimeAt(ew.window, 1).held);
        QCOMPARE(ew.clockList->item(0)->toolTip(),
                 QString("Startnummer 21: Zeit bereits vorhanden\n14:03:27.41"));
        QCOMPARE(ew.clockList->item(1)->toolTip(),
                 QString("Startnummer 22: Zeit bereits vorhanden\n14:03:28.52"));
        QCOMPARE(ew.failList->count(), 0);
    }
    // Nothing took the keyboard.
    QVERIFY(ew.dialogs.seen.isEmpty());
    const QRegularExpression said(QRegularExpression::anchoredPattern(notices));
    QVERIFY2(said.match(ew.notices.join('\n')).hasMatch(), qPrintable(ew.notices.join('\n')));
}

QTEST_MAIN(TestSlowLink)
#include "tst_slowlink.moc"
