#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// `data` compressed as a gzip body ("Content-Encoding: gzip").
QByteArray gzipped(const QByteArray &data);
// A gzip body that inflates to `inflatedBytes` zero bytes; about a thousandth of that in size.
QByteArray gzipBomb(qint64 inflatedBytes);

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    // The body's items in order; a bare key has a null value.
    QList<QPair<QString, QString>> formItems() const;
};

// What the server does with one request.
struct ScriptedAnswer
{
    enum Kind {
        Reply,       // status and body
        Drop,        // close the connection without a word
        DropMidBody, // headers and half the body, then close
        Silent,      // never answer
    };
    Kind kind = Reply;
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    int pieces = 1; // the body goes in this many writes, `pieceIntervalMs` apart
    int pieceIntervalMs = 30;
    QByteArray extraHeaders; // further header lines, each ended by CR LF
    // Without a Content-Length the body ends where the server closes the connection.
    bool announceLength = true;

    static ScriptedAnswer reply(int status, const QByteArray &body = {}, int delayMs = 0)
    {
        ScriptedAnswer answer;
        answer.status = status;
        answer.body = body;
        answer.delayMs = delayMs;
        return answer;
    }
    static ScriptedAnswer of(Kind kind)
    {
        ScriptedAnswer answer;
        answer.kind = kind;
        return answer;
    }
};

// An HTTP/1.1 server on 127.0.0.1 for tests: records every request and answers from a script.
// Over HTTPS it presents the test certificate that trustTestCertificate() makes trusted, or a
// certificate that nobody trusts.
class TestServer : public QTcpServer
{
    Q_OBJECT
public:
    enum class Scheme { Http, Https, HttpsUntrusted };
    using Responder = std::function<ScriptedAnswer(const RecordedRequest &)>;

    explicit TestServer(Scheme scheme = Scheme::Https, QObject *parent = nullptr);

    bool start();
    // Takes effect for connections made from now on (HTTPS schemes only).
    void setScheme(Scheme scheme) { m_scheme = scheme; }
    QString baseUrl() const; // scheme, host and port, no path

    // Answers are taken from the queue first, then from the responder, then the default.
    void enqueue(const ScriptedAnswer &answer) { m_queue.enqueue(answer); }
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    void setDefaultAnswer(const ScriptedAnswer &answer) { m_default = answer; }

    QList<RecordedRequest> requests;
    // Waits until at least `count` requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 10000);

    // Adds the test certificate to the default TLS configuration of this process only.
    static void trustTestCertificate();

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);
    // The answer to this request has been written (or the connection dropped).
    void requestAnswered(const RecordedRequest &request);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const ScriptedAnswer &answer);

    Scheme m_scheme;
    QQueue<ScriptedAnswer> m_queue;
    Responder m_responder;
    ScriptedAnswer m_default = ScriptedAnswer::reply(200, "{}");
    QMap<QTcpSocket *, QByteArray> m_buffers;
};
