#include "net/addresspolicy.h"

#include <QtTest>

class TestAddressPolicy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clearText_data();
    void clearText();
    void composition_data();
    void composition();
    void credentials_data();
    void credentials();
};

void TestAddressPolicy::clearText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason"); // a part of the refusal; empty: accepted
    const QString clear = "ist nicht verschlüsselt (kein https)";
    const QString none = "ist keine Webadresse";
    QTest::newRow("https") << "https://online.dmsb.de/"
                           << "";
    QTest::newRow("https with port and path") << "https://portal.example:8443/ev/api.php"
                                              << "";
    QTest::newRow("HTTPS in capitals") << "HTTPS://online.adac.de/"
                                       << "";
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/"
                                       << "";
    QTest::newRow("http to 127.5.5.5") << "http://127.5.5.5/"
                                       << "";
    QTest::newRow("http to localhost") << "http://localhost:8080/ev/api.php"
                                       << "";
    QTest::newRow("http to [::1]") << "http://[::1]:8080/"
                                   << "";
    QTest::newRow("no address") << ""
                                << "";
    QTest::newRow("http to a name") << "http://online.dmsb.de/" << clear;
    QTest::newRow("http to a LAN address") << "http://192.168.1.5/" << clear;
    QTest::newRow("http to a name beginning with 127") << "http://127.0.0.1.example.org/" << clear;
    QTest::newRow("http to a name ending in localhost") << "http://evil-localhost/" << clear;
    QTest::newRow("ftp") << "ftp://online.dmsb.de/"
                         << "beginnt nicht mit \"https://\"";
    // Addresses that are none at all are called so.
    QTest::newRow("file") << "file:///etc/passwd" << none;
    QTest::newRow("no scheme") << "online.dmsb.de/" << none;
    QTest::newRow("https without host") << "https:///ev" << none;
    QTest::newRow("a word") << "Veranstaltung" << none;
    QTest::newRow("blank in the host") << "https://online dmsb.de/" << none;
    QTest::newRow("port no number") << "https://online.dmsb.de:80a/" << none;
}

void TestAddressPolicy::clearText()
{
    QFETCH(QString, address);
    QFETCH(QString, reason);
    const QString refusal = clearTextRefusal(address);
    if (reason.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
}

void TestAddressPolicy::composition_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("composed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("path added") << "https://online.dmsb.de/"
                                << "https://online.dmsb.de/ev/api.php"
                                << "";
    QTest::newRow("user in the base") << "https://u:p@online.dmsb.de/"
                                      << "https://u:p@online.dmsb.de/ev/api.php"
                                      << "";
    QTest::newRow("'@' making another host") << "http://127.0.0.1"
                                             << "http://127.0.0.1@example.org/api.php"
                                             << "führt zu einem anderen Server";
    QTest::newRow("another port") << "https://online.dmsb.de:8443"
                                  << "https://online.dmsb.de:84430/api.php"
                                  << "ist keine Webadresse";
    QTest::newRow("longer port") << "http://127.0.0.1:80"
                                 << "http://127.0.0.1:8080/api.php"
                                 << "führt zu einem anderen Server";
    QTest::newRow("longer host") << "https://online.dmsb"
                                 << "https://online.dmsb.evil/api.php"
                                 << "führt zu einem anderen Server";
    QTest::newRow("host in capitals") << "https://Online.DMSB.de/"
                                      << "https://online.dmsb.de/ev/api.php"
                                      << "";
}

void TestAddressPolicy::composition()
{
    QFETCH(QString, base);
    QFETCH(QString, composed);
    QFETCH(QString, reason);
    const QString refusal = compositionRefusal(base, composed);
    if (reason.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QVERIFY2(refusal.contains(reason) && !refusal.contains(":p@"), qPrintable(refusal));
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
