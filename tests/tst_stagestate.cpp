/*
 * Checks what a StageState knows after a history of own records and timing service replies, and
 * what warnings follow from it. Most rows spell such a history as short strings, which stageOf
 * replays in order into a fresh state; the tests then ask that state for a car, for the cars on
 * course, or hand it to enterWarnings with the record about to be sent. The correction and journal
 * tests skip the strings and feed records and events directly, as ids, days and event addresses
 * matter there. serviceSeconds and earlyStartText are checked on plain texts, with no state at
 * all.
 */
#include "dispatch/stagestate.h"
#include "journal/journalevent.h"

#include <QtTest>

namespace {

// A stage history, one step a string: "own START 7 36000" (this station's record: time type,
// number, value, optional clock id), "svc START 7 10:00:00.0" or "svc ZIEL 7 1:02.3" (what the
// timing service told).
StageState stageOf(const QStringList &history)
{
    StageState state;
    // Own steps without a fifth field get the ids 101, 102 and so on. A repeated id would make the
    // later step a correction of the earlier one, so each needs its own.
    quint64 clockId = 100;
    for (const QString &step : history) {
        const QStringList f = step.split(QLatin1Char(' '));
        if (f.at(0) == QLatin1String("own")) {
            // A step is split at spaces, so a time type with a space in it cannot be written
            // there; START stands for "START A-B", while ZIEL passes as it is.
            const QString type =
                f.at(1) == QLatin1String("START") ? QStringLiteral("START A-B") : f.at(1);
            const quint64 id = f.size() > 4 ? f.at(4).toULongLong() : ++clockId;
            state.takeOwnRecord({id, QStringLiteral("3"), type, f.at(2), f.at(3).toDouble()});
        } else {
            TimingReply reply;
            reply.startNumber = f.at(2);
            // value() instead of at(), as "svc START 7" has just three fields and then means a
            // start without a time. The trailing space in "svc ZIEL 4 " makes an empty fourth
            // field with the same effect.
            reply.drivingTime = f.value(3);
            // Whatever is not START becomes a finish here, so a misspelt type in a row is not
            // noticed.
            reply.status = f.at(1) == QLatin1String("START") ? QStringLiteral("gestartet")
                                                             : QStringLiteral("im Ziel");
            state.takeServiceReply(QStringLiteral("3"), reply);
        }
    }
    return state;
}

// Five starts a minute apart from 10:00 and their finishes about a minute later.
QStringList fiveFinished()
{
    // Start and finish of a car stand next to each other, ten steps in all, so that mid(0, 8) cuts
    // the list to four complete cars.
    QStringList history;
    const double drive[] = {60, 61, 62, 63, 64};
    for (int car = 1; car <= 5; ++car) {
        // Car 5 gets 36300, which is 10:05:00, so the car 6 that the rows add at 10:06:00 follows
        // a minute behind it.
        const double start = 36000 + 60 * car;
        history << QStringLiteral("svc START %1 %2").arg(car).arg(timeOfDayText(start) + ".0");
        history << QStringLiteral("svc ZIEL %1 %2").arg(car).arg(drivingTimeText(drive[car - 1]));
    }
    return history;
}

} // namespace

// Qt Test finds the private slots by name and runs a test once for each row of the slot with the
// same name and _data at its end, so the two must be renamed together.
class TestStageState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serviceTexts_data();
    void serviceTexts();
    void carsOfAStage_data();
    void carsOfAStage();
    void warningsAtEnter_data();
    void warningsAtEnter();
    void correctionReplacesTheOldRecord();
    void journalBringsTheStageBack();
    void earlyStarts_data();
    void earlyStarts();
};

void TestStageState::serviceTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds"); // -1: none
    // 10 * 3600 + 4 * 60 + 55 = 36295, seconds since midnight. With a single colon, as in the next
    // row, the text is minutes and seconds: 60 + 2.3.
    QTest::newRow("time of day") << "10:04:55.0" << 36295.0;
    QTest::newRow("driving time") << "1:02.3" << 62.3;
    QTest::newRow("seconds") << "62.3" << 62.3;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("words") << "DNF" << -1.0;
    // 75 seconds after the colon make the whole text unreadable; they are not carried over into
    // 2:15.
    QTest::newRow("minutes over 59") << "1:75.0" << -1.0;
    QTest::newRow("negative") << "-3.0" << -1.0;
    // The time in front is a good one; it is the ten digits after the point that leave it without
    // a value.
    QTest::newRow("too long") << "10:04:55.0000000000" << -1.0;
}

void TestStageState::serviceTexts()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    const std::optional<double> read = serviceSeconds(text);
    // The expected -1 stands for no value. Whether there is one is compared first, so a text that
    // should be refused but is read fails here and not by its number.
    QCOMPARE(read.has_value(), seconds >= 0);
    if (read)
        QVERIFY(qAbs(*read - seconds) < 1e-6);
}

void TestStageState::carsOfAStage_data()
{
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("started");
    QTest::addColumn<double>("drivingTime"); // -1: none
    QTest::addColumn<QStringList>("onCourse");
    // The two sources complete each other: the start comes from this station and the driving time,
    // 62.3 s, straight from the service's finish.
    QTest::newRow("own start, service finish")
        << QStringList{"own START 7 36000", "svc ZIEL 7 1:02.3"} << "7" << true << 62.3
        << QStringList{};
    // Here no driving time is told, so it is the difference of the two times of day: 36062.5 -
    // 36000 = 62.5.
    QTest::newRow("service start, own finish")
        << QStringList{"svc START 7 10:00:00.0", "own ZIEL 7 36062.5"} << "7" << true << 62.5
        << QStringList{};
    // 23:59:30 is 86370, so the plain difference is 30 - 86370 = -86340; a day of 86400 s added
    // gives the 60 s expected.
    QTest::newRow("across midnight") << QStringList{"svc START 7 23:59:30.0", "own ZIEL 7 30"}
                                     << "7" << true << 60.0 << QStringList{};
    // Car 8 started at 36060 and car 9 at 36120. Car 7 has started at an unknown time and goes
    // last, although its step is not the earliest time of the three.
    QTest::newRow("out on the stage, earliest first")
        << QStringList{"svc START 9 10:02:00.0", "own START 8 36060", "svc START 7"} << "9" << true
        << -1.0 << QStringList{"8", "9", "7"};
    // A finish alone makes the car known, but neither started nor on course, and without a start
    // or a told time there is no driving time.
    QTest::newRow("finish without start")
        << QStringList{"svc ZIEL 4 "} << "4" << false << -1.0 << QStringList{};
}

void TestStageState::carsOfAStage()
{
    QFETCH(QStringList, history);
    QFETCH(QString, number);
    QFETCH(bool, started);
    QFETCH(double, drivingTime);
    QFETCH(QStringList, onCourse);
    const StageState state = stageOf(history);
    const StageCar *car = state.car("3", number);
    // QVERIFY leaves the test when it fails, so the pointer is not followed for a car the state
    // does not know.
    QVERIFY(car);
    QCOMPARE(car->started, started);
    QCOMPARE(car->drivingTime.has_value(), drivingTime >= 0);
    if (car->drivingTime)
        QVERIFY(qAbs(*car->drivingTime - drivingTime) < 1e-6);
    QStringList out;
    for (const CarOnCourse &c : state.onCourse("3"))
        out << c.startNumber;
    QCOMPARE(out, onCourse);
    // Nothing was recorded for stage "4x", so the same number must not be found there: cars are
    // kept apart by stage.
    QVERIFY(!state.car("4x", number));
}

void TestStageState::warningsAtEnter_data()
{
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("value");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("good finish") << fiveFinished() + QStringList{"svc START 6 10:06:00.0"} << "ZIEL"
                                 << "6" << 36360.0 + 62.0 << QStringList{};
    // Without one known start in the stage, a missing one tells nothing about this car. In the
    // next row the start of 7 is known, so the gap for 21 is worth a warning.
    QTest::newRow("no starts known: no start warning") << QStringList{} << "ZIEL"
                                                       << "21" << 36100.0 << QStringList{};
    QTest::newRow("number not started")
        << QStringList{"svc START 7 10:00:00.0"} << "ZIEL"
        << "21" << 36100.0 << QStringList{"Startnummer 21: kein Start in WP 3 bekannt"};
    QTest::newRow("not started is for the finish only")
        << QStringList{"svc START 7 10:00:00.0"} << "START A-B"
        << "21" << 36100.0 << QStringList{};
    // 36903.2 is 10 h, 15 min and 3.2 s; the message shows whole seconds. It gives the stored
    // time, not the 36950 now being entered.
    QTest::newRow("stored twice by this station")
        << QStringList{"own ZIEL 21 36903.2"} << "ZIEL"
        << "21" << 36950.0
        << QStringList{"Startnummer 21: in WP 3 ZIEL schon gespeichert um 10:15:03"};
    QTest::newRow("start stored twice")
        << QStringList{"own START 21 36840"} << "START A-B"
        << "21" << 36900.0
        << QStringList{"Startnummer 21: in WP 3 START A-B schon gespeichert um 10:14:00"};
    // This finish came from the service and not from an own record, so the text names the source
    // and the driving time instead of a time of day.
    QTest::newRow("finish known from the other station")
        << QStringList{"svc START 21 10:00:00.0", "svc ZIEL 21 1:02.3"} << "ZIEL"
        << "21" << 36070.0
        << QStringList{"Startnummer 21: in WP 3 schon im Ziel (Zeitnahmedienst, Fahrtzeit 1:02.3)"};
    // Driving times 60..64 s: IQR 2 s, margin max(6, 5) = 6 s.
    QTest::newRow("far faster")
        << fiveFinished() + QStringList{"svc START 6 10:06:00.0"} << "ZIEL"
        << "6" << 36360.0 + 53.5
        << QStringList{
               "Startnummer 6: Fahrtzeit 0:53.5 weit unter der schnellsten in WP 3 (1:00.0)"};
    // The slowest is 64 s, so the upper limit is 64 + 6 = 70 s: 69.5 passes and the 71 of the next
    // row does not. Downwards the limit is 60 - 6 = 54 s, which 53.5 misses. The texts quote the
    // fastest and slowest time, not the limits.
    QTest::newRow("just inside the margin")
        << fiveFinished() + QStringList{"svc START 6 10:06:00.0"} << "ZIEL"
        << "6" << 36360.0 + 69.5 << QStringList{};
    QTest::newRow("far slower")
        << fiveFinished() + QStringList{"svc START 6 10:06:00.0"} << "ZIEL"
        << "6" << 36360.0 + 71.0
        << QStringList{
               "Startnummer 6: Fahrtzeit 1:11.0 weit über der langsamsten in WP 3 (1:04.0)"};
    // A driving time of 10 s would be far out, but four known times are too few to compare it
    // with.
    QTest::newRow("four driving times judge nothing")
        << fiveFinished().mid(0, 8) + QStringList{"svc START 6 10:06:00.0"} << "ZIEL"
        << "6" << 36360.0 + 10 << QStringList{};
}

void TestStageState::warningsAtEnter()
{
    QFETCH(QStringList, history);
    QFETCH(QString, timeType);
    QFETCH(QString, number);
    QFETCH(double, value);
    QFETCH(QStringList, warnings);
    const StageState state = stageOf(history);
    // No history uses the id 999, so the record counts as a new time. Comparing whole lists also
    // catches a warning too many.
    QCOMPARE(enterWarnings(state, {999, "3", timeType, number, value}), warnings);
}

// The clock id says which time a record belongs to. A record with a known id but another start
// number moves the time to that number, and takeOwnRecord hands back the record it replaced.
void TestStageState::correctionReplacesTheOldRecord()
{
    StageState state = stageOf({"svc START 14 10:00:00.0", "svc START 15 10:01:00.0"});
    QVERIFY(!state.takeOwnRecord({42, "3", "ZIEL", "14", 36903.0, true}));
    // The same time again under its number (a resend) replaces nothing.
    QVERIFY(!state.takeOwnRecord({42, "3", "ZIEL", "14", 36903.0, true}));
    const std::optional<OwnRecord> old = state.takeOwnRecord({42, "3", "ZIEL", "15", 36903.0});
    QVERIFY(old);
    QCOMPARE(old->startNumber, QString("14"));
    // The replaced record keeps its own flag, though the new one was given without it.
    QVERIFY(old->toTimingService);
    // Only the finish is taken from 14: the car itself is still known by its start, which is why
    // car() can be followed here.
    QVERIFY(!state.car("3", "14")->finished);
    QVERIFY(state.car("3", "15")->finished);
    QVERIFY(!state.ownRecord("3", "ZIEL", "14"));
    // No stored-twice warning for 14 any more: its finish went to 15.
    QCOMPARE(enterWarnings(state, {43, "3", "ZIEL", "14", 36950.0}), QStringList{});
}

void TestStageState::journalBringsTheStageBack()
{
    const QDate day(2026, 12, 15);
    const QDateTime at(day, QTime(10, 0));
    // The first event is one to recall. Each of the others differs in one respect: a report
    // instead of a record, a start told by the service for this event, one for another event, one
    // from the day before.
    QVector<JournalEvent> events{
        JournalEvent::recordSent(1, 5, "3", "ZIEL", "21", "36903.2", "10:15:03.20",
                                 RequestKind::Portal, at),
        JournalEvent::recordSent(2, 6, "3", "START A-B", "22", "36840.0", "10:13:53.41",
                                 RequestKind::Report, at),
        JournalEvent::stageReport("3", "START", "23", "10:01:00.0", "https://p/ev", at),
        JournalEvent::stageReport("3", "START", "24", "10:02:00.0", "https://p/other", at),
        JournalEvent::stageReport("3", "START", "25", "10:03:00.0", "https://p/ev", at.addDays(-1)),
    };
    StageState state;
    for (const JournalEvent &event : events) {
        // Through the journal's own lines, as a restart reads them.
        const JournalLine read = readJournalLine(journalLine(event).trimmed());
        QCOMPARE(read.kind, JournalLine::Event);
        state.recall(read.event, day, "https://p/ev");
    }
    // The journal holds no answer to this record; that it was sent is enough to bring it back.
    QVERIFY(state.ownRecord("3", "ZIEL", "21"));
    QVERIFY(!state.car("3", "22")); // a report is no record
    // 10:01:00.0 is 36060. Whole seconds are exact in a double, so == is enough here.
    QVERIFY(state.car("3", "23") && *state.car("3", "23")->start == 36060.0);
    QVERIFY(!state.car("3", "24")); // another event
    QVERIFY(!state.car("3", "25")); // another day
}

void TestStageState::earlyStarts_data()
{
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("nettozeit");
    QTest::addColumn<QString>("text");
    // The sent 36840.0 is 10:14:00 and the clock took 36833.41, so the car was 6.59 s early, shown
    // as 6,6 with a decimal comma.
    QTest::newRow("early") << "AN  700    3 M4 10:13:53.41000"
                           << "START A-B"
                           << "36840.0"
                           << "Frühstart 6,6 s: 10:13:53.41 gesendet als 10:14:00";
    // 3.1 s after the sent minute is a late start, not an early one, and gives an empty text.
    QTest::newRow("on its own minute") << "AN  700    3 M4 10:14:03.10000"
                                       << "START A-B"
                                       << "36840.0"
                                       << "";
    // 23:59:52 lies 8 s before the sent 0.0 only when the day's end is taken into account.
    QTest::newRow("across midnight") << "AN  700    3 M4 23:59:52.00000"
                                     << "START A-B"
                                     << "0.0"
                                     << "Frühstart 8,0 s: 23:59:52.00 gesendet als 00:00:00";
    QTest::newRow("other time type") << "AN  700    3 M4 10:13:53.41000"
                                     << "ZIEL"
                                     << "36840.0"
                                     << "";
}

void TestStageState::earlyStarts()
{
    QFETCH(QString, clockLine);
    QFETCH(QString, timeType);
    QFETCH(QString, nettozeit);
    QFETCH(QString, text);
    QCOMPARE(earlyStartText(clockLine, timeType, nettozeit), text);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class stands in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStageState)
#include "tst_stagestate.moc"
