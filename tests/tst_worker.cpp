/*
 * Drives the network worker against a scripted local test server and checks the bytes it sends,
 * the signals it emits, the log it leaves and the release of its replies. Table functions supply
 * the rows. A test then builds a server and a worker, attaches a recorder before the first
 * request, issues the request and waits until the worker holds no live reply before it compares.
 * That order matters: the recorder sees nothing emitted before it is connected, and its list is
 * complete only after the release. The HTTP statuses, body sizes and encodings come from the
 * scripted answer, while some rows use locations that reach no server at all.
 */
#include "app/logfile.h"
#include "net/worker.h"
#include "testserver.h"
#include "testwindow.h"

#include <QtTest>

// Lets the type travel through a test data column and QFETCH. It has to stand at global scope and
// before the first addColumn with this type.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

// What one signal of the worker carried when it was emitted.
struct Emission
{
    // The name handed to track(), not something read from Qt, so it must be kept equal to the
    // signal it is connected to.
    QString signal;
    // The reply's "name" property; empty when none was set, as the row for get expects.
    QString tag;
    // HTTP status, or 0 when the reply never got one, because an invalid QVariant converts to 0.
    int status;
    // Left empty for signals ending in "Failed", so an empty body there says nothing about what
    // the server sent.
    QByteArray body;
};

// Keeps a copy of what each connected signal carried, in order of emission. Copies are needed
// because the tests look at them only after the replies have been released.
class Recorder : public QObject
{
public:
    explicit Recorder(Worker &worker)
    {
        // Builds one receiver per signal. The lambda keeps only the pointer to the name, which
        // stays valid because string literals are passed.
        const auto track = [this](const char *name) {
            return [this, name](QNetworkReply *reply) {
                // A failure receiver does not read the body; the answer's receiver does.
                const bool failure = QByteArray(name).endsWith("Failed");
                // Reading here drains the reply, so a second reader of the same reply would get
                // nothing. That is why a row such as a 500 with a body, which raises two signals,
                // can still record the whole body once.
                emissions.append(
                    {QString::fromLatin1(name), reply->property("name").toString(),
                     reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     failure ? QByteArray() : reply->readAll()});
            };
        };
        // With this as context object the connections end when the recorder is destroyed, which in
        // the tests happens before the worker goes.
        connect(&worker, &Worker::isFinished, this, track("isFinished"));
        connect(&worker, &Worker::checkFinished, this, track("checkFinished"));
        connect(&worker, &Worker::checkFailed, this, track("checkFailed"));
        connect(&worker, &Worker::postFailed, this, track("postFailed"));
        connect(&worker, &Worker::timeRequestFinished, this, track("timeRequestFinished"));
    }
    QStringList signalNames() const
    {
        QStringList names;
        for (const Emission &e : emissions)
            names << e.signal;
        // Sorting makes the comparison independent of the order of emission. Expected lists must
        // therefore be written alphabetically, for example "checkFailed" before "checkFinished".
        // Duplicates stay, so a signal emitted twice fails the test.
        names.sort();
        return names;
    }
    QList<Emission> emissions;
};

// Turns the slot name of a data row into the call. The body is ignored for "get", and a name that
// matches none of the comparisons ends up as accesscheck, so a misspelt row would test that
// instead.
QNetworkReply *issue(Worker &worker, const QString &slot, const QString &location,
                     const QByteArray &body)
{
    if (slot == "get")
        return worker.get(location);
    if (slot == "put")
        return worker.put(location, body);
    if (slot == "post")
        return worker.post(location, body);
    if (slot == "mypost")
        return worker.mypost(location, body);
    if (slot == "urlcheck")
        return worker.urlcheck(location, body);
    return worker.accesscheck(location, body);
}

// Call it after issuing: with no request made the count is already 0 and the wait is over at once.
// A test whose request may take longer than ten seconds has to pass its own limit.
bool waitUntilReleased(Worker &worker, int timeoutMs = 10000)
{
    return waitUntil([&] { return worker.liveReplyCount() == 0; }, timeoutMs);
}

} // namespace

// Each test builds its own server and worker, so no connection or reply count carries over from
// one row to the next.
class TestWorker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestServer::trustTestCertificate(); }
    // Runs before every test function and data row. The checks on the log text rely on messages
    // passing through the application's handler; cleanup gives Qt's default one back.
    void init() { qInstallMessageHandler(logMessageHandler); }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void requestsAndSignals_data();
    void requestsAndSignals();
    void compressedAnswers_data();
    void compressedAnswers();
    void failuresWithoutAServerAnswer_data();
    void failuresWithoutAServerAnswer();
    void untrustedCertificateIsNeverAccepted();
    void silentServerEndsInTimeout();
    void repliesAreReleased();
};

// Each row names the call, the scripted answer, the expected HTTP method, the expected reply tag
// and the sorted list of signals. An empty list means that the request must end without any
// recorded signal.
void TestWorker::requestsAndSignals_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("signalNames");

    // The 201 is only payload. The status compared later is the HTTP one, here 200.
    const ScriptedAnswer ok = ScriptedAnswer::reply(200, R"({"status":201,"msg":"gespeichert"})");
    const ScriptedAnswer empty = ScriptedAnswer::reply(200);
    const ScriptedAnswer error500 = ScriptedAnswer::reply(500, "Fehlerseite");
    const ScriptedAnswer error404Empty = ScriptedAnswer::reply(404);
    ScriptedAnswer inPieces = ok;
    inPieces.pieces = 4;
    const ScriptedAnswer large = ScriptedAnswer::reply(200, QByteArray(6 * 1024 * 1024, 'x'));
    // Without an announced length the client cannot refuse the answer from its header; the excess
    // shows only while the pieces arrive.
    ScriptedAnswer largeUnannounced = large;
    largeUnannounced.announceLength = false;
    largeUnannounced.pieces = 12;
    // The two sides of the limit: 1048576 bytes must be delivered, 1048577 must fail.
    const ScriptedAnswer atTheLimit = ScriptedAnswer::reply(200, QByteArray(1024 * 1024, 'x'));
    ScriptedAnswer overTheLimit = ScriptedAnswer::reply(200, QByteArray(1024 * 1024 + 1, 'x'));
    overTheLimit.announceLength = false;
    ScriptedAnswer identity = ok;
    identity.extraHeaders = "Content-Encoding: identity\r\n";

    QTest::newRow("get") << "get" << ok << QByteArray("GET") << QString()
                         << QStringList{"isFinished"};
    QTest::newRow("put") << "put" << ok << QByteArray("PUT") << "put"
                         << QStringList{"timeRequestFinished"};
    QTest::newRow("post") << "post" << ok << QByteArray("POST") << "post"
                          << QStringList{"isFinished"};
    QTest::newRow("mypost") << "mypost" << ok << QByteArray("POST") << "mypost"
                            << QStringList{"isFinished"};
    QTest::newRow("urlcheck") << "urlcheck" << ok << QByteArray("POST") << "checkurl"
                              << QStringList{"checkFinished"};
    QTest::newRow("accesscheck") << "accesscheck" << ok << QByteArray("POST") << "checkaccess"
                                 << QStringList{"checkFinished"};

    // A successful answer without a body still raises the finished signal, unlike the 404 without
    // a body further down, which raises only the failure, if any.
    QTest::newRow("post, empty body")
        << "post" << empty << QByteArray("POST") << "post" << QStringList{"isFinished"};
    QTest::newRow("urlcheck, empty body")
        << "urlcheck" << empty << QByteArray("POST") << "checkurl" << QStringList{"checkFinished"};
    QTest::newRow("put, empty body")
        << "put" << empty << QByteArray("PUT") << "put" << QStringList{"timeRequestFinished"};
    QTest::newRow("post, body in pieces")
        << "post" << inPieces << QByteArray("POST") << "post" << QStringList{"isFinished"};
    // No reply body above 1 MB is read: the request fails.
    QTest::newRow("post, body of 1 MB")
        << "post" << atTheLimit << QByteArray("POST") << "post" << QStringList{"isFinished"};
    QTest::newRow("post, body of 1 MB and a byte")
        << "post" << overTheLimit << QByteArray("POST") << "post" << QStringList{"postFailed"};
    QTest::newRow("post, body of 6 MB")
        << "post" << large << QByteArray("POST") << "post" << QStringList{"postFailed"};
    QTest::newRow("post, 6 MB without a length")
        << "post" << largeUnannounced << QByteArray("POST") << "post" << QStringList{"postFailed"};
    QTest::newRow("urlcheck, 6 MB without a length")
        << "urlcheck" << largeUnannounced << QByteArray("POST") << "checkurl"
        << QStringList{"checkFailed"};
    // For mypost and put no row expects a failure signal, so a failed request shows here only as
    // an empty list and a released reply.
    QTest::newRow("mypost, 6 MB without a length")
        << "mypost" << largeUnannounced << QByteArray("POST") << "mypost" << QStringList{};
    QTest::newRow("put, body of 6 MB")
        << "put" << large << QByteArray("PUT") << "put" << QStringList{};
    // Compressed answers: see compressedAnswers.
    QTest::newRow("post, identity encoded")
        << "post" << identity << QByteArray("POST") << "post" << QStringList{"isFinished"};

    // An error status with a body counts as both: the failure is reported and the body is still
    // delivered. Without a body, as in the 404 rows, only the failure part remains.
    QTest::newRow("post, 500 with body") << "post" << error500 << QByteArray("POST") << "post"
                                         << QStringList{"isFinished", "postFailed"};
    QTest::newRow("urlcheck, 500 with body")
        << "urlcheck" << error500 << QByteArray("POST") << "checkurl"
        << QStringList{"checkFailed", "checkFinished"};
    QTest::newRow("accesscheck, 500 with body")
        << "accesscheck" << error500 << QByteArray("POST") << "checkaccess"
        << QStringList{"checkFailed", "checkFinished"};
    QTest::newRow("mypost, 500 with body")
        << "mypost" << error500 << QByteArray("POST") << "mypost" << QStringList{"isFinished"};
    QTest::newRow("put, 500 with body")
        << "put" << error500 << QByteArray("PUT") << "put" << QStringList{"timeRequestFinished"};
    QTest::newRow("post, 404 without body")
        << "post" << error404Empty << QByteArray("POST") << "post" << QStringList{"postFailed"};
    QTest::newRow("mypost, 404 without body")
        << "mypost" << error404Empty << QByteArray("POST") << "mypost" << QStringList{};
    QTest::newRow("put, 404 without body")
        << "put" << error404Empty << QByteArray("PUT") << "put" << QStringList{};
    QTest::newRow("accesscheck, 404 without body")
        << "accesscheck" << error404Empty << QByteArray("POST") << "checkaccess"
        << QStringList{"checkFailed"};

    QTest::newRow("post, dropped before answer")
        << "post" << ScriptedAnswer::of(ScriptedAnswer::Drop) << QByteArray("POST") << "post"
        << QStringList{"postFailed"};
    // The status line says 200, but the body breaks off. The part that did arrive must not be
    // delivered as an answer, so only the failure signal is expected.
    ScriptedAnswer midBody = ok;
    midBody.kind = ScriptedAnswer::DropMidBody;
    QTest::newRow("post, dropped mid-reply")
        << "post" << midBody << QByteArray("POST") << "post" << QStringList{"postFailed"};
    QTest::newRow("urlcheck, dropped mid-reply")
        << "urlcheck" << midBody << QByteArray("POST") << "checkurl" << QStringList{"checkFailed"};
    QTest::newRow("mypost, dropped mid-reply")
        << "mypost" << midBody << QByteArray("POST") << "mypost" << QStringList{};
}

// Sends one request per row and checks both ends: what the server received, then what the recorder
// saw, then the log.
void TestWorker::requestsAndSignals()
{
    QFETCH(QString, slot);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QByteArray, method);
    QFETCH(QString, tag);
    QFETCH(QStringList, signalNames);

    ScratchDirectory dir;
    TestServer server;
    QVERIFY(server.start());
    server.setDefaultAnswer(answer);
    Worker worker;
    Recorder recorder(worker);
    // A plus sign, a percent escape, an empty value and a key without "=" are all spots where
    // re-encoding would change the bytes. The server must receive exactly this text.
    const QByteArray body = "API_KEY=a+b%20c&ACTION=ZEIT_SPEICHERN&leer=&nie";

    issue(worker, slot, server.baseUrl() + "/pfad/api.php", body);
    QVERIFY(waitUntilReleased(worker));
    QTest::qWait(50); // nothing may follow the release

    // Qt sends a request once more when a kept-alive connection closes before any answer.
    QVERIFY(server.requests.size() >= 1);
    const RecordedRequest &request = server.requests.last();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QByteArray("/pfad/api.php"));
    // Qt asks for compression itself and inflates what comes, within the bound.
    QCOMPARE(request.headers.value("accept-encoding"), QByteArray("gzip, deflate"));
    // issue() was given a body here too, but a GET must carry neither it nor a content type.
    if (slot == "get") {
        QVERIFY(!request.headers.contains("content-type"));
        QVERIFY(request.body.isEmpty());
    } else {
        QCOMPARE(request.headers.value("content-type"),
                 QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.body, body);
    }

    QCOMPARE(recorder.signalNames(), signalNames);
    for (const Emission &e : recorder.emissions) {
        QCOMPARE(e.tag, tag);
        // Failure emissions are left out because the recorder stores no body for them.
        if (!e.signal.endsWith("Failed")) {
            QCOMPARE(e.status, answer.status);
            QCOMPARE(e.body.size(), answer.body.size()); // whole body, read once
        }
    }
    // Rows that expect no signal, such as put with an empty 404, are not checked for a log entry.
    if (!signalNames.isEmpty() && answer.status >= 400)
        QVERIFY(dir.logText().contains(" Debug: Q")); // the failed reply object
}

// The size limit applies to the inflated body: a megabyte of one repeated letter is tiny on the
// wire, yet one more byte makes the request fail.
void TestWorker::compressedAnswers_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QByteArray>("inflated"); // empty: the request fails
    const QByteArray ok = R"({"status":201,"msg":"gespeichert"})";
    // Only adds the header; the caller must pass a body that is already encoded. The last row uses
    // this to label plain text as gzip.
    const auto encoded = [](const QByteArray &body, const QByteArray &encoding) {
        ScriptedAnswer answer = ScriptedAnswer::reply(200, body);
        answer.extraHeaders = "Content-Encoding: " + encoding + "\r\n";
        return answer;
    };
    // "deflate" is a zlib stream: qCompress's less its four bytes of length.
    QTest::newRow("gzip, as a compressing proxy sends it") << encoded(gzipped(ok), "gzip") << ok;
    QTest::newRow("deflate") << encoded(qCompress(ok).mid(4), "deflate") << ok;
    const QByteArray megabyte(1024 * 1024, 'x');
    QTest::newRow("gzip of 1 MB") << encoded(gzipped(megabyte), "gzip") << megabyte;
    QTest::newRow("gzip of 1 MB and a byte")
        << encoded(gzipped(megabyte + 'x'), "gzip") << QByteArray();
    // Inflates to 268435456 bytes, 256 times the limit. It is sent in pieces and in one go, so
    // that the bound is tested for both ways of arriving.
    ScriptedAnswer bomb = encoded(gzipBomb(qint64(256) * 1024 * 1024), "gzip");
    bomb.pieces = 8;
    QTest::newRow("gzip bomb of 256 MB in pieces") << bomb << QByteArray();
    QTest::newRow("gzip bomb of 256 MB at once")
        << encoded(gzipBomb(qint64(256) * 1024 * 1024), "gzip") << QByteArray();
    QTest::newRow("not gzip at all") << encoded("kein gzip", "gzip") << QByteArray();
}

void TestWorker::compressedAnswers()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QByteArray, inflated);
    ScratchDirectory dir;
    TestServer server;
    QVERIFY(server.start());
    server.setDefaultAnswer(answer);
    Worker worker;
    Recorder recorder(worker);
    issue(worker, "post", server.baseUrl() + "/ev/api.php", "API_KEY=k");
    QVERIFY(waitUntilReleased(worker, 20000));
    // Empty stands for "must fail", so this table cannot express a successful answer with an empty
    // body.
    if (inflated.isEmpty()) {
        QCOMPARE(recorder.signalNames(), QStringList{"postFailed"});
        return;
    }
    QCOMPARE(recorder.signalNames(), QStringList{"isFinished"});
    // Compares the content itself, where requestsAndSignals compares only the size.
    QCOMPARE(recorder.emissions[0].body, inflated);
}

void TestWorker::failuresWithoutAServerAnswer_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QString>("logged");

    // A port that was just free: nobody listens there.
    QTcpServer probe;
    // Port 0 lets the system choose a free one. The number has to be read before close(), since a
    // closed server reports port 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const QString refused = QStringLiteral("https://127.0.0.1:%1/api.php").arg(probe.serverPort());
    probe.close();

    QTest::newRow("post, refused") << "post" << refused << QStringList{"postFailed"} << " Debug: Q";
    QTest::newRow("urlcheck, refused")
        << "urlcheck" << refused << QStringList{"checkFailed"} << " Debug: Q";
    QTest::newRow("mypost, refused") << "mypost" << refused << QStringList{} << " Debug: Q";
    // Locations with no scheme and host must end like a failed request, with the same signals and
    // a logged reply, rather than leave a reply alive.
    QTest::newRow("post, no URL") << "post"
                                  << "- keine Übertragung -abc/api.php" << QStringList{"postFailed"}
                                  << " Debug: Q";
    QTest::newRow("urlcheck, no URL") << "urlcheck"
                                      << "/api.php" << QStringList{"checkFailed"} << " Debug: Q";
    QTest::newRow("mypost, no URL") << "mypost"
                                    << "kein Server" << QStringList{} << " Debug: Q";
    // Only http and https: other schemes would read local data.
    QTest::newRow("get, file") << "get"
                               << "file:///etc/hostname" << QStringList{} << " Debug: Q";
    // A get that did read the local data would show up as "isFinished", so the empty list proves
    // that nothing was delivered.
    QTest::newRow("get, data") << "get"
                               << "data:text/plain,geheim" << QStringList{} << " Debug: Q";
    QTest::newRow("urlcheck, file")
        << "urlcheck"
        << "file:///etc/hostname" << QStringList{"checkFailed"} << " Debug: Q";
}

void TestWorker::failuresWithoutAServerAnswer()
{
    QFETCH(QString, slot);
    QFETCH(QString, location);
    QFETCH(QStringList, signalNames);
    QFETCH(QString, logged);

    ScratchDirectory dir;
    Worker worker;
    Recorder recorder(worker);
    issue(worker, slot, location, "API_KEY=x");
    QVERIFY(waitUntilReleased(worker));
    // Gives a late or repeated signal the chance to show up before the lists are compared.
    QTest::qWait(50);
    QCOMPARE(recorder.signalNames(), signalNames);
    QVERIFY2(dir.logText().contains(logged), qPrintable(dir.logText()));
}

// Two requests run at once on one worker, and each must fail through its own signal.
void TestWorker::untrustedCertificateIsNeverAccepted()
{
    ScratchDirectory dir;
    TestServer server(TestServer::Scheme::HttpsUntrusted);
    QVERIFY(server.start());
    Worker worker;
    Recorder recorder(worker);
    worker.post(server.baseUrl() + "/api.php", "API_KEY=geheim");
    worker.urlcheck(server.baseUrl() + "/api.php", "API_KEY=geheim");
    QVERIFY(waitUntilReleased(worker));
    QTest::qWait(50);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE(recorder.signalNames(), (QStringList{"checkFailed", "postFailed"}));
    QVERIFY(server.requests.isEmpty()); // nothing was sent over the untrusted connection
    // The line break ties the match to the end of the message, so nothing may follow the word in
    // the log.
    QVERIFY(dir.logText().contains(" Debug: sslErrors\n"));
    QVERIFY(!dir.logText().contains("geheim"));
}

// The one test that waits for a shipped timing rather than a shortened one: it shows that a
// request of the program really gets the transfer timeout the program is built with.
void TestWorker::silentServerEndsInTimeout()
{
    TestServer server;
    QVERIFY(server.start());
    server.setDefaultAnswer(ScriptedAnswer::of(ScriptedAnswer::Silent));
    Worker worker;
    Recorder recorder(worker);
    QElapsedTimer clock;
    clock.start();
    worker.post(server.baseUrl() + "/api.php", "x=1");
    // The wait must outlast the transfer timeout, or it would give up before the worker does.
    QVERIFY(waitUntilReleased(worker, Timings().transferTimeoutMs + 10000));
    QCOMPARE(recorder.signalNames(), QStringList{"postFailed"});
    // The lower bound shows that the timeout ended the request and not some quicker failure; one
    // second is allowed for timer inaccuracy.
    QVERIFY(clock.elapsed() >= Timings().transferTimeoutMs - 1000);
}

// Sends 10000 requests in 200 batches of 50 with mixed outcomes and requires that every batch is
// released completely before the next one starts.
void TestWorker::repliesAreReleased()
{
    TestServer server;
    QVERIFY(server.start());
    server.setResponder([](const RecordedRequest &request) {
        // The answer depends on the number in the body, not on the order of arrival, which may
        // vary among parallel requests. Even numbers go to urlcheck and odd ones to post: 6 gives
        // 6 % 4 = 2, so urlcheck gets a 500 with a body, and 7 gives post an empty 404.
        const int n = request.body.toInt();
        switch (n % 4) {
        case 0:
            return ScriptedAnswer::reply(200);
        case 1:
            return ScriptedAnswer::reply(200, R"({"status":201})");
        case 2:
            return ScriptedAnswer::reply(500, "kaputt");
        default:
            return ScriptedAnswer::reply(404);
        }
    });
    Worker worker;
    Recorder recorder(worker);
    const int total = 10000;
    const int batch = 50;
    int peak = 0;
    // The total has to be a multiple of the batch, or the last round would send more than the
    // total checked below.
    for (int sent = 0; sent < total; sent += batch) {
        for (int i = sent; i < sent + batch; ++i) {
            const QByteArray body = QByteArray::number(i);
            if (i % 2)
                worker.post(server.baseUrl() + "/api.php", body);
            else
                worker.urlcheck(server.baseUrl() + "/api.php", body);
        }
        // Taken before control returns to the event loop, so no reply of this batch can have
        // finished yet and the count must equal the batch size.
        peak = qMax(peak, worker.liveReplyCount());
        QVERIFY(waitUntilReleased(worker));
        recorder.emissions.clear();
    }
    QCOMPARE(server.requests.size(), total);
    QCOMPARE(peak, batch);
    QCOMPARE(worker.liveReplyCount(), 0);
}

// Creates a QCoreApplication, which provides the event loop the network needs; widgets cannot be
// used in this test.
QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
