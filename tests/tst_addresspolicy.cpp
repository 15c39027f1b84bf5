#include "net/addresspolicy.h"

#include <QtTest>

class TestAddressPolicy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clearText_data();
    void clearText();
    void credentials_data();
    void credentials();
};

void TestAddressPolicy::clearText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::newRow("https") << "https://online.dmsb.de/" << false;
    QTest::newRow("https with port and path") << "https://portal.example:8443/ev/api.php" << false;
    QTest::newRow("HTTPS in capitals") << "HTTPS://online.adac.de/" << false;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/" << false;
    QTest::newRow("http to 127.5.5.5") << "http://127.5.5.5/" << false;
    QTest::newRow("http to localhost") << "http://localhost:8080/ev/api.php" << false;
    QTest::newRow("http to [::1]") << "http://[::1]:8080/" << false;
    QTest::newRow("no address") << "" << false;
    QTest::newRow("http to a name") << "http://online.dmsb.de/" << true;
    QTest::newRow("http to a LAN address") << "http://192.168.1.5/" << true;
    QTest::newRow("http to a name beginning with 127") << "http://127.0.0.1.example.org/" << true;
    QTest::newRow("http to a name ending in localhost") << "http://evil-localhost/" << true;
    QTest::newRow("ftp") << "ftp://online.dmsb.de/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << true;
    QTest::newRow("no scheme") << "online.dmsb.de/" << true;
    QTest::newRow("https without host") << "https:///ev" << true;
}

void TestAddressPolicy::clearText()
{
    QFETCH(QString, address);
    QFETCH(bool, refused);
    const QString refusal = clearTextRefusal(address);
    QCOMPARE(!refusal.isEmpty(), refused);
}

void TestAddressPolicy::credentials_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "https://zeitnehmer:Pa55wort@online.dmsb.de/ev/"
                                       << "https://online.dmsb.de/ev/";
    QTest::newRow("user only") << "https://zeitnehmer@online.dmsb.de/"
                               << "https://online.dmsb.de/";
    QTest::newRow("with port") << "http://u:p@127.0.0.1:8080/"
                               << "http://127.0.0.1:8080/";
    QTest::newRow("without") << "https://online.dmsb.de/ev/"
                             << "https://online.dmsb.de/ev/";
    QTest::newRow("no address") << "- keine Übertragung -"
                                << "- keine Übertragung -";
}

void TestAddressPolicy::credentials()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QCOMPARE(withoutCredentials(address), shown);
    // The refusal names the address, but never its password.
    const QString refusal = clearTextRefusal(QString(address).replace("https:", "http:"));
    QVERIFY(!refusal.contains("Pa55wort"));
}

QTEST_GUILESS_MAIN(TestAddressPolicy)
#include "tst_addresspolicy.moc"
