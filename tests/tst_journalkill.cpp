// The timekeeper's program killed (SIGKILL) at random moments while the clock takes times and
// the portal stores or refuses them and the timekeeper corrects refused numbers, and started
// again each time in the same working directory. After every
// start, each clock time it had listed is stored at the portal or back in one of its lists; at
// the end every one is stored, each for its own car, and a time is stored twice only where its
// record was in flight at a kill. The program runs as a child process
// (killedtimekeeper.cpp); the portal stand-in and the clock's line belong to this test.
#include "testserver.h"
#include "testwindow.h"
#include "virtualserialline.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

class TestJournalKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedAtRandomLosesNoTime_data();
    void killedAtRandomLosesNoTime();
};

namespace {

const int firstSecond = 36000; // car k's time is taken at 10:00:00 + k seconds

QString clockLineOf(int car)
{
    return QTime(0, 0).addSecs(firstSecond + car).toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral(".0");
}

int carOfClockLine(const QString &line)
{
    const QTime time = QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss"));
    return time.isValid() ? time.msecsSinceStartOfDay() / 1000 - firstSecond : -1;
}

QString formItem(const RecordedRequest &request, const QString &key)
{
    for (const auto &pair : request.formItems())
        if (pair.first == key)
            return pair.second;
    return QString();
}

// One start of the program, as it reported itself on stdout.
struct Run
{
    QStringList restoredClockTimes;
    QStringList restoredFailures;
    bool ready = false;
    bool idle = false;
    QMap<int, int> settled; // car -> answers taken in
    QString pending;        // an unfinished output line

    void read(QProcess &child, QSet<QString> *listed)
    {
        pending += QString::fromUtf8(child.readAllStandardOutput());
        int end;
        while ((end = pending.indexOf(QLatin1Char('\n'))) >= 0) {
            const QString line = pending.left(end);
            pending.remove(0, end + 1);
            const QString what = line.section(QLatin1Char(' '), 0, 0);
            const QString text = line.section(QLatin1Char(' '), 1);
            if (what == QLatin1String("restored-clock"))
                restoredClockTimes << text;
            else if (what == QLatin1String("restored-failure"))
                restoredFailures << text;
            else if (what == QLatin1String("ready"))
                ready = true;
            else if (what == QLatin1String("idle"))
                idle = true;
            else if (what == QLatin1String("listed"))
                listed->insert(text);
            else if (what == QLatin1String("settled"))
                ++settled[text.toInt()];
        }
    }
};

} // namespace

void TestJournalKill::killedAtRandomLosesNoTime_data()
{
    QTest::addColumn<quint32>("seed");
    bool given = false;
    const quint32 chosen = qgetenv("ZEITLOTSE_KILL_SEED").toUInt(&given);
    if (given) {
        const quint32 seed = chosen;
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
        return;
    }
    const auto base = quint32(QDateTime::currentMSecsSinceEpoch() % 1000000);
    for (quint32 seed = base; seed < base + 3; ++seed)
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void TestJournalKill::killedAtRandomLosesNoTime()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    VirtualSerialLine clock;
    if (!clock.isOpen())
        QSKIP("no pseudo-terminals on this machine");
    QTemporaryDir work;
    QVERIFY(work.isValid());

    // The portal: drops one request in eight unanswered and unstored, leaves one in eight
    // hanging, stores the others and answers after up to 0.4 s.
    struct Stored
    {
        int car;      // the start number sent
        int clockCar; // the car whose clock time was sent
        int run;
    };
    QList<Stored> stored;
    QMap<int, int> sentInRun; // car -> records received in the current run
    const int kills = 5;
    int run = 0;
    TestServer portal;
    QVERIFY(portal.start());
    portal.setResponder([&](const RecordedRequest &request) {
        if (!request.body.contains("ACTION=ZEIT_SPEICHERN"))
            return ScriptedAnswer::reply(200); // the address check passes
        const int car = formItem(request, "STARTNUMMER").toInt();
        // A mistyped number: refused, stored nowhere; the timekeeper corrects it.
        if (car >= 1000)
            return ScriptedAnswer::reply(200, R"({"status":400,"msg":"Startnummer unbekannt"})");
        ++sentInRun[car];
        const int fate = random.bounded(8);
        if (fate == 0)
            return ScriptedAnswer::of(ScriptedAnswer::Drop);
        // Hangs without storing (a dead link behind it): such a record is in flight at the
        // kill and nobody has it but the journal. Not in the last start, which would wait for
        // the transfer timeout.
        if (fate == 1 && run <= kills)
            return ScriptedAnswer::of(ScriptedAnswer::Silent);
        const double value = formItem(request, "ZEIT").replace(',', '.').toDouble();
        stored << Stored{car, int(std::lround(value)) - firstSecond, run};
        return ScriptedAnswer::reply(200, R"({"status":201,"msg":"Zeit gespeichert"})",
                                     int(random.bounded(400)));
    });

    const QString eventFile = work.filePath("event.konf");
    {
        QSettings event(eventFile, QSettings::IniFormat);
        event.setValue("OnlinePortal", portal.baseUrl() + "/");
        event.setValue("VerzeichnisName", "ev");
        event.setValue("ApiKey", "kill-test-key");
    }

    QMap<int, qint64> writtenBeforeKill; // car -> ms from its time's last byte to the kill
    QSet<QString> listed;                // clock lines shown by any start
    QMap<int, int> mayRepeat;            // car -> records in flight at a kill
    // Records the portal received in a start and whose answer that start never took in. The
    // portal reads requests only while this test's loop runs, so a record that left in the last
    // moment before a kill is counted in the next start, the last one included.
    const auto countUnsettled = [&](const Run &start) {
        for (auto sent = sentInRun.cbegin(); sent != sentInRun.cend(); ++sent)
            if (sent.value() > start.settled.value(sent.key()))
                mayRepeat[sent.key()] += sent.value() - start.settled.value(sent.key());
    };
    int taken = 0, restoredClockTimes = 0, restoredFailures = 0, backInALists = 0;
    for (run = 1; run <= kills + 1; ++run) {
        const bool last = run == kills + 1;
        sentInRun.clear();
        Run start;
        QProcess child;
        child.setWorkingDirectory(work.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        connect(&child, &QProcess::readyReadStandardOutput, this,
                [&] { start.read(child, &listed); });
        // The times shown before the kill. Those the clock took in its last moment may still wait
        // on the line and are read by this start before it is ready: they are in its list, but
        // not among the times it brought back from its journal.
        const QSet<QString> listedBefore = listed;
        QStringList arguments{eventFile, clock.portName()};
        if (last)
            arguments << "--finish";
        child.start(KILLED_TIMEKEEPER, arguments);
        QVERIFY2(waitUntil([&] { return start.ready; }, 30000),
                 qPrintable(QString("seed %1: start %2 never became ready").arg(seed).arg(run)));

        // Every time shown before the kill is stored or back in a list of this start.
        restoredClockTimes += start.restoredClockTimes.size();
        restoredFailures += start.restoredFailures.size();
        for (const QString &entry : qAsConst(start.restoredFailures)) {
            // As the row shows it: time, stage, time type, "Startnr. 17".
            const QStringList fields = entry.split("   ");
            QCOMPARE(fields.size(), 4);
            QVERIFY2(fields[3].startsWith("Startnr. "), qPrintable(entry));
            // Still its own car, or its mistyped number (car + 1000) that the portal refuses.
            QCOMPARE(fields[3].section(' ', 1).toInt() % 1000, carOfClockLine(fields[0]));
        }
        for (const QString &line : listedBefore) {
            const int car = carOfClockLine(line);
            const bool isStored = std::any_of(stored.begin(), stored.end(),
                                              [&](const Stored &s) { return s.clockCar == car; });
            const bool isBack =
                start.restoredClockTimes.contains(line) ||
                std::any_of(start.restoredFailures.begin(), start.restoredFailures.end(),
                            [&](const QString &e) { return e.startsWith(line + "   "); });
            backInALists += !isStored && isBack;
            QVERIFY2(isStored || isBack, qPrintable(QString("seed %1: after kill %2, %3 is lost")
                                                        .arg(seed)
                                                        .arg(run - 1)
                                                        .arg(line)));
        }

        if (last) {
            QVERIFY2(waitUntil([&] { return start.idle; }, 120000),
                     qPrintable(QString("seed %1: the last start never finished").arg(seed)));
            child.kill();
            child.waitForFinished();
            start.read(child, &listed);
            countUnsettled(start);
            break;
        }
        // The clock takes one to three times every 0.1 to 0.3 s until the kill, 0.3 to 2.5 s after
        // the start; the kill may come at any point of the way from the clock to the portal.
        QElapsedTimer running;
        running.start();
        const qint64 killAt = 300 + random.bounded(2200);
        qint64 nextTime = 0;
        QVERIFY(waitUntil(
            [&] {
                if (running.elapsed() >= nextTime) {
                    // Sometimes several cars at once: their times wait in the list.
                    for (int burst = 1 + random.bounded(3); burst > 0; --burst) {
                        clock.write("ABC" + clockLineOf(++taken).toLatin1() + "\r\n");
                        writtenBeforeKill[taken] = killAt - running.elapsed();
                    }
                    nextTime = running.elapsed() + 100 + random.bounded(200);
                }
                return running.elapsed() >= killAt;
            },
            10000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        clock.endExclusiveUse();
        start.read(child, &listed);
        countUnsettled(start);
    }

    // At the end: every time the clock took is stored, for its own car, once, unless its
    // record was in flight at a kill. A time whose bytes reached the line in the last moment
    // before a kill may have been read by the dying program and never written anywhere, as
    // bytes in a driver's buffer are lost when a program dies; such a time is counted apart.
    // One that had a second to be read, or that was listed, must be there.
    int lost = 0, onTheLine = 0, misfiled = 0, storedTwice = 0, unexplained = 0;
    QMap<int, int> stores;
    for (const Stored &s : qAsConst(stored)) {
        misfiled += s.car != s.clockCar;
        ++stores[s.clockCar];
    }
    QStringList problems;
    for (int car = 1; car <= taken; ++car) {
        const int count = stores.value(car);
        const bool wasListed = listed.contains(clockLineOf(car));
        if (count == 0 && !wasListed && writtenBeforeKill.value(car) < 1000) {
            ++onTheLine;
        } else if (count == 0) {
            ++lost;
            problems << QString("%1 lost (%2, written %3 ms before a kill)")
                            .arg(clockLineOf(car), wasListed ? "listed" : "never listed")
                            .arg(writtenBeforeKill.value(car));
        }
        if (count > 1) {
            storedTwice += count - 1;
            if (count - 1 > mayRepeat.value(car)) {
                ++unexplained;
                problems << QString("%1 stored %2 times").arg(clockLineOf(car)).arg(count);
            }
        }
    }
    printf("seed %u: %d kills, %d clock times taken, %d listed, back after the kills: %d in "
           "the clock list and %d in the failure list (%d not yet stored), %d stored, %d stored "
           "twice (in flight at a kill), misfiled %d, on the line at a kill and never read %d, "
           "lost %d\n",
           seed, kills, taken, int(listed.size()), restoredClockTimes, restoredFailures,
           backInALists, int(stored.size()), storedTwice, misfiled, onTheLine, lost);
    fflush(stdout);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    QCOMPARE(misfiled, 0);
    QCOMPARE(lost, 0);
    QCOMPARE(unexplained, 0);
}

QTEST_MAIN(TestJournalKill)
#include "tst_journalkill.moc"
