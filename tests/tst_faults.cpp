// A compressed event on a bad day: the portal and timing service go offline, answer slowly or
// not at all, answer 500, break off their answers and present a certificate nobody trusts, at
// random, while the clock's records arrive in random pieces with noise between them. At the
// end every time the clock took must be stored exactly once, none left behind.
#include "app/logfile.h"
#include "demonstration.h"
#include "scriptedoperator.h"
#include "testwindow.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

class TestFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTimeAccountedForOnce();
};

void TestFaults::everyTimeAccountedForOnce()
{
    // The seed is printed as the unsigned number it is; read as an int, one above 2^31 was 0.
    bool given = false;
    const quint32 chosen = qgetenv("ZEITLOTSE_FAULT_SEED").toUInt(&given);
    const quint32 seed = given ? chosen : quint32(QDateTime::currentMSecsSinceEpoch());
    QRandomGenerator random(seed);
    const QStringList modes{"normal", "offline", "slow", "error", "drop", "untrusted", "silent"};
    QStringList schedule;
    double at = 0.5;
    while (at < 14) {
        schedule << QStringLiteral("%1:%2").arg(at).arg(modes[random.bounded(modes.size())]);
        at += 0.6 + random.bounded(1.2);
    }
    schedule << QStringLiteral("%1:normal").arg(at);

    ScratchDirectory dir;
    Demonstration demo;
    // The tests' short tick with the program's own timeouts: a record that times out after the
    // stand-in stored it is sent again and stored twice, which a shorter timeout under load would
    // bring about (seen with 6 s against the stand-in's slow 4 s answers at four tests at once).
    demo.window.setTimings(quickTickOnly());
    QString error;
    QVERIFY2(demo.start(&error), qPrintable(error));
    qInstallMessageHandler(logMessageHandler);
    demo.clock.setNoisy(true, seed);
    QVERIFY(demo.standIn.followSchedule(schedule.join(',')));

    const int times = 60;
    ScriptedOperator timekeeper(demo, times, 200);
    bool finished = false;
    connect(&timekeeper, &ScriptedOperator::finished, this, [&] { finished = true; });
    timekeeper.start();
    const bool done = waitUntil([&] { return finished; }, 200000);
    qInstallMessageHandler(nullptr);
    QVERIFY(done);

    const ScriptedOperator::Summary s = timekeeper.summary();
    printf("seed %u, schedule %s\n"
           "times taken %d, confirmed %d, failed %d, resent %d, noise lines deleted %d (noise sent "
           "%d),\n"
           "message boxes %d, event loaded again %d, stored twice %d, waiting %d, lost %d\n",
           seed, qPrintable(schedule.join(',')), s.taken, s.confirmed, s.failed, s.resent,
           s.noiseDeleted, demo.clock.noiseRecordsSent(), s.messageBoxes, s.eventLoadedAgain,
           s.storedTwice, s.waiting, s.lost);
    fflush(stdout);
    QCOMPARE(s.taken, times);
    QCOMPARE(s.lost, 0);
    QCOMPARE(s.storedTwice, 0);
    QCOMPARE(s.waiting, 0);
    QCOMPARE(s.confirmed, times);
    QCOMPARE(s.noiseDeleted, demo.clock.noiseRecordsSent());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
