/*
 * Drives a whole event window against a scripted timing service and compares what goes over the
 * wire, what the list of driving times shows and what the log holds. Two tests need no window:
 * they check how a reply body is read and how a row is worded from it. The others build a fresh
 * window per data row, usually script answers by request path, switch the stage watch on, and wait
 * until the recorded requests or the window's lists reach a given state. Times go to /api/store,
 * polls to /api/state and the access check to /api/check. Since work runs on ticks and network
 * replies, a claim that nothing happens is made only after a wait.
 */
#include "eventwindow.h"
#include "online/timingservice.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QtTest>

// Lets a scripted answer be a column of a test data table, which startTimeReplies needs for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

// Prefix of a clock line; the trailing spaces belong to the text that the tests put before the
// time of day.
const QString manual = QStringLiteral("Zeiteingabe    ");

// Counts the window's ticks that find the stage watch on.
class TickCounter : public QObject
{
public:
    // The station below the window ticks.
    explicit TickCounter(EventWindow &ew)
        : m_ew(ew), m_station(ew.window.findChild<QObject *>(QStringLiteral("station")))
    {
        // findChild yields null if no child has that name, so a renamed station stops here in a
        // debug build and not at some later count.
        Q_ASSERT(m_station);
        m_station->installEventFilter(this);
    }
    // Counts from construction on; ticks that arrive while the watch is off leave it unchanged.
    int ticksWhileOn = 0;

protected:
    // Runs before the station handles its timer event, so a tick is judged by the state the watch
    // has at that moment.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_station && event->type() == QEvent::Timer && m_ew.stageWatch->isChecked())
            ++ticksWhileOn;
        // False passes the event on; returning true would swallow the tick and the station would
        // never poll.
        return false;
    }

private:
    // Held by reference, so the window has to outlive the counter; declare the counter after it.
    EventWindow &m_ew;
    QObject *m_station;
};

// Builds the JSON by plain joining without escaping, so the arguments must hold no quotes or
// backslashes. The driving time is fixed at 1:02.30, which is why that value turns up in the
// expected rows.
QByteArray drivingTime(const QByteArray &updatedAt, const QByteArray &number,
                       const QByteArray &status)
{
    return R"({"updated_at":")" + updatedAt + R"(","startnummer":")" + number +
           R"(","fahrtzeit":"1:02.30","status":")" + status + R"("})";
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a slot ending in _data first to
// fill the table of the test with the same name. That test then runs once per row.
class TestTimingService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsReplies_data();
    void readsReplies();
    void drivingTimeRows_data();
    void drivingTimeRows();

    void requestsOnTheWire_data();
    void requestsOnTheWire();
    void nothingGoesWhileTheWatchIsOff();
    void startTimeReplies_data();
    void startTimeReplies();
    void finishTimeReplies_data();
    void finishTimeReplies();
    void emptyStagePollAnswers_data();
    void emptyStagePollAnswers();
    void finishReplyAfterSwitchingOff();
    void accessCheck();

    void toggling();
    void onePollPerTick();
    void cursorFollowsTheTopRow();
    void stagePolledIsTheCurrentStage();
    void noTimingServiceSet();
    void clearingTheAddressStopsTheWatch();
};

// Covers bodies that are not a proper object of strings. Whatever can't be read as a string comes
// out empty and spoils no other field, so a reader of the reply sees empty strings and no error.
void TestTimingService::readsReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("read"); // updated_at, startnummer, fahrtzeit, status

    QTest::newRow("all four") << drivingTime("42", "7", "im Ziel")
                              << QStringList{"42", "7", "1:02.30", "im Ziel"};
    // A JSON number is not converted: 7 without quotes gives an empty start number, while the
    // status beside it is still read.
    QTest::newRow("number as startnummer")
        << QByteArray(R"({"startnummer":7,"status":"gestartet"})")
        << QStringList{"", "", "", "gestartet"};
    QTest::newRow("missing keys") << QByteArray(R"({"status":"x"})")
                                  << QStringList{"", "", "", "x"};
    QTest::newRow("not JSON") << QByteArray("<html>Bad Gateway</html>")
                              << QStringList{"", "", "", ""};
    QTest::newRow("an array") << QByteArray(R"(["status","x"])") << QStringList{"", "", "", ""};
    QTest::newRow("empty") << QByteArray() << QStringList{"", "", "", ""};
    QTest::newRow("non-ASCII") << QByteArray(R"x({"status":"gestartet (Frühstart)"})x")
                               << QStringList{"", "", "", "gestartet (Frühstart)"};
}

void TestTimingService::readsReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, read);
    const TimingReply reply = readTimingReply(body);
    // The inner parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into extra macro arguments.
    QCOMPARE((QStringList{reply.updatedAt, reply.startNumber, reply.drivingTime, reply.status}),
             read);
}

// The short form with "um" needs both the exact lower-case status "gestartet" and a reply that is
// not for a finish time. A capital letter or the finish flag gives the form with "Zeit:".
void TestTimingService::drivingTimeRows_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("finishTime");
    QTest::addColumn<QString>("row");
    QTest::newRow("started") << "gestartet" << false << "Startnr.: 7 um 1:02.30 gestartet";
    QTest::newRow("started, upper case")
        << "Gestartet" << false << "Startnr.: 7 Zeit: 1:02.30 Gestartet";
    QTest::newRow("finished") << "im Ziel" << false << "Startnr.: 7 Zeit: 1:02.30 im Ziel";
    QTest::newRow("finish time reply saying started")
        << "gestartet" << true << "Startnr.: 7 Zeit: 1:02.30 gestartet";
}

void TestTimingService::drivingTimeRows()
{
    QFETCH(QString, status);
    QFETCH(bool, finishTime);
    QFETCH(QString, row);
    // The braces fill the reply in the order update stamp, start number, driving time, status; the
    // stamp 42 must not appear in the row.
    QCOMPARE(drivingTimeRow({"42", "7", "1:02.30", status}, finishTime), row);
}

// The clock line in each row is 10:04:55.050, that is 10*3600 + 4*60 + 55 = 36295 seconds after
// midnight, sent as 36295.0 without the 0.05. An empty method marks a time type that must send
// nothing.
void TestTimingService::requestsOnTheWire_data()
{
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    // The key holds a plus sign, which must travel as %2B because a bare plus means a space in a
    // form body.
    QTest::newRow("START Rundkurs")
        << "START Rundkurs" << QByteArray("POST")
        << QByteArray("veranstaltung=ev&apikey=k%2By&wp=3&startnummer=12&startzeit=36295.0");
    // An A-B start is sent as 36300.0, which is 10:05:00, the full minute after the clock time,
    // whereas the Rundkurs start keeps 36295.0.
    QTest::newRow("START A-B")
        << "START A-B" << QByteArray("POST")
        << QByteArray("veranstaltung=ev&apikey=k%2By&wp=3&startnummer=12&startzeit=36300.0");
    QTest::newRow("ZIEL")
        << "ZIEL" << QByteArray("PUT")
        << QByteArray("veranstaltung=ev&apikey=k%2By&wp=3&startnummer=12&zielzeit=36295.0");
    QTest::newRow("FAHRZEIT") << "FAHRZEIT" << QByteArray() << QByteArray();
}

// Sends one time with the watch on and checks the request byte for byte, so the order of the form
// items counts too.
void TestTimingService::requestsOnTheWire()
{
    QFETCH(QString, timeType);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);

    EventWindow ew;
    ew.stageWatch->setChecked(true);
    // The condition concerns the portal's record and the emptied clock list, which also come about
    // for FAHRZEIT, so it can't tell whether the timing service was asked.
    QVERIFY(ew.sendTime(3, timeType, manual + "10:04:55.050", "12", [&] {
        return ew.timeRecords().size() == 1 && ew.clockList->count() == 0;
    }));
    // Gives a store request time to arrive, and a wrong second one time to show up in the count.
    QTest::qWait(200);

    const QList<RecordedRequest> stored = ew.requestsTo("/api/store");
    if (method.isEmpty()) {
        QVERIFY(stored.isEmpty());
        return;
    }
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].method, method);
    QCOMPARE(stored[0].body, body);
    QCOMPARE(stored[0].headers.value("content-type"),
             QByteArray("application/x-www-form-urlencoded"));

    const QString log = ew.dir.logText();
    // The finish time's form is logged with the key item left out; the log must not even hold the
    // item's name.
    if (method == "PUT") {
        QVERIFY2(log.contains(" Info: \"veranstaltung=ev&wp=3&startnummer=12&zielzeit=36295.0\"\n"),
                 qPrintable(log));
        QVERIFY(!log.contains("apikey"));
    }
}

// Tries both ways of being off: number 12 is confirmed before the watch was ever on, number 13
// after it was switched on and off again. Both times must still reach the portal.
void TestTimingService::nothingGoesWhileTheWatchIsOff()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    ew.addClockLine("10:04:55.05");
    ew.addClockLine("10:04:56.05");
    ew.confirm("12");
    ew.stageWatch->setChecked(true);
    // Follows the switching on at once, so no poll is expected either: the first one would wait
    // for a tick.
    ew.stageWatch->setChecked(false);
    ew.confirm("13");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 2 && ew.clockList->count() == 0; }));
    QTest::qWait(quickTicks(5));
    QVERIFY(ew.requestsTo("/api/store").isEmpty());
    QVERIFY(ew.requestsTo("/api/state").isEmpty());
}

// A start reply makes a row only if it arrives with a good HTTP status and a status text that
// isn't empty. The row with status 500 carries a perfectly readable body to show that the HTTP
// status alone rules it out.
void TestTimingService::startTimeReplies_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("row"); // empty: no row
    QTest::newRow("started") << ScriptedAnswer::reply(200, drivingTime("42", "12", "gestartet"))
                             << "Startnr.: 12 um 1:02.30 gestartet";
    QTest::newRow("another status")
        << ScriptedAnswer::reply(200, drivingTime("42", "12", "bereits gestoppt"))
        << "Startnr.: 12 Zeit: 1:02.30 bereits gestoppt";
    // The unquoted 12 reads as empty, which leaves two spaces after "Startnr.:"; the row is shown
    // all the same because the status is there.
    QTest::newRow("number as startnummer")
        << ScriptedAnswer::reply(
               200, R"({"updated_at":"42","startnummer":12,"fahrtzeit":"0","status":"gestartet"})")
        << "Startnr.:  um 0 gestartet";
    QTest::newRow("empty status") << ScriptedAnswer::reply(200, drivingTime("42", "12", "")) << "";
    QTest::newRow("not JSON") << ScriptedAnswer::reply(200, "Fehler in Zeile 3") << "";
    QTest::newRow("status 500") << ScriptedAnswer::reply(500, drivingTime("42", "12", "gestartet"))
                                << "";
    QTest::newRow("dropped") << ScriptedAnswer::of(ScriptedAnswer::Drop) << "";
}

// Follows a start reply into three places: the list, the log and the cursor that later polls send
// as updated_at.
void TestTimingService::startTimeReplies()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, row);

    EventWindow ew;
    // Only the store gets the scripted answer. Polls get an empty object, so a cursor of 42 can
    // have come from nowhere but the start reply.
    ew.answerTimingService = [&](const RecordedRequest &request) {
        return request.path == "/api/store" ? answer : ScriptedAnswer::reply(200, "{}");
    };
    ew.stageWatch->setChecked(true);
    // A dropped connection is tried once more by Qt, so the store may be asked twice.
    QVERIFY(ew.sendTime(3, "START A-B", manual + "10:04:55.050", "12", [&] {
        return !ew.requestsTo("/api/store").isEmpty() && ew.clockList->count() == 0;
    }));
    // Lets the reply be handled before polls are counted; a poll sent earlier would rightly lack
    // the cursor.
    QTest::qWait(300);

    // The polls that leave from now on ask for what came after the row shown, if one was.
    const int pollsBefore = ew.requestsTo("/api/state").size();
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() >= pollsBefore + 2; }));
    ew.stageWatch->setChecked(false);
    // Drops the polls recorded before the count, leaving at least two that must agree on the
    // cursor.
    const QList<RecordedRequest> polls = ew.requestsTo("/api/state").mid(pollsBefore);
    for (const RecordedRequest &poll : polls)
        QCOMPARE(EventWindow::item(poll, "updated_at"),
                 row.isEmpty() ? QString("<missing>") : QString("42"));
    if (row.isEmpty()) {
        QCOMPARE(ew.drivingTimes->count(), 0);
    } else {
        QCOMPARE(EventWindow::texts(ew.drivingTimes), QStringList{row});
        const QString log = ew.dir.logText();
        QVERIFY(log.contains(" Info: \"42\"\n"));
        QVERIFY(log.contains(" Info: \"" + row + "\"\n"));
    }
    // The portal's record goes its own way whatever the timing service says.
    QCOMPARE(ew.sentList->item(0)->background().color(), QColor(Qt::green));
}

// Differs from a start reply in two ways: an empty status still gives a row as long as other
// fields are filled, and "gestartet" keeps the "Zeit:" form.
void TestTimingService::finishTimeReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("row");
    QTest::newRow("finished") << drivingTime("42", "12", "im Ziel")
                              << "Startnr.: 12 Zeit: 1:02.30 im Ziel";
    QTest::newRow("saying started")
        << drivingTime("42", "12", "gestartet") << "Startnr.: 12 Zeit: 1:02.30 gestartet";
    QTest::newRow("empty status") << drivingTime("42", "12", "") << "Startnr.: 12 Zeit: 1:02.30 ";
    // Nothing to show: no row "Startnr.:  Zeit:  ".
    QTest::newRow("not JSON") << QByteArray("<html/>") << "";
    QTest::newRow("empty answer") << QByteArray() << "";
    QTest::newRow("empty object") << QByteArray("{}") << "";
}

void TestTimingService::finishTimeReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, row);

    EventWindow ew;
    ew.answerTimingService = [&](const RecordedRequest &request) {
        return ScriptedAnswer::reply(200, request.path == "/api/store" ? body : "{}");
    };
    ew.stageWatch->setChecked(true);
    // A row that should appear can be waited for directly. For a row that should not, the wait can
    // only be for the request, followed by a pause in which a wrong row would show.
    QVERIFY(ew.sendTime(3, "ZIEL", "10:04:55.05", "12", [&] {
        return row.isEmpty() ? ew.requestsTo("/api/store").size() == 1
                             : ew.drivingTimes->count() == 1;
    }));
    if (row.isEmpty()) {
        QTest::qWait(300);
        QCOMPARE(ew.drivingTimes->count(), 0);
        return;
    }
    QCOMPARE(ew.drivingTimes->item(0)->text(), row);
    // The row must carry no icon.
    QVERIFY(!ew.drivingTimes->item(0)->data(Qt::DecorationRole).isValid());
    // Leaves the polls time to run on, so that the same finish would be noticed if it were listed
    // twice.
    QTest::qWait(200);
    QCOMPARE(ew.drivingTimes->count(), 1);
}

// These bodies all read as a reply with four empty fields.
void TestTimingService::emptyStagePollAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("not JSON") << QByteArray("<html/>");
}

// An empty answer to the stage poll writes no line to the log and no row to the list.
void TestTimingService::emptyStagePollAnswers()
{
    QFETCH(QByteArray, body);
    EventWindow ew;
    ew.answerTimingService = [&](const RecordedRequest &) {
        return ScriptedAnswer::reply(200, body);
    };
    QVERIFY(ew.setEvent());
    ew.stageWatch->setChecked(true);
    // Three polls show that an empty answer doesn't stop the polling.
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() >= 3; }, 6000));
    ew.stageWatch->setChecked(false);
    // An answer to the last poll may still be under way when the watch goes off, and it must not
    // write anything either.
    QTest::qWait(200);
    QCOMPARE(ew.drivingTimes->count(), 0);
    const QString log = ew.dir.logText();
    QCOMPARE(log.count(" Info: "), 2); // "checked", "not checked"
}

// A finish reply that comes in after the watch was switched off must be dropped, though its
// request went out while the watch was on.
void TestTimingService::finishReplyAfterSwitchingOff()
{
    EventWindow ew;
    ew.answerTimingService = [](const RecordedRequest &request) {
        if (request.path == "/api/store")
            return ScriptedAnswer::reply(200, drivingTime("42", "12", "im Ziel"), 400);
        return ScriptedAnswer::reply(200, "{}");
    };
    ew.stageWatch->setChecked(true);
    // Returns as soon as the store has been asked, which leaves the delayed answer outstanding
    // when the watch goes off.
    QVERIFY(ew.sendTime(3, "ZIEL", "10:04:55.05", "12",
                        [&] { return ew.requestsTo("/api/store").size() == 1; }));
    ew.stageWatch->setChecked(false);
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));
    // Twice the 400 given to the answer, so the reply has come in before the list is looked at.
    QTest::qWait(800);
    QCOMPARE(ew.drivingTimes->count(), 0);
}

// The service refuses with status 200 and a text, so the refusal has to be taken from the body;
// the notice repeats that text after its prefix. Setting the event alone sets off the check, as
// the watch stays off.
void TestTimingService::accessCheck()
{
    EventWindow ew;
    ew.answerTimingService = [](const RecordedRequest &) {
        return ScriptedAnswer::reply(200, "kein Zugang");
    };
    QVERIFY(ew.setEvent());
    QVERIFY(waitUntil([&] { return ew.notices.size() == 1; }));
    const QList<RecordedRequest> checks = ew.requestsTo("/api/check");
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks[0].method, QByteArray("POST"));
    QCOMPARE(checks[0].body, QByteArray("EVENT_URL=ev"));
    // Said in the window, red, without a box.
    QCOMPARE(ew.notices, QStringList{"Zeitnahmedienst: kein Zugang"});
    QCOMPARE(ew.currentNotice(), ew.notices[0]);
    QCOMPARE(ew.window.findChild<NoticeBoard *>()->current().kind, NoticeBoard::Kind::Alert);
    QVERIFY(ew.dialogs.seen.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
    // The portal's event stays: its address shows and its checks go on.
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/ev/api.php");
    QVERIFY(
        waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));
    const int portalChecks = ew.requestsTo("/ev/api.php").size();
    // Two more portal checks pass while the count for /api/check stays at one: the timing service
    // is asked once per event set, not periodically.
    QVERIFY(waitUntil([&] { return ew.requestsTo("/ev/api.php").size() >= portalChecks + 2; }));
    QCOMPARE(ew.requestsTo("/api/check").size(), 1);
}

// The caption has a trailing space until the first click and none after switching off, so the two
// texts are compared separately.
void TestTimingService::toggling()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    QCOMPARE(ew.stageWatch->text(), QString("WP Status "));
    ew.stageWatch->click();
    QCOMPARE(ew.stageWatch->text(), QString("Status verbunden"));
    QCoreApplication::processEvents();
    QVERIFY(ew.requestsTo("/api/state").isEmpty()); // the first poll waits for the next tick
    ew.stageWatch->click();
    QCOMPARE(ew.stageWatch->text(), QString("WP Status"));
    const QString log = ew.dir.logText();
    // The dot has to match line breaks as well, because other log lines may stand between the two
    // entries. The order is part of the check.
    QRegularExpression onThenOff(
        R"(\d\d:\d\d:\d\d Info: checked\n.*\d\d:\d\d:\d\d Info: not checked\n)",
        QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(onThenOff.match(log).hasMatch(), qPrintable(log));
}

void TestTimingService::onePollPerTick()
{
    EventWindow ew;
    // A poll skips a tick while the last one is unanswered: the tick stays well above a poll's
    // round trip under the sanitizers on a loaded machine, so that every tick has its poll.
    Timings timings = quickTimings();
    timings.tickMs = 400;
    // Set before the event and before the watch goes on, so that the polls counted below run at
    // the longer tick.
    ew.window.setTimings(timings);
    QVERIFY(ew.setEvent());
    QVERIFY(ew.load({{"WP", "4"}}));
    // Has to be in place before the watch goes on, or the first ticks would be missing from the
    // count.
    TickCounter ticks(ew);
    ew.stageWatch->setChecked(true);
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() >= 3; }, 6000));
    ew.stageWatch->setChecked(false);
    const int ticksWhileOn = ticks.ticksWhileOn;
    QTest::qWait(2 * timings.tickMs); // the last poll reaches the stand-in; no further one goes

    const QList<RecordedRequest> polls = ew.requestsTo("/api/state");
    // Equality checks both directions: no tick without a poll and no second poll within a tick.
    QCOMPARE(polls.size(), ticksWhileOn);
    for (const RecordedRequest &poll : polls) {
        QCOMPARE(poll.method, QByteArray("POST"));
        // Three items and no updated_at, since no row has supplied a cursor yet.
        QCOMPARE(poll.body, QByteArray("veranstaltung=ev&apikey=k%2By&wp=4"));
    }
}

// The cursor comes from poll answers and start replies, not from finish replies. The store
// therefore answers with the stamp "x", which would show up in the next poll if it were taken
// over.
void TestTimingService::cursorFollowsTheTopRow()
{
    EventWindow ew;
    int polls = 0;
    ew.answerTimingService = [&](const RecordedRequest &request) {
        // The path is tested first, so only polls are counted; just the first one brings a change,
        // and the later empty answers must leave the cursor as it is.
        if (request.path == "/api/state" && ++polls == 1)
            return ScriptedAnswer::reply(200, drivingTime("2026-12-15 10:00:01", "7", "im Ziel"));
        if (request.path == "/api/store")
            return ScriptedAnswer::reply(200, drivingTime("x", "12", "im Ziel"));
        return ScriptedAnswer::reply(200, "{}");
    };
    QVERIFY(ew.setEvent());
    QVERIFY(ew.load({{"WP", "4"}}));
    ew.stageWatch->setChecked(true);

    // The first poll has three items; its answer becomes the cursor of the next ones.
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() >= 3; }, 6000));
    QList<RecordedRequest> sent = ew.requestsTo("/api/state");
    QCOMPARE(sent[0].body, QByteArray("veranstaltung=ev&apikey=k%2By&wp=4"));
    // The fourth item is the cursor, added to the three of the first poll.
    QCOMPARE(sent[2].formItems().size(), 4);
    QCOMPARE(EventWindow::item(sent[2], "updated_at"), QString("2026-12-15 10:00:01"));
    QCOMPARE(EventWindow::texts(ew.drivingTimes), QStringList{"Startnr.: 7 Zeit: 1:02.30 im Ziel"});
    QVERIFY(ew.dir.logText().contains(" Info: \"2026-12-15 10:00:01\"\n"));

    // A finish time's row carries no cursor: the poll still asks after the newest change.
    ew.select(4, "ZIEL");
    ew.addClockLine("10:04:55.05");
    ew.confirm("12");
    QVERIFY(waitUntil([&] { return ew.drivingTimes->count() == 2; }));
    // Taken after the finish row is shown, so the wait below ends with a later poll than any
    // recorded by then.
    const int before = ew.requestsTo("/api/state").size();
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() > before; }, 3000));
    sent = ew.requestsTo("/api/state");
    QCOMPARE(EventWindow::item(sent.last(), "updated_at"), QString("2026-12-15 10:00:01"));
    ew.stageWatch->setChecked(false);
}

// The stage is read afresh for the polls: loading gives 4, and choosing 9 in the window is enough
// to change it.
void TestTimingService::stagePolledIsTheCurrentStage()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    QVERIFY(ew.load({{"WP", "4"}}));
    ew.stageWatch->setChecked(true);
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() >= 1; }, 3000));
    QCOMPARE(EventWindow::item(ew.requestsTo("/api/state").last(), "wp"), QString("4"));

    // The stage chosen is polled from the next tick on, before any time is sent.
    ew.select(9, "FAHRZEIT");
    const int before = ew.requestsTo("/api/state").size();
    // A poll already on its way may still carry the old stage; the next one carries the new.
    QVERIFY(waitUntil(
        [&] {
            const QList<RecordedRequest> polls = ew.requestsTo("/api/state");
            return polls.size() > before && EventWindow::item(polls.last(), "wp") == "9";
        },
        3000));
    const int chosen = ew.requestsTo("/api/state").size();
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/state").size() >= chosen + 2; }, 3000));
    ew.stageWatch->setChecked(false);
    // Starts at index chosen - 1, the poll just seen to carry 9. With 5 polls recorded at that
    // point it checks index 4 onwards, so a fall back to stage 4 would be found.
    for (const RecordedRequest &poll : ew.requestsTo("/api/state").mid(chosen - 1))
        QCOMPARE(EventWindow::item(poll, "wp"), QString("9"));
    // Proves that the choice alone moved the polling, as no time was recorded.
    QVERIFY(ew.timeRecords().isEmpty());
}

// Without a timing service the watch refuses to go on, while the portal works as usual and still
// gets the start time.
void TestTimingService::noTimingServiceSet()
{
    EventWindow ew(TestServer::Scheme::Https, false);
    QVERIFY(ew.setEvent());
    QVERIFY(
        waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));
    ew.stageWatch->click();
    // Said in the window, red, without a box.
    QCOMPARE(ew.notices.size(), 1);
    QVERIFY2(ew.currentNotice().startsWith("Kein Zeitnahmedienst eingestellt"),
             qPrintable(ew.currentNotice()));
    QCOMPARE(ew.window.findChild<NoticeBoard *>()->current().kind, NoticeBoard::Kind::Alert);
    QTest::qWait(100);
    QVERIFY(ew.dialogs.seen.isEmpty());
    // The button stays off and says so, as after switching the watch off.
    QVERIFY(!ew.stageWatch->isChecked());
    QCOMPARE(ew.stageWatch->text(), QString("WP Status"));

    ew.select(3, "START A-B");
    ew.addClockLine(manual + "10:04:55.050");
    ew.confirm("12");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1 && ew.clockList->count() == 0; }));
    // Polls or a late store request would have gone out in this time.
    QTest::qWait(quickTicks(5));
    // Only the portal heard of the event: no timing service request, here or beyond.
    for (const RecordedRequest &request : qAsConst(ew.server.requests))
        QVERIFY2(!request.path.startsWith("/api/"), request.path.constData());
    QVERIFY(ew.outside.requests.isEmpty());
    // The refused click must not be logged as a switching on. The leading "Info: " keeps "not
    // checked" from matching.
    QVERIFY(!ew.dir.logText().contains(" Info: checked\n"));
}

// Emptying the address in the event dialog while polls are running has to switch the watch off at
// once and for good, with the same caption as switching it off by hand.
void TestTimingService::clearingTheAddressStopsTheWatch()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.stageWatch->setChecked(true);
    QVERIFY(waitUntil([&] { return !ew.requestsTo("/api/state").isEmpty(); }, 3000));
    // Registered before the action is triggered, because the dialog is modal and the test can't
    // act on it from the lines after the trigger.
    ew.dialogs.then([](QWidget *modal) {
        modal->findChild<QLineEdit *>("timingServiceLineEdit")->clear();
        // Queued, so that OK is clicked from the event loop after this handler has returned and
        // not while it is still running.
        QMetaObject::invokeMethod(
            modal->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
            "click", Qt::QueuedConnection);
    });
    ew.window.findChild<QAction *>("actionVeranstaltung")->trigger();
    QVERIFY(!ew.stageWatch->isChecked());
    QCOMPARE(ew.stageWatch->text(), QString("WP Status"));
    QTest::qWait(300); // a poll already on its way
    // Counted only after the pause, so a poll that left before the address was cleared isn't
    // mistaken for a new one.
    const int polls = ew.requestsTo("/api/state").size();
    QTest::qWait(quickTicks(5));
    QCOMPARE(ew.requestsTo("/api/state").size(), polls);
    // The dialog's OK checked the portal again, but had no timing service to ask.
    QCOMPARE(ew.requestsTo("/api/check").size(), 1);
    QVERIFY(ew.outside.requests.isEmpty());
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestTimingService)
#include "tst_timingservice.moc"
