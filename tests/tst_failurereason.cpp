/*
 * Holds the German texts for failed network requests to fixed wording, reached by three routes.
 * One passes error values straight to failureReason, one passes stored strings to
 * failureReasonFromJournal, and one lets a Worker run real requests against a local TestServer and
 * reads the finished reply. Each route is a table: the function ending in _data fills the rows,
 * and QtTest runs its partner once per row. The routes share the expected texts below, so a change
 * of wording has to hold for live and stored failures alike. A separate loop walks through Qt's
 * whole error enum, so that an error without a row of its own is noticed too.
 */
#include "net/failurereason.h"
#include "net/worker.h"
#include "online/failuretext.h"
#include "testserver.h"
#include "testwindow.h"

#include <QtTest>

// QtTest keeps table cells as QVariant, so a type used in addColumn or QFETCH must be known to the
// meta type system. The declarations stand outside any namespace and before the first use, as the
// macro demands.
Q_DECLARE_METATYPE(ScriptedAnswer)
Q_DECLARE_METATYPE(FailurePeer)
Q_DECLARE_METATYPE(OwnAbort::Reason)

namespace {

// Expected in more than one table. The texts with an umlaut are decoded explicitly as UTF-8.
const QString portalRefused = QStringLiteral("keine Verbindung zum Portal (Verbindung abgewiesen)");
const QString portalClosed = QStringLiteral("Portal hat die Verbindung getrennt");
const QString portalUntrusted = QString::fromUtf8("Zertifikat des Portals nicht vertrauenswürdig");
const QString portalNoNetwork = QStringLiteral("keine Verbindung zum Portal (kein Netzwerk)");
const QString portalProxy =
    QString::fromUtf8("keine Verbindung zum Portal (Proxy-Fehler, Proxy-Einstellungen prüfen)");
const QString portalOther = QStringLiteral("Netzwerkfehler beim Portal");

} // namespace

class TestFailureReason : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this once before the first test function, so the certificate is set up before
    // any request over https goes out.
    void initTestCase() { TestServer::trustTestCertificate(); }

    // QtTest finds a table by name: the test function's name plus _data. Renaming one of a pair
    // without the other leaves the test without its rows.
    void liveFailures_data();
    void liveFailures();
    void everyNetworkErrorHasAGermanReason();
    void olderJournalTexts_data();
    void olderJournalTexts();
    void failedRequestsOfTheWorker_data();
    void failedRequestsOfTheWorker();
};

void TestFailureReason::liveFailures_data()
{
    // Cells are matched to columns by position and must have exactly the column's type, so the
    // order of the << values follows the order here. The names in quotes are what QFETCH looks up.
    // A plain string literal is stored as QString and fits the last column.
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<OwnAbort::Reason>("own");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<FailurePeer>("peer");
    QTest::addColumn<QString>("expected");

    using E = QNetworkReply;
    const auto none = OwnAbort::Reason::None;
    const auto timeout = OwnAbort::Reason::Timeout;
    const auto tooLarge = OwnAbort::Reason::TooLarge;
    const auto portal = FailurePeer::Portal;
    const auto service = FailurePeer::TimingService;

    QTest::newRow("refused") << E::ConnectionRefusedError << 0 << none << 0 << portal
                             << portalRefused;
    QTest::newRow("refused, timing service")
        << E::ConnectionRefusedError << 0 << none << 0 << service
        << "keine Verbindung zum Zeitnahmedienst (Verbindung abgewiesen)";
    QTest::newRow("host not found")
        << E::HostNotFoundError << 0 << none << 0 << portal
        << QString::fromUtf8("Portal nicht gefunden (Adresse und Internetzugang prüfen)");
    QTest::newRow("remote host closed")
        << E::RemoteHostClosedError << 0 << none << 0 << portal << portalClosed;
    // Expects the same text as a closed connection: for the reader of the message both are a
    // dropped connection.
    QTest::newRow("dropped, not sent twice")
        << E::ContentReSendError << 0 << none << 0 << portal << portalClosed;
    // Qt reports the program's own aborts and foreign ones alike as OperationCanceledError, so the
    // mark decides. Timeout with 15 gives "antwortet nicht (15 s)", TooLarge gives "zu groß", and
    // no mark gives "abgebrochen".
    QTest::newRow("transfer timeout") << E::OperationCanceledError << 0 << timeout << 15 << portal
                                      << "Portal antwortet nicht (15 s)";
    // A status of 200 only says that the headers arrived. It must not hide the timeout, unlike an
    // error status such as 503 further down.
    QTest::newRow("record deadline, timing service")
        << E::OperationCanceledError << 200 << timeout << 30 << service
        << "Zeitnahmedienst antwortet nicht (30 s)";
    // Without a mark no duration is known, so the text ends without the brackets.
    QTest::newRow("socket timeout of Qt")
        << E::TimeoutError << 0 << none << 0 << portal << "Portal antwortet nicht";
    QTest::newRow("cancelled, not by the program") << E::OperationCanceledError << 0 << none << 0
                                                   << portal << "Anfrage beim Portal abgebrochen";
    // A mark tells of the abort only where the reply ended in one.
    QTest::newRow("timeout mark, other error")
        << E::RemoteHostClosedError << 0 << timeout << 15 << portal << portalClosed;
    QTest::newRow("body over the bound")
        << E::OperationCanceledError << 200 << tooLarge << 0 << portal
        << QString::fromUtf8("Antwort des Portals zu groß");
    QTest::newRow("untrusted certificate")
        << E::SslHandshakeFailedError << 0 << none << 0 << portal << portalUntrusted;
    QTest::newRow("untrusted certificate, timing service")
        << E::SslHandshakeFailedError << 0 << none << 0 << service
        << QString::fromUtf8("Zertifikat des Zeitnahmedienstes nicht vertrauenswürdig");
    QTest::newRow("temporary network failure")
        << E::TemporaryNetworkFailureError << 0 << none << 0 << portal << portalNoNetwork;
    QTest::newRow("network session failed")
        << E::NetworkSessionFailedError << 0 << none << 0 << portal << portalNoNetwork;
    QTest::newRow("proxy refused")
        << E::ProxyConnectionRefusedError << 0 << none << 0 << portal << portalProxy;
    QTest::newRow("proxy not found")
        << E::ProxyNotFoundError << 0 << none << 0 << portal << portalProxy;
    // The exception to the rule that an error status is named by its number: 407 comes from the
    // proxy, so "Portal meldet Fehler 407" would blame the wrong side.
    QTest::newRow("proxy wants a login, 407")
        << E::ProxyAuthenticationRequiredError << 407 << none << 0 << portal << portalProxy;
    QTest::newRow("503") << E::ServiceUnavailableError << 503 << none << 0 << portal
                         << "Portal meldet Fehler 503";
    QTest::newRow("500, timing service") << E::InternalServerError << 500 << none << 0 << service
                                         << "Zeitnahmedienst meldet Fehler 500";
    QTest::newRow("404") << E::ContentNotFoundError << 404 << none << 0 << portal
                         << "Portal meldet Fehler 404";
    // The number comes from the status, not from the error value, which here stands for any
    // unnamed status.
    QTest::newRow("418, a status Qt has no name for")
        << E::UnknownContentError << 418 << none << 0 << portal << "Portal meldet Fehler 418";
    // The headers said 503, then the body did not come in time: the portal's error is the news.
    QTest::newRow("503, then the deadline") << E::OperationCanceledError << 503 << timeout << 30
                                            << portal << "Portal meldet Fehler 503";
    QTest::newRow("not http or https") << E::ProtocolUnknownError << 0 << none << 0 << portal
                                       << QString::fromUtf8("Adresse des Portals ungültig");
    QTest::newRow("no HTTP answer") << E::ProtocolFailure << 0 << none << 0 << portal
                                    << QString::fromUtf8("Antwort des Portals unverständlich");
    QTest::newRow("unknown network error")
        << E::UnknownNetworkError << 0 << none << 0 << portal << portalOther;
    QTest::newRow("insecure redirect")
        << E::InsecureRedirectError << 0 << none << 0 << portal << portalOther;
    // The cast keeps the column's type while carrying a number outside the named values. The
    // lookup has to fall back to the generic text.
    QTest::newRow("a value Qt does not name")
        << E::NetworkError(77) << 0 << none << 0 << portal << portalOther;
    // NoError settles the matter before the status is looked at: 200 and 302 both expect an empty
    // text.
    QTest::newRow("no failure") << E::NoError << 200 << none << 0 << portal << QString();
    QTest::newRow("no failure, redirect") << E::NoError << 302 << none << 0 << portal << QString();
}

void TestFailureReason::liveFailures()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, status);
    QFETCH(OwnAbort::Reason, own);
    QFETCH(int, seconds);
    QFETCH(FailurePeer, peer);
    QFETCH(QString, expected);

    // Built by hand, so this test needs no request; the Worker test below goes through the
    // overload that takes the reply itself.
    OwnAbort abort;
    abort.reason = own;
    abort.timeoutSeconds = seconds;
    QCOMPARE(failureReason(error, status, abort, peer), expected);
}

// Each error Qt can report reads as German that names the peer: a row missing from the table
// would show as the generic text, and an enumerator's name never shows.
void TestFailureReason::everyNetworkErrorHasAGermanReason()
{
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // Guards the loop: with an empty or wrong enum it would run zero times and pass without
    // checking anything.
    QVERIFY(errors.keyCount() > 30);
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        if (error == QNetworkReply::NoError)
            continue;
        const QString name = QString::fromLatin1(errors.key(i));
        FailureCause cause;
        int status;
        // The name must be known to the lookup that also serves the journal, so a stored name of
        // any error can be translated.
        QVERIFY2(failureCauseOfErrorName(name, &cause, &status), qPrintable(name));
        // The comparison works both ways. One of these three with a specific cause fails, and so
        // does any other error that falls to Other.
        const bool generic = error == QNetworkReply::UnknownNetworkError ||
                             error == QNetworkReply::TooManyRedirectsError ||
                             error == QNetworkReply::InsecureRedirectError;
        QCOMPARE(cause == FailureCause::Other, generic);
        for (const FailurePeer peer : {FailurePeer::Portal, FailurePeer::TimingService}) {
            // Status 0 and a default OwnAbort leave the error value as the only source of the
            // text.
            const QString reason = failureReason(error, 0, OwnAbort(), peer);
            const QString peerName =
                peer == FailurePeer::Portal ? QStringLiteral("Portal") : "Zeitnahmedienst";
            // A substring is enough, since the genitives "Portals" and "Zeitnahmedienstes" contain
            // the plain names.
            QVERIFY2(reason.contains(peerName), qPrintable(name + ": " + reason));
            // Two checks, because not every enumerator contains "Error": ProtocolFailure is caught
            // only by its name.
            QVERIFY2(!reason.contains(QStringLiteral("Error")) && !reason.contains(name),
                     qPrintable(name + ": " + reason));
        }
    }
}

void TestFailureReason::olderJournalTexts_data()
{
    // Two forms are translated: a complete error name, and "Status" with an error number and
    // nothing after it but blanks. The rows from "status with message" on expect the stored text
    // back unchanged.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<FailurePeer>("peer");
    QTest::addColumn<QString>("expected");

    const auto portal = FailurePeer::Portal;
    QTest::newRow("refused") << "ConnectionRefusedError" << portal << portalRefused;
    QTest::newRow("refused, timing service")
        << "ConnectionRefusedError" << FailurePeer::TimingService
        << "keine Verbindung zum Zeitnahmedienst (Verbindung abgewiesen)";
    // Older versions ended a silent request after 15 s and a record after 30 s under this one
    // name; which of the two it was is not stored.
    QTest::newRow("their timeout")
        << "OperationCanceledError" << portal << "Portal antwortet nicht";
    QTest::newRow("remote host closed") << "RemoteHostClosedError" << portal << portalClosed;
    QTest::newRow("untrusted certificate")
        << "SslHandshakeFailedError" << portal << portalUntrusted;
    QTest::newRow("host not found")
        << "HostNotFoundError" << portal
        << QString::fromUtf8("Portal nicht gefunden (Adresse und Internetzugang prüfen)");
    QTest::newRow("no network") << "TemporaryNetworkFailureError" << portal << portalNoNetwork;
    QTest::newRow("proxy") << "ProxyTimeoutError" << portal << portalProxy;
    // The journal holds no number here; the name alone supplies 503. UnknownServerError below
    // covers many numbers, so its text names none.
    QTest::newRow("503 by name") << "ServiceUnavailableError" << portal
                                 << "Portal meldet Fehler 503";
    QTest::newRow("5xx by name") << "UnknownServerError" << portal << "Portal meldet einen Fehler";
    QTest::newRow("Status 503") << "Status 503" << portal << "Portal meldet Fehler 503";
    QTest::newRow("Status: 503") << "Status: 503" << portal << "Portal meldet Fehler 503";
    // As the desk wrote a refusal whose message was empty.
    QTest::newRow("Status: 503, blank") << "Status: 503 " << portal << "Portal meldet Fehler 503";
    QTest::newRow("Status 500, timing service")
        << "Status 500" << FailurePeer::TimingService << "Zeitnahmedienst meldet Fehler 500";
    // The portal's own words stay what it said.
    QTest::newRow("status with message")
        << "Status: 400 Startnummer unbekannt" << portal << "Status: 400 Startnummer unbekannt";
    // 200 is no error status, so the text is returned as it was, trailing blank included.
    QTest::newRow("no error status") << "Status: 200 " << portal << "Status: 200 ";
    // Must not be read as 503 followed by a rest.
    QTest::newRow("four digits") << "Status 5030" << portal << "Status 5030";
    QTest::newRow("lower case name")
        << "connectionrefusederror" << portal << "connectionrefusederror";
    QTest::newRow("name within words")
        << "ConnectionRefusedError beim Senden" << portal << "ConnectionRefusedError beim Senden";
    QTest::newRow("portal message")
        << "Startnummer bereits vergeben" << portal << "Startnummer bereits vergeben";
    // Translating is harmless to a text that is already German, so old and new entries can take
    // the same path.
    QTest::newRow("today's text") << portalRefused << portal << portalRefused;
    QTest::newRow("empty") << QString() << portal << QString();
}

void TestFailureReason::olderJournalTexts()
{
    QFETCH(QString, stored);
    QFETCH(FailurePeer, peer);
    QFETCH(QString, expected);
    QCOMPARE(failureReasonFromJournal(stored, peer), expected);
}

void TestFailureReason::failedRequestsOfTheWorker_data()
{
    QTest::addColumn<bool>("listening");
    // Carried as int, since Scheme is not among the types declared above; the test casts it back.
    QTest::addColumn<int>("scheme");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<FailurePeer>("peer");
    QTest::addColumn<QString>("expected");

    const int https = int(TestServer::Scheme::Https);
    const auto portal = FailurePeer::Portal;
    const auto service = FailurePeer::TimingService;
    const ScriptedAnswer silent = ScriptedAnswer::of(ScriptedAnswer::Silent);
    // Whole seconds by integer division: 2000 ms gives "2", and a remainder is dropped.
    const QString seconds = QString::number(quickTimings().transferTimeoutMs / 1000);
    // A byte well within the transfer timeout, the whole answer long after the record deadline.
    ScriptedAnswer trickle = ScriptedAnswer::reply(200, QByteArray(12, 'x'));
    // One byte per piece, so twelve pieces a quarter of the transfer timeout apart take about
    // three transfer timeouts. With 2000 ms that is a byte every 500 ms and some 6 s in all. The
    // row works only while the record deadline is shorter than that.
    trickle.pieces = trickle.body.size();
    trickle.pieceIntervalMs = quickTimings().transferTimeoutMs / 4;
    // 1048577 bytes, one more than 1 MiB.
    ScriptedAnswer overTheBound = ScriptedAnswer::reply(200, QByteArray(1024 * 1024 + 1, 'x'));
    overTheBound.announceLength = false;
    // Repeats the word sent in the request body, so the last check of the test also notices a
    // server page leaking into the text.
    const QByteArray page = "<html><body>Service Unavailable API_KEY=geheim</body></html>";

    // The answer only fills the column: without a listening server it is never set.
    QTest::newRow("closed port") << false << https << ScriptedAnswer() << portal << portalRefused;
    QTest::newRow("closed port, timing service")
        << false << https << ScriptedAnswer() << service
        << "keine Verbindung zum Zeitnahmedienst (Verbindung abgewiesen)";
    QTest::newRow("silent") << true << https << silent << portal
                            << "Portal antwortet nicht (" + seconds + " s)";
    QTest::newRow("silent, timing service")
        << true << https << silent << service
        << "Zeitnahmedienst antwortet nicht (" + seconds + " s)";
    QTest::newRow("trickling past the deadline")
        << true << https << trickle << portal
        << "Portal antwortet nicht (" + QString::number(quickTimings().recordDeadlineMs / 1000) +
               " s)";
    QTest::newRow("dropped") << true << https << ScriptedAnswer::of(ScriptedAnswer::Drop) << portal
                             << portalClosed;
    QTest::newRow("untrusted certificate") << true << int(TestServer::Scheme::HttpsUntrusted)
                                           << ScriptedAnswer() << portal << portalUntrusted;
    QTest::newRow("over the bound") << true << https << overTheBound << portal
                                    << QString::fromUtf8("Antwort des Portals zu groß");
    QTest::newRow("503 with a page") << true << https << ScriptedAnswer::reply(503, page) << portal
                                     << "Portal meldet Fehler 503";
}

// Each failure as the Worker really ends it, against a server on 127.0.0.1 (or a port where none
// listens), with the tests' short timeouts.
void TestFailureReason::failedRequestsOfTheWorker()
{
    QFETCH(bool, listening);
    QFETCH(int, scheme);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(FailurePeer, peer);
    QFETCH(QString, expected);

    TestServer server{TestServer::Scheme(scheme)};
    QString base;
    if (listening) {
        QVERIFY(server.start());
        server.setDefaultAnswer(answer);
        base = server.baseUrl();
    } else {
        // A port that was just free: nobody listens there.
        QTcpServer probe;
        // Port 0 lets the system pick a free port.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        // Read before close(), after which serverPort() returns 0.
        base = QStringLiteral("https://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
    }

    Worker worker;
    // Set before the request is sent, so that it runs under the short timeouts the expected
    // seconds are computed from.
    worker.setTimings(quickTimings());
    // Records go to the portal by post, to the timing service by put.
    QNetworkReply *reply = peer == FailurePeer::Portal
                               ? worker.post(base + "/api.php", "API_KEY=geheim")
                               : worker.put(base + "/api/store", "API_KEY=geheim");
    QString reason;
    bool finished = false;
    const auto read = [&] {
        reason = failureReason(reply, peer);
        finished = true;
    };
    // A reply that is already finished will not emit finished again; connecting alone would then
    // wait until the time runs out.
    if (reply->isFinished())
        read();
    else
        connect(reply, &QNetworkReply::finished, this, read);
    // The slowest row ends at the record deadline; the extra 10 s leave room for a slow machine.
    QVERIFY(waitUntil([&] { return finished; }, quickTimings().recordDeadlineMs + 10000));
    QCOMPARE(reason, expected);
    // Neither the request's content nor the server's address may show in a text meant for display.
    QVERIFY(!reason.contains(QStringLiteral("geheim")) && !reason.contains(base));
}

// Runs with a QCoreApplication, so no display is needed. The include after it brings in moc's code
// for the Q_OBJECT class, which is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFailureReason)
#include "tst_failurereason.moc"
