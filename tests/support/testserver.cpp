/*
 * A small HTTP server for tests, with or without TLS, that records requests and plays back
 * scripted answers. incomingConnection sets up a socket; readFrom collects its bytes in m_buffers
 * until a request is complete, records and announces it, and chooses the answer: the queue first,
 * then the responder, then the default. answer writes it, at once or from a timer. Everything runs
 * in signal handlers and timers, so the thread's event loop must turn for a request to be served.
 */
#include "testserver.h"

#include "testwindow.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <zlib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

QByteArray readCertFile(const QString &name)
{
    QFile file(QStringLiteral(TEST_CERT_DIR "/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

namespace {

// Compresses `total` bytes, taken from `chunk` over and over, into one gzip stream.
QByteArray gzipStream(const QByteArray &chunk, qint64 total)
{
    z_stream stream{};
    // 15 is the largest window; adding 16 asks zlib for a gzip header and trailer instead of its
    // own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    char buffer[64 * 1024];
    qint64 fed = 0;
    int flush = Z_NO_FLUSH;
    do {
        // A chunk of 4 bytes and a total of 10 give takes of 4, 4 and 2, the last with Z_FINISH.
        // The chunk may be empty only when the total is 0, or `fed` would never grow.
        const qint64 take = qMin<qint64>(chunk.size(), total - fed);
        fed += take;
        flush = fed >= total ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        stream.avail_in = uInt(take);
        // Space left in the buffer shows that deflate has nothing more to give for this input; a
        // full buffer means another round.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray gzipped(const QByteArray &data)
{
    return gzipStream(data, data.size());
}

QByteArray gzipBomb(qint64 inflatedBytes)
{
    return gzipStream(QByteArray(1024 * 1024, '\0'), inflatedBytes);
}

QList<QPair<QString, QString>> RecordedRequest::formItems() const
{
    QList<QPair<QString, QString>> items;
    if (body.isEmpty())
        return items;
    for (const QByteArray &part : body.split('&')) {
        // Only the first = divides: x=1=2&y gives x with 1=2, and y with null. A + stays a plus
        // sign, since only percent escapes are decoded.
        const int eq = part.indexOf('=');
        const QString key = QUrl::fromPercentEncoding(eq < 0 ? part : part.left(eq));
        QString value; // a bare key stays null
        if (eq >= 0)
            value = QUrl::fromPercentEncoding(part.mid(eq + 1)) + QLatin1String("");
        items.append({key, value});
    }
    return items;
}

// Linux only: acknowledge at once, so that a client that sends a request's header and body
// in two writes is not held up by the delayed ACK (about 40 ms a request).
static void acknowledgeAtOnce(QTcpSocket *socket)
{
    const int on = 1;
    setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

TestServer::TestServer(Scheme scheme, QObject *parent) : QTcpServer(parent), m_scheme(scheme) {}

bool TestServer::start()
{
    // Port 0 lets the system choose a free one, so baseUrl is right only after this.
    return listen(QHostAddress::LocalHost, 0);
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_scheme == Scheme::Http ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(serverPort());
}

bool TestServer::waitForRequests(int count, int timeoutMs)
{
    return waitUntil([&] { return requests.size() >= count; }, timeoutMs);
}

void TestServer::trustTestCertificate()
{
    // Changes the default for the whole process; sockets made earlier keep the configuration they
    // have.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromData(readCertFile("trusted.crt")));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void TestServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_scheme == Scheme::Http) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    } else {
        auto *ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(descriptor);
        const QString name = m_scheme == Scheme::Https ? "trusted" : "untrusted";
        ssl->setLocalCertificate(QSslCertificate(readCertFile(name + ".crt")));
        ssl->setPrivateKey(QSslKey(readCertFile(name + ".key"), QSsl::Rsa));
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->startServerEncryption();
        socket = ssl;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    acknowledgeAtOnce(socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // The signal can come from abort() inside answer, with the socket still in use further up the
    // stack, so deletion waits for the event loop.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

void TestServer::readFrom(QTcpSocket *socket)
{
    // Linux can leave quick ACK mode by itself, so it is asked for again at each read.
    acknowledgeAtOnce(socket);
    m_buffers[socket] += socket->readAll();
    for (;;) {
        // Answering may close the socket and drop its buffer: look it up on every pass.
        const auto found = m_buffers.find(socket);
        if (found == m_buffers.end())
            return;
        QByteArray &buffer = found.value();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // No Content-Length reads as 0, an empty body. With headerEnd at 100 and a length of 20,
        // the request is complete at 124 bytes, 4 of them for the line ends that close the header.
        const int length = request.headers.value("content-length").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Taken off before answering, as a close there drops the buffer this reference points to;
        // what stays is the start of the next request.
        buffer.remove(0, headerEnd + 4 + length);

        requests.append(request);
        Q_EMIT requestReceived(request);
        ScriptedAnswer scripted = m_default;
        if (!m_queue.isEmpty())
            scripted = m_queue.dequeue();
        else if (m_responder)
            scripted = m_responder(request);
        QPointer<QTcpSocket> guard(socket);
        // The loop does not wait for the timer, so a later request on the same connection with a
        // shorter delay is answered first. The client may be gone when the timer fires;
        // requestAnswered is emitted all the same.
        if (scripted.delayMs > 0)
            QTimer::singleShot(scripted.delayMs, this, [this, guard, scripted, request] {
                if (guard)
                    answer(guard, scripted);
                Q_EMIT requestAnswered(request);
            });
        else {
            answer(socket, scripted);
            Q_EMIT requestAnswered(request);
        }
    }
}

void TestServer::answer(QTcpSocket *socket, const ScriptedAnswer &scripted)
{
    switch (scripted.kind) {
    case ScriptedAnswer::Silent:
        return;
    case ScriptedAnswer::Drop:
        socket->abort();
        return;
    case ScriptedAnswer::Reply:
    case ScriptedAnswer::DropMidBody:
        break;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(scripted.status) + ' ' +
                      reasonPhrase(scripted.status) + "\r\n";
    head += "Content-Type: application/json\r\n";
    head += scripted.extraHeaders;
    // Without a length the client can tell the end of the body only by the close, hence closeAtEnd
    // below.
    if (scripted.announceLength)
        head += "Content-Length: " + QByteArray::number(scripted.body.size()) + "\r\n\r\n";
    else
        head += "Connection: close\r\n\r\n";
    if (scripted.kind == ScriptedAnswer::DropMidBody) {
        socket->write(head + scripted.body.left(scripted.body.size() / 2));
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        // abort() throws away unsent bytes, so the first half, 5 bytes of 10, gets time to leave.
        QTimer::singleShot(50, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }
    const int pieces = qMax(1, scripted.pieces);
    // Rounded up: 10 bytes in 4 pieces make 3, 3, 3 and 1. With more pieces than bytes the last
    // ones are empty, yet the final one still closes the connection when no length was announced.
    const int size = (scripted.body.size() + pieces - 1) / pieces;
    const bool closeAtEnd = !scripted.announceLength;
    socket->write(head + scripted.body.left(size));
    if (closeAtEnd && pieces == 1)
        socket->disconnectFromHost();
    QPointer<QTcpSocket> guard(socket);
    for (int i = 1; i < pieces; ++i) {
        const QByteArray piece = scripted.body.mid(i * size, size);
        const bool last = i == pieces - 1;
        QTimer::singleShot(scripted.pieceIntervalMs * i, this, [guard, piece, last, closeAtEnd] {
            if (!guard)
                return;
            guard->write(piece);
            if (last && closeAtEnd)
                guard->disconnectFromHost();
        });
    }
}
