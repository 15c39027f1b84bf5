#include "clock/clockrecords.h"
#include "clocksimulator.h"
#include "dispatch/sendrules.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"
#include "portalstandin.h"
#include "testwindow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSerialPort>
#include <QtTest>

namespace {

// The fields are copied out so that a test can compare them after the reply object is gone. A
// request that got no HTTP response has status 0, and then only error tells what happened.
struct Answer
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// One request the way the program's worker sends it: a form body, answered in full.
Answer send(QNetworkAccessManager &network, const QByteArray &method, const QString &url,
            const QByteArray &body)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    waitUntil([&] { return reply->isFinished(); }, 15000);
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  reply->readAll(), reply->error()};
    // The reply belongs to the caller, so it is released here, after status, body and error have
    // been read from it.
    reply->deleteLater();
    return answer;
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once, before the first test, so what it sets up holds for every
    // connection made below.
    void initTestCase() { TestServer::trustTestCertificate(); }
    void standInSpeaksThePortalProtocol();
    void standInSpeaksTheTimingService();
    void standInFailsOnRequest();
    void clockRecordsReachTheReader();
    void scriptedDemonstrationLosesNothing();
};

void TestDemo::standInSpeaksThePortalProtocol()
{
    PortalStandIn standIn("rallye", "geheim+1");
    QVERIFY(standIn.start());
    QNetworkAccessManager network;
    const QString event = standIn.portalBase() + "rallye/api.php";

    // Acceptance is an empty body, and a refusal is text in the body. The tests therefore compare
    // the body, not just the HTTP status.
    Answer check = send(network, "POST", event, addressCheckBody("geheim+1"));
    QCOMPARE(check.status, 200);
    QVERIFY(check.body.isEmpty());
    check = send(network, "POST", event, addressCheckBody("falsch"));
    QCOMPARE(check.body, QByteArray("API-Key falsch"));

    // A '+' of the key goes as %2B, and the stand-in reads it back as '+'.
    const Answer stored = send(network, "POST", event,
                               portalTimeRecordBody("geheim+1", "3", "ZIEL", "36295.0", "12"));
    // This status comes out of the reply's body, not from the HTTP header, which is why the body
    // alone is passed on.
    const PortalReply reply = readPortalReply(stored.body);
    QCOMPARE(reply.status, 201);
    QVERIFY(confirmsTime(reply));
    QCOMPARE(standIn.storedTimes().size(), 1);
    const PortalStandIn::StoredTime time = standIn.storedTimes()[0];
    QCOMPARE((QStringList{time.stage, time.type, time.startNumber, time.time}),
             (QStringList{"3", "ZIEL", "12", "36295.0"}));

    // An early start report is also answered with 201 but adds no stored time, so 201 alone does
    // not prove that a time was stored.
    const Answer report = send(network, "POST", event, earlyStartReportBody("geheim+1", "3", "12"));
    QCOMPARE(readPortalReply(report.body).status, 201);
    QCOMPARE(standIn.storedTimes().size(), 1);

    // Start number 13 has not been sent before, so the unchanged count of 1 shows a refusal and
    // not a repeat of number 12.
    const Answer wrongKey =
        send(network, "POST", event, portalTimeRecordBody("x", "3", "ZIEL", "36295.0", "13"));
    QVERIFY(!confirmsTime(readPortalReply(wrongKey.body)));
    QCOMPARE(standIn.storedTimes().size(), 1);
}

void TestDemo::standInSpeaksTheTimingService()
{
    PortalStandIn standIn("rallye", "k");
    QVERIFY(standIn.start());
    QNetworkAccessManager network;
    const QString store = standIn.timingServiceBase() + "/api/store";
    const QString state = standIn.timingServiceBase() + "/api/state";

    QCOMPARE(
        send(network, "POST", standIn.timingServiceBase() + "/api/check", accessCheckBody("rallye"))
            .body,
        QByteArray());
    QVERIFY(!send(network, "POST", standIn.timingServiceBase() + "/api/check",
                  accessCheckBody("andere"))
                 .body.isEmpty());

    // 36000.0 is seconds since midnight, 10 * 3600, hence 10:00:00.0 in the row.
    const TimingReply started = readTimingReply(
        send(network, "POST", store, startTimeBody("rallye", "k", "2", "7", "36000.0")).body);
    QCOMPARE(drivingTimeRow(started, false), QString("Startnr.: 7 um 10:00:00.0 gestartet"));
    // The finish goes to the same address with PUT instead of POST. The driving time is the
    // difference from the stored start: 36304.5 - 36000.0 = 304.5 s, or 5:04.5.
    const TimingReply finished = readTimingReply(
        send(network, "PUT", store, finishTimeBody("rallye", "k", "2", "7", "36304.5")).body);
    QCOMPARE(drivingTimeRow(finished, true), QString("Startnr.: 7 Zeit: 5:04.5 im Ziel"));

    // The poll reports the oldest change after its cursor; without one, the stage's first, so
    // that a station that has heard nothing yet learns the stage from its beginning.
    const TimingReply first = readTimingReply(
        send(network, "POST", state, stageStatePollBody("rallye", "k", "2", std::nullopt)).body);
    QCOMPARE(first.updatedAt, started.updatedAt);
    QCOMPARE(first.status, QString("gestartet"));
    const TimingReply next = readTimingReply(
        send(network, "POST", state, stageStatePollBody("rallye", "k", "2", started.updatedAt))
            .body);
    QCOMPARE(next.updatedAt, finished.updatedAt);
    QCOMPARE(next.drivingTime, QString("5:04.5"));
    // The cursor is exclusive: polling with the newest change's own stamp gives an empty status,
    // so a station does not receive that change twice.
    QCOMPARE(readTimingReply(send(network, "POST", state,
                                  stageStatePollBody("rallye", "k", "2", finished.updatedAt))
                                 .body)
                 .status,
             QString());
    // Changes are kept apart by stage. The same cursor that yielded the finish on stage 2 finds
    // nothing on stage 3.
    QCOMPARE(readTimingReply(send(network, "POST", state,
                                  stageStatePollBody("rallye", "k", "3", started.updatedAt))
                                 .body)
                 .status,
             QString());
}

void TestDemo::standInFailsOnRequest()
{
    PortalStandIn standIn("rallye", "k");
    QVERIFY(standIn.start());
    QVERIFY(standIn.followSchedule("0:error"));
    // A schedule whose time is not a number is refused, and the one accepted before still takes
    // effect, as the wait for Error shows.
    QVERIFY(!standIn.followSchedule("soon:offline"));
    QNetworkAccessManager network;
    const QString event = standIn.portalBase() + "rallye/api.php";
    // The request must not go out before the mode has changed, or it could be answered normally
    // and stored, which would break the last check.
    QVERIFY(waitUntil([&] { return standIn.mode() == PortalStandIn::Mode::Error; }));
    QCOMPARE(
        send(network, "POST", event, portalTimeRecordBody("k", "3", "ZIEL", "1.0", "1")).status,
        500);
    // Error mode still answers with HTTP 500, while Offline and Drop surface as a network error,
    // so these two are checked through error and not status.
    standIn.setMode(PortalStandIn::Mode::Offline);
    QVERIFY(
        send(network, "POST", event, portalTimeRecordBody("k", "3", "ZIEL", "1.0", "1")).error !=
        QNetworkReply::NoError);
    standIn.setMode(PortalStandIn::Mode::Drop);
    QVERIFY(
        send(network, "POST", event, portalTimeRecordBody("k", "3", "ZIEL", "1.0", "1")).error !=
        QNetworkReply::NoError);
    QVERIFY(standIn.storedTimes().isEmpty());
}

void TestDemo::clockRecordsReachTheReader()
{
    ClockSimulator clock;
    QVERIFY(clock.open());
    QSerialPort port(clock.lineName());
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QList<QTime> times{QTime(10, 4, 55, 50), QTime(9, 0, 0, 0), QTime(23, 59, 59, 990)};
    for (const QTime &time : times)
        clock.take(time);

    ClockRecordCutter cutter;
    QStringList lines;
    // Bytes arrive in pieces of any size, so one read may complete no record or several. The
    // condition itself collects the lines on each call, and the cutter keeps an unfinished rest
    // for the next.
    QVERIFY(waitUntil([&] {
        lines += ClockRecordCutter::texts(cutter.append(port.readAll()));
        return lines.size() == times.size();
    }));
    QCOMPARE(lines, (QStringList{"10:04:55.05", "09:00:00.00", "23:59:59.99"}));
    // 10:04:55 is 36000 + 240 + 55 = 36295 s. The time is cut to tenths, so the .05 becomes .0 and
    // is not rounded up.
    QCOMPARE(timeValue(readClockTime(lines[0]), "ZIEL").nettozeit, QString("36295.0"));
    QVERIFY(cutter.pending().isEmpty());
    QCOMPARE(clock.recordsSent(), 3);
    QCOMPARE(ClockSimulator::wireTimeMs(ClockSimulator::record(1, times[0]).size()), 17);
}

void TestDemo::scriptedDemonstrationLosesNothing()
{
    // Declared before the process, so it outlives it: if a check fails early, the QProcess
    // destructor ends the demo before the directory object goes.
    ScratchDirectory dir;
    QProcess demo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    demo.setProcessEnvironment(environment);
    // The relative screenshot name and the demo's own folder resolve against this directory, where
    // the checks below look for them.
    demo.setWorkingDirectory(dir.path());
    // The outage lasts from 1 to 2.5 on the schedule, in the middle of the 12 scripted times, so
    // some sends must fail first and be confirmed later.
    demo.start(DEMO_PROGRAM, {"--scripted", "12", "--portal-schedule", "1:offline,2.5:normal",
                              "--screenshot", "demo.png"});
    QVERIFY(demo.waitForStarted());
    QVERIFY(demo.waitForFinished(180000));
    const QString out = QString::fromUtf8(demo.readAllStandardOutput());
    QVERIFY2(demo.exitCode() == 0, qPrintable(out + demo.readAllStandardError()));
    QVERIFY2(out.contains("times taken: 12 of 12\n"), qPrintable(out));
    QVERIFY(out.contains("confirmed by the portal: 12\n"));
    QVERIFY(out.contains("lost: 0\n"));
    // The timing service shares the outage, so how many finishes got their driving time varies.
    QVERIFY(QRegularExpression("driving times listed: [1-9]").match(out).hasMatch());
    QRegularExpression failed("failed \\(failure list\\): (\\d+)\n");
    // Without a match captured(1) is empty and toInt() gives 0, so a missing line fails here too.
    // Together with 12 confirmed and 0 lost, it shows that failed sends were recovered.
    QVERIFY(failed.match(out).captured(1).toInt() > 0); // the portal's offline time left its mark
    // QFileInfo reports size 0 for a file that does not exist, so this covers both a missing and
    // an empty screenshot.
    QVERIFY(QFileInfo(dir.path() + "/demo.png").size() > 0);
    // Its log and journal are its own: nothing of it is left where the program would find it.
    QVERIFY(QFileInfo(dir.path() + "/zeitlotse-demo/log").size() > 0);
    QVERIFY(QFileInfo(dir.path() + "/zeitlotse-demo/zeitlotse.journal").size() > 0);
    QVERIFY(!QFileInfo::exists(dir.path() + "/zeitlotse.journal"));
    QVERIFY(!QFileInfo::exists(dir.path() + "/log"));
}

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included below,
// after the class.
QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
