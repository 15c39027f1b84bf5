/*
 * Checks with a table of cases whether a finished network reply counts as an answer from the
 * server, given its error code and whether it has a body. Each row feeds one pair to the free
 * function isAnswer and compares the verdict.
 */
#include "net/replyanswer.h"

#include <QtTest>

class ReplyAnswerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void isAnswer_data();
    void isAnswer();
};

// The rows fall into three groups. Without an error the reply counts even when empty; an HTTP
// error, 4xx or 5xx, counts only with a body; a failure of connection, TLS, proxy or protocol does
// not count, even when part of a body arrived.
void ReplyAnswerTest::isAnswer_data()
{
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<bool>("bodyAvailable");
    QTest::addColumn<bool>("expected");

    QTest::newRow("ok with body") << QNetworkReply::NoError << true << true;
    QTest::newRow("ok, empty body") << QNetworkReply::NoError << false << true;
    QTest::newRow("403 with body") << QNetworkReply::ContentAccessDenied << true << true;
    QTest::newRow("403 without body") << QNetworkReply::ContentAccessDenied << false << false;
    QTest::newRow("404 with body") << QNetworkReply::ContentNotFoundError << true << true;
    QTest::newRow("other 4xx with body") << QNetworkReply::UnknownContentError << true << true;
    QTest::newRow("500 with body") << QNetworkReply::InternalServerError << true << true;
    QTest::newRow("503 without body") << QNetworkReply::ServiceUnavailableError << false << false;
    QTest::newRow("other 5xx with body") << QNetworkReply::UnknownServerError << true << true;
    QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << false << false;
    QTest::newRow("dropped, partial body") << QNetworkReply::RemoteHostClosedError << true << false;
    QTest::newRow("timed out") << QNetworkReply::TimeoutError << false << false;
    QTest::newRow("aborted, partial body")
        << QNetworkReply::OperationCanceledError << true << false;
    QTest::newRow("TLS failure") << QNetworkReply::SslHandshakeFailedError << false << false;
    QTest::newRow("proxy refused") << QNetworkReply::ProxyConnectionRefusedError << true << false;
    QTest::newRow("protocol failure") << QNetworkReply::ProtocolFailure << true << false;
}

void ReplyAnswerTest::isAnswer()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(bool, bodyAvailable);
    QFETCH(bool, expected);
    // The leading :: is needed, because inside the class the plain name means this test slot.
    QCOMPARE(::isAnswer(error, bodyAvailable), expected);
}

QTEST_GUILESS_MAIN(ReplyAnswerTest)
#include "tst_replyanswer.moc"
