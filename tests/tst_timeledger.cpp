// The time ledger alone: every change journaled before it is applied, and the journal read back
// giving exactly the ledger's state after every step; the marks and fates of the times.
#include "dispatch/timeledger.h"
#include "journal/journalrecovery.h"
#include "support/ledgersteps.h"

#include <QSignalSpy>
#include <QtTest>

// The tests drive the ledger in two ways. Some call a TimeLedger directly and look at its state;
// the others give LedgerSteps a string of letters, one step a letter, and a step that goes wrong
// returns false and leaves the reason in problem.
class TestTimeLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void journalReadBackIsTheLedger_data();
    void journalReadBackIsTheLedger();
    void randomDaysReadBackTheSame();
    void topmostTimeSkipsInFlightAndLinesWithoutTime();
    void refusedResendIsHeldWithItsOwnNumber();
    void resendAnsweredWithoutStoringStaysAFailureEntry_data();
    void resendAnsweredWithoutStoringStaysAFailureEntry();
    void earlierDayTimesComeBackHeld();
    void reportedStaysOverARestart();
    void resentTimeKeepsItsIdAndArrivalOverARestart();
    void bringingBackLeavesOneTime_data();
    void bringingBackLeavesOneTime();
    void answersFindTheirOwnRecordOnce();
    void linesWithoutTimeAreSweptTogether();
    void everyRequestIsJournaledBeforeItIsApplied();
    void timesInClockLine_data();
    void timesInClockLine();
    void openCounts_data();
    void openCounts();
    void openCountsFollowRandomDays();
};

namespace {

// The clock lines from the top row down, so that one comparison covers both which times are there
// and their order.
QStringList lines(const TimeLedger &ledger)
{
    QStringList texts;
    for (const OpenClockTime &time : ledger.state().clockTimes())
        texts << time.clockLine;
    return texts;
}

// The counts of the status bar from the lists as they stand, to hold the ledger's running counts
// against.
OpenCounts countedAgain(const TimeLedger &ledger)
{
    OpenCounts counts;
    for (int row = 0; row < ledger.state().clockTimes().size(); ++row) {
        const OpenClockTime &time = ledger.state().clockTimes().at(row);
        // A time on its way counts as underway, not here. A line without a time counts only when
        // its checksum is wrong, since it then waits to be dealt with; plain noise does not. A
        // line with two merged times counts once, as the loop goes by rows.
        if (!time.inFlight() && (ledger.state().timesIn(row) > 0 || time.checksumWrong))
            ++(time.held ? counts.held : counts.open);
    }
    counts.underway = int(ledger.state().recordsInFlight().size());
    counts.failures = ledger.state().failures().size();
    return counts;
}

// A time on its way carries no mark of why it was held: sending it under a number decided that.
// The first row of one that does, or -1.
int heldOnItsWay(const TimeLedger &ledger)
{
    for (int row = 0; row < ledger.state().clockTimes().size(); ++row) {
        const OpenClockTime &time = ledger.state().clockTimes().at(row);
        // Any one of the five marks is enough. The tests call this after each step, as a mark left
        // over from an earlier refusal would show just there.
        if (time.inFlight() &&
            (time.held || !time.heldMessage.isEmpty() || !time.heldStartNumber.isEmpty() ||
             !time.heldStage.isEmpty() || time.earlierDay.isValid()))
            return row;
    }
    return -1;
}

// The seed of the random days: ZEITLOTSE_SEED when set, so that a failing run can be repeated,
// else the clock's. Printed either way.
quint32 randomDaysSeed()
{
    bool given = false;
    // given is false both when the variable is missing and when it is no number. The flag is asked
    // and not the value, because 0 is a seed like any other.
    quint32 seed = qEnvironmentVariable("ZEITLOTSE_SEED").toUInt(&given);
    if (!given)
        seed = quint32(QDateTime::currentMSecsSinceEpoch());
    // Printed before the first day runs, so the seed is known even if a step ends the program.
    // Both random tests call this, and with the variable set both use the same seed.
    qInfo("random days with seed %u (ZEITLOTSE_SEED=%u repeats them)", seed, seed);
    return seed;
}

} // namespace

// Each row is a day told in letters, and its name says what happens in it. The same letters serve
// the other tests below, so a step means the same in all of them.
void TestTimeLedger::journalReadBackIsTheLedger_data()
{
    QTest::addColumn<QByteArray>("steps");
    QTest::newRow("stored") << QByteArray("ccSSss");
    QTest::newRow("refused, then retyped") << QByteArray("ccSrSs");
    QTest::newRow("refused, then deleted") << QByteArray("ccSr0Ss");
    QTest::newRow("notice and redirect free the time") << QByteArray("cSNSRSs");
    QTest::newRow("failed, resent, stored") << QByteArray("cSxfs");
    QTest::newRow("failed, resent, refused, retyped") << QByteArray("cStfrSs");
    QTest::newRow("failed, resent, redirect, resent") << QByteArray("cStfRfs");
    QTest::newRow("failed, resent, notice") << QByteArray("cStfN");
    // Both times are unanswered when the restart comes. They wait as failure entries afterwards,
    // and one of them is resent and stored.
    QTest::newRow("in flight at a restart") << QByteArray("ccSSKfs");
    QTest::newRow("held over a restart") << QByteArray("cSrKSs");
    QTest::newRow("earlier day") << QByteArray("ccSrDSsSs");
    QTest::newRow("checksum wrong and merged") << QByteArray("wmcS0S0Ss");
    // The sweep comes before the restart: lines swept away must not return when the journal is
    // read back.
    QTest::newRow("noise swept") << QByteArray("nncnSsWK");
    QTest::newRow("damaged without a time, deleted") << QByteArray("vcSn0WSs");
    QTest::newRow("moved to the top") << QByteArray("cccTSTsS");
    QTest::newRow("deleted, brought back") << QByteArray("cc0bSs");
    // The time has left the list with its answer, and comes back from the sent entry to be sent a
    // second time.
    QTest::newRow("stored, brought back, sent again") << QByteArray("cSsbSs");
    QTest::newRow("resent, stored, brought back") << QByteArray("cStfsbSs");
    QTest::newRow("every line repeated") << QByteArray("cdSdsdcdSdrdTd0dwdKd");
    QTest::newRow("typed in") << QByteArray("ceSSsr");
}

void TestTimeLedger::journalReadBackIsTheLedger()
{
    QFETCH(QByteArray, steps);
    LedgerSteps day;
    // Each letter is checked on its own, so a failure names the first step after which something
    // is wrong, with its index from 0 and its letter, instead of a difference at the end of the
    // day.
    for (int i = 0; i < steps.size(); ++i)
        QVERIFY2(day.step(steps[i]), qPrintable(QStringLiteral("after step %1 (%2): %3")
                                                    .arg(i)
                                                    .arg(QChar(steps[i]))
                                                    .arg(day.problem)));
}

// 200 days of 60 letters drawn at random. Most orders make little sense, such as an answer with
// nothing sent, and the ledger has to stay the same as its journal through those too.
void TestTimeLedger::randomDaysReadBackTheSame()
{
    const QByteArray alphabet(LedgerSteps::alphabet);
    const quint32 seed = randomDaysSeed();
    QRandomGenerator random(seed);
    for (int day = 0; day < 200; ++day) {
        QByteArray steps;
        // bounded(n) gives 0 to n - 1, so each letter can be drawn and the index stays within the
        // alphabet.
        for (int i = 0; i < 60; ++i)
            steps += alphabet.at(int(random.bounded(alphabet.size())));
        LedgerSteps run;
        // The message carries the whole string of steps, which can be put into a row of the table
        // above to repeat that one day without the seed.
        QVERIFY2(run.run(steps), qPrintable(QStringLiteral("seed %1, steps %2: %3")
                                                .arg(seed)
                                                .arg(QString::fromLatin1(steps), run.problem)));
    }
}

void TestTimeLedger::topmostTimeSkipsInFlightAndLinesWithoutTime()
{
    TimeLedger ledger;
    // The noise takes row 0 of the list like any other line, but is passed over when the topmost
    // time is looked for.
    ledger.receiveClockLine("\x01\x02 noise");
    const quint64 first = ledger.receiveClockLine("10:00:01.1");
    const quint64 second = ledger.receiveClockLine("10:00:02.2");
    QCOMPARE(ledger.state().topmostTime(), first);
    QCOMPARE(ledger.state().linesWithoutTime(), 1);
    // The time stays in its row while its record is on its way; just the topmost time moves on to
    // the next car's.
    ledger.sendTime(first, {"12", "3", "ZIEL", "10:00:01.1"}, "36001.1");
    QVERIFY(ledger.state().hasStartNumberInFlight("12"));
    QCOMPARE(ledger.state().topmostTime(), second);
    // Refused: held, and the topmost time again, ahead of the next car's.
    ledger.settle(ledger.state().recordsInFlight().begin()->first, RecordResult::NotStored,
                  "vorhanden");
    QCOMPARE(ledger.state().topmostTime(), first);
    // Row 1, as the noise still stands in row 0: the refused time has kept its place.
    QVERIFY(ledger.state().clockTimes().at(1).held);
    // The number it was refused under and the portal's message stay with the held time.
    QCOMPARE(ledger.state().clockTimes().at(1).heldStartNumber, QString("12"));
    QCOMPARE(ledger.state().clockTimes().at(1).heldMessage, QString("vorhanden"));
    QVERIFY(!ledger.state().hasStartNumberInFlight("12"));
}

void TestTimeLedger::refusedResendIsHeldWithItsOwnNumber()
{
    LedgerSteps day;
    QVERIFY(day.run("ccStf")); // the first time failed and is resent; the second waits
    // On its way again under the id it was taken with, on top.
    QCOMPARE(lines(day.ledger()), (QStringList{"10:00:01.1", "10:00:02.2"}));
    // The ids of a new ledger start at 1, so this is the first line taken and not a line made for
    // the resend.
    QCOMPARE(day.ledger().state().clockTimes().at(0).clockId, quint64(1));
    QVERIFY(day.ledger().state().clockTimes().at(0).inFlight());
    QVERIFY(day.run("r"));
    QCOMPARE(lines(day.ledger()), (QStringList{"10:00:01.1", "10:00:02.2"}));
    // This refers into the ledger's own list, so it is taken after the last step and read before
    // any other could change the list.
    const OpenClockTime &held = day.ledger().state().clockTimes().at(0);
    QVERIFY(held.held);
    QCOMPARE(held.clockId, quint64(1));
    QCOMPARE(held.heldStartNumber, QString("1"));
    // A refusal moves the time from the failure list to the clock time list; an entry left here
    // would let it be sent twice.
    QVERIFY(day.ledger().state().failures().isEmpty());
    QCOMPARE(day.ledger().state().topmostTime(), quint64(1));
}

// The counterpart of the refused resend above: none of these answers stores the time, and none is
// a refusal that puts it back among the clock times.
void TestTimeLedger::resendAnsweredWithoutStoringStaysAFailureEntry_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("notice") << QByteArray("N");
    QTest::newRow("redirect or another 2xx") << QByteArray("R");
    QTest::newRow("500") << QByteArray("x");
    QTest::newRow("timeout") << QByteArray("t");
}

void TestTimeLedger::resendAnsweredWithoutStoringStaysAFailureEntry()
{
    QFETCH(QByteArray, answer);
    LedgerSteps day;
    // Taken, sent, timed out and resent; the row's letter is then the answer to the resend.
    QVERIFY(day.run("cStf" + answer));
    // The resend had put the time back into the clock time list, so it has to leave that list
    // again as the failure entry returns.
    QCOMPARE(day.ledger().state().clockTimes().size(), 0);
    QCOMPARE(day.ledger().state().failures().size(), 1);
    const FailureEntry &entry = day.ledger().state().failures().at(0);
    QCOMPARE(entry.startNumber, QString("1"));
    QCOMPARE(entry.stage, QString("3"));
    QCOMPARE(entry.timeType, QString("ZIEL"));
    QCOMPARE(entry.clockLine, QString("10:00:01.1"));
    // The entry still carries the id from the clock, not just the text of the line, so it can be
    // followed as the same time.
    QCOMPARE(entry.clockId, quint64(1));
}

void TestTimeLedger::bringingBackLeavesOneTime_data()
{
    // The steps up to the answer; the top sent entry is then brought back.
    QTest::addColumn<QByteArray>("steps");
    // The start number the portal has stored the time under, or "" when the answer stored nothing.
    QTest::addColumn<QString>("storedUnder");
    QTest::newRow("own time, stored") << QByteArray("cSs") << "1";
    QTest::newRow("own time, refused") << QByteArray("cSr") << "";
    QTest::newRow("own time, a notice") << QByteArray("cSN") << "";
    QTest::newRow("resent entry, stored") << QByteArray("cStfs") << "1";
    QTest::newRow("resent entry, refused") << QByteArray("cStfr") << "";
    QTest::newRow("resent entry, a notice") << QByteArray("cStfN") << "";
}

// Wherever the time stands after the answer, bringing its entry back leaves it once: on top of
// the clock time list, or still in the failure list where its entry is gone.
void TestTimeLedger::bringingBackLeavesOneTime()
{
    QFETCH(QByteArray, steps);
    QFETCH(QString, storedUnder);
    LedgerSteps day;
    QVERIFY(day.run(steps + "b"));
    // Looks through both lists, since a time that is in the clock times and in the failures at
    // once would be the error sought here. Each comparison adds 1 when true.
    const auto copies = [&] {
        int found = 0;
        for (const OpenClockTime &time : day.ledger().state().clockTimes())
            found += time.clockLine == QLatin1String("10:00:01.1");
        for (const FailureEntry &entry : day.ledger().state().failures())
            found += entry.clockLine == QLatin1String("10:00:01.1");
        return found;
    };
    QCOMPARE(copies(), 1);
    // The clock time list may be empty when the time still waits in the failure list; its id and
    // mark can be checked only where there is a row.
    if (!day.ledger().state().clockTimes().isEmpty()) {
        // The time itself, under the id the clock took it with: never one made anew.
        QCOMPARE(day.ledger().state().topmostTime(), quint64(1));
        // A time brought back after it was stored shows the number it is stored under, "1" here;
        // one that was refused or answered by a notice shows none.
        QCOMPARE(day.ledger().state().clockTimes().at(0).storedUnder, storedUnder);
    }
    // Sent under the next number and stored, it is gone for good; and so after a restart.
    QVERIFY(day.run("SsbK"));
    QVERIFY(copies() <= 1);
}

void TestTimeLedger::earlierDayTimesComeBackHeld()
{
    LedgerSteps day;
    // Two times taken and the first sent, so that the change of day meets one time on its way and
    // one that is free.
    QVERIFY(day.run("ccS"));
    QVERIFY(day.run("D"));
    // The one in flight is a failure entry; the free one is held with its day.
    QCOMPARE(day.ledger().state().failures().size(), 1);
    QCOMPARE(day.ledger().state().clockTimes().size(), 1);
    const OpenClockTime &time = day.ledger().state().clockTimes().at(0);
    QVERIFY(time.held);
    // The day is the one the time was taken on, and the message above the number field of a held
    // time gives it in German order.
    QCOMPARE(time.earlierDay, QDate(2026, 12, 15));
    QCOMPARE(time.heldMessage, QString("vom 15.12.2026"));
    // A second start on the same day marks nothing again.
    QVERIFY(day.run("K"));
    QCOMPARE(day.ledger().state().clockTimes().at(0).earlierDay, QDate(2026, 12, 15));
    // Counted in the text of the journal, with the quotes, so that it is the key that counts:
    // marking the time again on the second start would write it twice.
    QVERIFY(day.journal().count("\"day\"") == 1);
    // Moved to the top by hand, it is free.
    QVERIFY(day.run("T"));
    QVERIFY(!day.ledger().state().clockTimes().at(0).held);
}

// Its early-start report has gone out: so it stays after a restart, deleted and brought back
// too, so that no Enter sends a second one.
void TestTimeLedger::reportedStaysOverARestart()
{
    TimeLedger ledger;
    const quint64 clockId = ledger.receiveClockLine("10:00:55.1");
    // The last argument says that the early-start report has gone out. It is what the flag
    // reported is set from, and the flag must outlive the record.
    const quint64 sent =
        ledger.sendTime(clockId, {"12", "3", "START A-B", "10:00:55.1"}, "36060.0", {}, true);
    // Returned ends the record without storing it and frees the time, so its next Enter would be
    // the one to send a second report.
    ledger.settle(sent, RecordResult::Returned, "Meldung: gesperrt");
    TimeLedger restarted;
    // freshJournal writes the present state as a new journal and recoverJournal reads it, which is
    // a restart without a file.
    restarted.restore(recoverJournal(freshJournal(ledger, QDateTime::currentDateTime())));
    QVERIFY(restarted.state().clockTimes().at(0).reported);
    // Deleting leaves a sent entry, at index 0 as the newest, and bringBack makes the time from
    // it. So the flag has to be kept in that entry too.
    restarted.deleteTime(clockId);
    QVERIFY(restarted.bringBack(restarted.state().sentEntry(0).id));
    QCOMPARE(lines(restarted), QStringList{"10:00:55.1"});
    QVERIFY(restarted.state().clockTimes().at(0).reported);
}

// A time that failed keeps the id and the arrival it was taken with, through the failure list, a
// restart and its resend: the account and the next fresh journal know it as the same time.
void TestTimeLedger::resentTimeKeepsItsIdAndArrivalOverARestart()
{
    // A fixed arrival instead of the present moment, so that a time stamped anew on the way could
    // not equal it by chance.
    const QDateTime arrived(QDate(2026, 12, 15), QTime(10, 0, 1));
    TimeLedger ledger;
    const quint64 clockId = ledger.receiveClockLine("10:00:01.1", false, arrived);
    ledger.settle(ledger.sendTime(clockId, {"12", "3", "ZIEL", "10:00:01.1"}, "36001.1"),
                  RecordResult::Failed, "Portal antwortet nicht (15 s)");
    TimeLedger restarted;
    // The fresh journal is written a minute after the arrival. A reader that took the time of
    // writing for the arrival would be found by the comparison with arrived below.
    restarted.restore(recoverJournal(freshJournal(ledger, arrived.addSecs(60))));
    QCOMPARE(restarted.state().failures().size(), 1);
    // A copy, because the resend below takes the entry out of the failure list while the test
    // still needs its record id.
    const FailureEntry entry = restarted.state().failures().at(0);
    QCOMPARE(entry.clockId, clockId);
    QCOMPARE(entry.arrived, arrived);
    // The resend makes a new record and gives its id; 0 would mean that nothing was sent.
    QVERIFY(restarted.resendFailure(entry.recordId, "36001.1") != 0);
    QCOMPARE(restarted.state().clockTimes().size(), 1);
    QCOMPARE(restarted.state().clockTimes().at(0).clockId, clockId);
    // The row made by the resend shows when the clock took the time, not when it was resent.
    QCOMPARE(restarted.state().clockTimes().at(0).at, arrived);
}

void TestTimeLedger::answersFindTheirOwnRecordOnce()
{
    TimeLedger ledger;
    const quint64 early = ledger.receiveClockLine("10:00:00.1");
    const quint64 late = ledger.receiveClockLine("10:00:01.2");
    const quint64 first = ledger.sendTime(early, {"12", "3", "ZIEL", "10:00:00.1"}, "36000.1");
    const quint64 second = ledger.sendTime(late, {"13", "3", "ZIEL", "10:00:01.2"}, "36001.2");
    QVERIFY(first != 0 && second != 0 && first != second);
    // The time is on its way as 12, so it cannot be sent as 14 as well: the call gives 0 and makes
    // no record.
    QCOMPARE(ledger.sendTime(early, {"14", "3", "ZIEL", "10:00:00.1"}, "36000.1"), quint64(0));
    // The answers come in the other order than the records went out. The id decides which time is
    // settled, so the earlier one stays.
    ledger.settle(second, RecordResult::Confirmed, "ok");
    QCOMPARE(lines(ledger), QStringList{"10:00:00.1"});
    // The record is already settled. A second answer to it must neither make a failure entry nor
    // touch the record still on its way.
    ledger.settle(second, RecordResult::Failed, "late");
    QVERIFY(ledger.state().failures().isEmpty());
    QVERIFY(ledger.state().hasStartNumberInFlight("12"));
    QVERIFY(!ledger.state().hasStartNumberInFlight("13"));
    // Ids are never given twice, so a late answer cannot find a newer record.
    ledger.settle(first, RecordResult::Returned, "Meldung");
    // The notice has freed the time, so it can be sent again, and the new record gets an id of its
    // own.
    const quint64 third = ledger.sendTime(early, {"12", "3", "ZIEL", "10:00:00.1"}, "36000.1");
    QVERIFY(third != first && third != second);
    // This answer belongs to the first record, while the time is on its way under the third. Taken
    // for the third it would remove a time that nobody has confirmed.
    ledger.settle(first, RecordResult::Confirmed, "late");
    QCOMPARE(ledger.state().clockTimes().size(), 1);
}

void TestTimeLedger::linesWithoutTimeAreSweptTogether()
{
    TimeLedger ledger;
    // The spy is set up before the first line comes, so that it sees each removal from the start.
    QSignalSpy removed(&ledger.notifier(), &LedgerNotifier::clockTimeRemoved);
    // Four of the six have no time: control characters, an empty line, and two with a colon but
    // without hours, minutes, seconds and a fraction.
    for (const char *line : {"\x7f\x01", "10:00:01.1", "", "x:y", "10:00:02.2", "12:3"})
        ledger.receiveClockLine(QString::fromLatin1(line));
    QCOMPARE(ledger.state().linesWithoutTime(), 4);
    QCOMPARE(ledger.sweepLinesWithoutTime(), 4);
    QCOMPARE(lines(ledger), (QStringList{"10:00:01.1", "10:00:02.2"}));
    // One signal for each line and not one for the sweep, so a view can take out row after row.
    QCOMPARE(removed.count(), 4);
    // Swept lines leave no deletion entries.
    QCOMPARE(ledger.state().sentCount(), 0);
}

// The journal is the record of what went to the portal, the control room's early-start reports
// included, and each event is written before the ledger shows its change.
void TestTimeLedger::everyRequestIsJournaledBeforeItIsApplied()
{
    // Notes with each event how many clock times the ledger shows at that moment. That number
    // tells whether the event was written before or after the change it describes.
    struct Sink : JournalSink
    {
        const TimeLedger *ledger = nullptr;
        QVector<JournalEvent> events;
        QVector<int> clockTimesWhenWritten;
        void write(const JournalEvent &event) override
        {
            events << event;
            clockTimesWhenWritten << ledger->state().clockTimes().size();
        }
    } sink;
    TimeLedger ledger;
    // Set before the sink is handed over, since write() follows this pointer with the first event.
    sink.ledger = &ledger;
    ledger.setJournal(&sink);
    const quint64 clockId = ledger.receiveClockLine("10:00:55.1");
    // The list was still empty when the event was written, although receiveClockLine has returned
    // and the time is in it by now.
    QCOMPARE(sink.clockTimesWhenWritten, QVector<int>{0});
    const PortalRecord record{"12", "3", "START A-B", "10:00:55.1"};
    // A report does not put the time on its way: the same clock id can be sent right after it.
    ledger.noteReport(clockId, record, "36060.0");
    ledger.sendTime(clockId, record, "36060.0");
    // The line taken, the report and the record, in this order; the indexes below rest on it.
    QCOMPARE(sink.events.size(), 3);
    QCOMPARE(sink.events[1].kind, JournalEventKind::RecordSent);
    QCOMPARE(sink.events[1].request, RequestKind::Report);
    QCOMPARE(sink.events[1].startNumber, QString("12"));
    QCOMPARE(sink.events[2].request, RequestKind::Portal);
    // The value sent, 36060.0 or 10:01:00, goes into the journal and not the 10:00:55.1 of the
    // clock line.
    QCOMPARE(sink.events[2].timeValue, QString("36060.0"));
    // Report and record are the same kind of event about the same start, so they need different
    // ids to tell an answer to one from an answer to the other.
    QVERIFY(sink.events[1].recordId != sink.events[2].recordId);
}

void TestTimeLedger::timesInClockLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("times");
    QTest::newRow("clock") << "14:03:27.41" << 1;
    // Text and spaces in front of the time do not matter, as long as no digit touches it.
    QTest::newRow("typed in") << "Zeiteingabe    10:04:55.050" << 1;
    QTest::newRow("one-digit hour") << "9:05:12.3" << 1;
    // Two records run together in one line are counted as two times, with the line break and the
    // letters between them skipped.
    QTest::newRow("two records merged") << "14:03:27.41\r\nABC14:03:28.52" << 2;
    QTest::newRow("noise") << "\x01\x02?" << 0;
    QTest::newRow("empty") << "" << 0;
    // The fraction is required: without it the line counts as having no time.
    QTest::newRow("no fraction") << "14:03:27" << 0;
    QTest::newRow("placeholder") << "resend dummy" << 0;
    // Without a look at the character in front, the 14:03:27.4 inside this text would be taken for
    // a time.
    QTest::newRow("digits glued on") << "114:03:27.4" << 0;
}

void TestTimeLedger::timesInClockLine()
{
    QFETCH(QString, line);
    QFETCH(int, times);
    // The :: is needed because the test method of the same name hides the free function inside the
    // class.
    QCOMPARE(::timesInClockLine(line), times);
}

void TestTimeLedger::openCounts_data()
{
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QString>("text");
    // In these rows the alert goes with times that need someone to act: it is true where the
    // Sendepuffer or the abgelehnt count is above 0, and open times or times on their way alone do
    // not raise it.
    QTest::addColumn<bool>("alert");
    QTest::newRow("nothing") << QByteArray("")
                             << QString::fromUtf8(
                                    "offen 0 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0")
                             << false;
    QTest::newRow("noise is no time")
        << QByteArray("ccnn")
        << QString::fromUtf8("offen 2 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0") << false;
    QTest::newRow("swept noise") << QByteArray("cnnW")
                                 << QString::fromUtf8(
                                        "offen 1 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0")
                                 << false;
    QTest::newRow("wrong checksum and merged wait for a 0")
        << QByteArray("wm")
        << QString::fromUtf8("offen 2 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0") << false;
    // The damaged line and the time c count as open, the noise n does not. After S nothing is
    // underway and after W the damaged line is still there, which leaves 2.
    QTest::newRow("damaged without a time waits for a 0, and is not swept")
        << QByteArray("vcnSW")
        << QString::fromUtf8("offen 2 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0") << false;
    QTest::newRow("one on its way")
        << QByteArray("ccS")
        << QString::fromUtf8("offen 1 · unterwegs 1 · Sendepuffer 0 · abgelehnt 0") << false;
    QTest::newRow("stored") << QByteArray("cSs")
                            << QString::fromUtf8(
                                   "offen 0 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0")
                            << false;
    QTest::newRow("refused") << QByteArray("ccSr")
                             << QString::fromUtf8(
                                    "offen 1 · unterwegs 0 · Sendepuffer 0 · abgelehnt 1")
                             << true;
    QTest::newRow("refused, sent again")
        << QByteArray("ccSrS")
        << QString::fromUtf8("offen 1 · unterwegs 1 · Sendepuffer 0 · abgelehnt 0") << false;
    // Sending the held time lifted its hold. The notice therefore frees it as a plain open time: 2
    // open with the other one, and 0 refused.
    QTest::newRow("refused, sent again, a notice frees it")
        << QByteArray("ccSrSN")
        << QString::fromUtf8("offen 2 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0") << false;
    QTest::newRow("notice frees the time")
        << QByteArray("cSN")
        << QString::fromUtf8("offen 1 · unterwegs 0 · Sendepuffer 0 · abgelehnt 0") << false;
    QTest::newRow("failed") << QByteArray("ccSx")
                            << QString::fromUtf8(
                                   "offen 1 · unterwegs 0 · Sendepuffer 1 · abgelehnt 0")
                            << true;
    // The resend moves the entry from the failures to underway, so the Sendepuffer goes from 1
    // back to 0; the open 1 is the time taken in between.
    QTest::newRow("failure entry sent again")
        << QByteArray("cSxcf")
        << QString::fromUtf8("offen 1 · unterwegs 1 · Sendepuffer 0 · abgelehnt 0") << false;
    QTest::newRow("resend refused")
        << QByteArray("cStfr")
        << QString::fromUtf8("offen 0 · unterwegs 0 · Sendepuffer 0 · abgelehnt 1") << true;
    // The second S finds no free time and sends nothing. Of three times taken two are then on
    // their way at the restart and become failures, and the third stays open.
    QTest::newRow("unanswered at a restart")
        << QByteArray("cSSccSK")
        << QString::fromUtf8("offen 1 · unterwegs 0 · Sendepuffer 2 · abgelehnt 0") << true;
    // The sent time becomes a failure and the free one is held for its earlier day, which counts
    // as refused. The noise appears in no count.
    QTest::newRow("the next day") << QByteArray("ccnSD")
                                  << QString::fromUtf8(
                                         "offen 0 · unterwegs 0 · Sendepuffer 1 · abgelehnt 1")
                                  << true;
    QTest::newRow("the next day, moved to the top")
        << QByteArray("ccSDT")
        << QString::fromUtf8("offen 1 · unterwegs 0 · Sendepuffer 1 · abgelehnt 0") << true;
    // Sent and freed by a notice, it is held again on the day after: of an earlier day still.
    QTest::newRow("the next day, sent, a notice, the day after")
        << QByteArray("cDSND")
        << QString::fromUtf8("offen 0 · unterwegs 0 · Sendepuffer 0 · abgelehnt 1") << true;
}

// The counts of the status bar, and every change of them announced; a held time sent is held
// no more.
void TestTimeLedger::openCounts()
{
    QFETCH(QByteArray, steps);
    QFETCH(QString, text);
    QFETCH(bool, alert);
    LedgerSteps day;
    for (const char letter : steps) {
        // Kept from before the step, as a restart replaces the ledger. The addresses are compared
        // first, and the old counts are set against the new only when it is still the same ledger.
        const TimeLedger *ledger = &day.ledger();
        const OpenCounts before = ledger->state().openCounts();
        // Listens from before the step, so a change that is made but not announced leaves it empty
        // and fails the test.
        QSignalSpy announced(&ledger->notifier(), &LedgerNotifier::countsChanged);
        QVERIFY2(day.step(letter), qPrintable(day.problem));
        // A restart makes a new ledger, whose window is made afresh.
        if (ledger == &day.ledger() && !(ledger->state().openCounts() == before))
            QVERIFY2(!announced.isEmpty(), qPrintable(QStringLiteral("step %1").arg(letter)));
        QVERIFY2(heldOnItsWay(day.ledger()) < 0,
                 qPrintable(QStringLiteral("step %1: a held time on its way").arg(letter)));
    }
    // The loop checks that changes are announced; the text and the alert are those at the end of
    // the row's steps.
    const OpenCounts counts = day.ledger().state().openCounts();
    QCOMPARE(counts.text(), text);
    QCOMPARE(counts.alert(), alert);
}

void TestTimeLedger::openCountsFollowRandomDays()
{
    const QByteArray alphabet(LedgerSteps::alphabet);
    const quint32 seed = randomDaysSeed();
    QRandomGenerator random(seed);
    for (int day = 0; day < 200; ++day) {
        QByteArray steps;
        LedgerSteps run;
        for (int i = 0; i < 60; ++i) {
            // The letter is added before it is carried out, so the string in a failure message
            // ends with the step that went wrong.
            steps += alphabet.at(int(random.bounded(alphabet.size())));
            QVERIFY2(run.step(steps.back()), qPrintable(run.problem));
            // The ledger keeps its counts running from change to change, and a slip would stay in
            // them unseen. Counting the lists afresh after each step finds it at the step that
            // caused it.
            QVERIFY2(run.ledger().state().openCounts() == countedAgain(run.ledger()),
                     qPrintable(QStringLiteral("seed %1, steps %2: %3, counted again %4")
                                    .arg(seed)
                                    .arg(QString::fromLatin1(steps),
                                         run.ledger().state().openCounts().text(),
                                         countedAgain(run.ledger()).text())));
            QVERIFY2(heldOnItsWay(run.ledger()) < 0,
                     qPrintable(QStringLiteral("seed %1, steps %2: a held time on its way")
                                    .arg(seed)
                                    .arg(QString::fromLatin1(steps))));
        }
    }
}

// Runs without a window; the views are represented here by the notifier's signals alone.
QTEST_GUILESS_MAIN(TestTimeLedger)
#include "tst_timeledger.moc"
