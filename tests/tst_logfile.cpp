#include "app/logfile.h"
#include "app/outsidetext.h"
#include "app/secrets.h"
#include "testwindow.h"

#include "fileshapes.h"
#include <QFile>
#include <QRegularExpression>

#include <QElapsedTimer>
#include <QtTest>

class TestLogFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordLayout_data();
    void recordLayout();
    void recordsAreAppendedWithOneLineFeedEach();
    void messageWithLineFeedsIsWrittenUnchanged();
    void appendsAcrossTwoStarts();
    void nothingIsWrittenBeforeTheHandlerIsInstalled();
    void maskedSecrets_data();
    void maskedSecrets();
    void addressCredentials_data();
    void addressCredentials();
    void noRecordHoldsASecret();
    void loggedBodiesAreCut();
    void logThatIsNoRegularFile_data();
    void logThatIsNoRegularFile();
    void cleanup() { qInstallMessageHandler(nullptr); }
};

void TestLogFile::recordLayout_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("record");
    const QString stamp = QStringLiteral("05.03.2024 14:02:11");
    QTest::newRow("debug") << int(QtDebugMsg) << "sslErrors" << stamp + " Debug: sslErrors";
    QTest::newRow("info") << int(QtInfoMsg) << "checked" << stamp + " Info: checked";
    QTest::newRow("warning") << int(QtWarningMsg) << "w" << stamp + " Warning: w";
    QTest::newRow("critical") << int(QtCriticalMsg) << "c" << stamp + " Critical: c";
    QTest::newRow("fatal") << int(QtFatalMsg) << "f" << stamp + " Fatal: f";
    QTest::newRow("placeholders in the message stay")
        << int(QtInfoMsg) << "50%1 %2" << stamp + " Info: 50%1 %2";
    QTest::newRow("empty message") << int(QtInfoMsg) << "" << stamp + " Info: ";
}

void TestLogFile::recordLayout()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, record);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 2, 11, 900));
    QCOMPARE(formatLogRecord(QtMsgType(type), message, when), record);
}

void TestLogFile::recordsAreAppendedWithOneLineFeedEach()
{
    ScratchDirectory dir;
    qInstallMessageHandler(logMessageHandler);
    qInfo("checked");
    qInfo("not checked");
    qDebug() << QByteArray("body");
    qInstallMessageHandler(nullptr);

    const QString text = dir.logText();
    // LF alone on every system: the file is not opened in text mode, which writes CR LF on
    // Windows (the test under Wine checks the log it writes there).
    QVERIFY(!text.contains(QLatin1Char('\r')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.last(), QString());
    const QRegularExpression stamp(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(stamp.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    QVERIFY(lines[0].endsWith(QLatin1String(" Info: checked")));
    QVERIFY(lines[1].endsWith(QLatin1String(" Info: not checked")));
    QVERIFY(lines[2].endsWith(QLatin1String(" Debug: \"body\"")));
}

void TestLogFile::messageWithLineFeedsIsWrittenUnchanged()
{
    ScratchDirectory dir;
    qInstallMessageHandler(logMessageHandler);
    qInfo("first\nsecond\n");
    qInstallMessageHandler(nullptr);
    QVERIFY(dir.logText().endsWith(QLatin1String(" Info: first\nsecond\n\n")));
    QCOMPARE(dir.logText().count(QLatin1Char('\n')), 3);
}

void TestLogFile::appendsAcrossTwoStarts()
{
    ScratchDirectory dir;
    qInstallMessageHandler(logMessageHandler);
    qInfo("first run");
    qInstallMessageHandler(nullptr);
    qInstallMessageHandler(logMessageHandler);
    qInfo("second run");
    qInstallMessageHandler(nullptr);
    const QStringList lines = dir.logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith(QLatin1String("first run")));
    QVERIFY(lines[1].endsWith(QLatin1String("second run")));
}

void TestLogFile::nothingIsWrittenBeforeTheHandlerIsInstalled()
{
    ScratchDirectory dir;
    qInfo("before");
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/log")));
    qInstallMessageHandler(logMessageHandler);
    qInfo("after");
    qInstallMessageHandler(nullptr);
    QVERIFY(!dir.logText().contains(QLatin1String("before")));
    QVERIFY(dir.logText().contains(QLatin1String("after")));
}

void TestLogFile::maskedSecrets_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    const QString key = QStringLiteral("a b+c/ü");
    QTest::newRow("plain") << "k3y!geheim"
                           << "API_KEY=k3y!geheim&x"
                           << "API_KEY=***&x";
    QTest::newRow("twice") << "k3y"
                           << "k3y k3y"
                           << "*** ***";
    QTest::newRow("percent-encoded") << key << "apikey=a%20b%2Bc%2F%C3%BC"
                                     << "apikey=***";
    QTest::newRow("percent-encoded, lower case") << key << "apikey=a%20b%2bc%2f%c3%bc"
                                                 << "apikey=***";
    QTest::newRow("as a request body item") << key << "API_KEY=a%20b+c/%C3%BC&ACTION=x"
                                            << "API_KEY=***&ACTION=x";
    QTest::newRow("form-encoded, '+' for the blank") << key << "apikey=a+b%2Bc%2F%C3%BC"
                                                     << "apikey=***";
    QTest::newRow("debug stream of a text") << "say \"hi\"\\"
                                            << "\"say \\\"hi\\\"\\\\\""
                                            << "\"***\"";
    QTest::newRow("debug stream of bytes") << "schlüssel"
                                           << "\"schl\\xC3\\xBCssel\""
                                           << "\"***\"";
    // Echoed by a reply in the spellings of JSON and HTML, once or twice over.
    const QString echoed = QStringLiteral("Geh eim+/ü&=7");
    QTest::newRow("JSON, '\\/'") << echoed << R"({"msg":"falsch: Geh eim+\/ü&=7"})"
                                 << R"({"msg":"falsch: ***"})";
    QTest::newRow("JSON, \\u00..")
        << echoed << R"({"msg":"\u0047eh\u0020eim\u002b\/\u00fc\u0026\u003d7"})"
        << R"({"msg":"***"})";
    QTest::newRow("HTML, &#x2F; and &amp;") << echoed << "<p>Geh eim+&#x2F;&uuml;&amp;=7</p>"
                                            << "<p>***</p>";
    QTest::newRow("HTML, &#47; and &#38;") << echoed << "<p>Geh eim&#43;&#47;&#252;&#38;&#61;7</p>"
                                           << "<p>***</p>";
    QTest::newRow("HTML, named") << echoed << "Geh eim&plus;&sol;&uuml;&amp;&equals;7"
                                 << "***";
    QTest::newRow("HTML inside JSON") << echoed << R"("Geh eim+\u0026#x2F;ü\u0026amp;=7")"
                                      << R"("***")";
    QTest::newRow("HTML twice") << echoed << "Geh eim+&amp;#x2F;&amp;#xFC;&amp;amp;=7"
                                << "***";
    QTest::newRow("HTML, capitals") << echoed << "Geh eim+&#X2f;&#XFC;&AMP;=7"
                                    << "***";
    QTest::newRow("escapes without a key stay") << echoed << R"(<a href="x">&amp; \/ \u00fc</a>)"
                                                << R"(<a href="x">&amp; \/ \u00fc</a>)";
    QTest::newRow("other text stays") << "geheim"
                                      << "gehe im Wald"
                                      << "gehe im Wald";
    QTest::newRow("empty secret") << ""
                                  << "nichts"
                                  << "nichts";
}

void TestLogFile::maskedSecrets()
{
    QFETCH(QString, secret);
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(maskSecrets(text, {secret}), masked);
}

void TestLogFile::addressCredentials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "https://zeitnehmer:Pa55wort@online.dmsb.de/ev/"
                                       << "https://online.dmsb.de/ev/";
    QTest::newRow("in quotes") << "\"https://u:p@127.0.0.1:8443/\""
                               << "\"https://127.0.0.1:8443/\"";
    QTest::newRow("'@' in the password") << "https://u:p@ss@host/x"
                                         << "https://host/x";
    QTest::newRow("two addresses") << "a http://u:p@h/ b ftp://x:y@z"
                                   << "a http://h/ b ftp://z";
    QTest::newRow("'@' in the path") << "https://host/a@b"
                                     << "https://host/a@b";
    QTest::newRow("mail address") << "zeit@example.org"
                                  << "zeit@example.org";
}

void TestLogFile::addressCredentials()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(withoutAddressCredentials(text), shown);
}

void TestLogFile::noRecordHoldsASecret()
{
    ScratchDirectory dir;
    const QString key = QStringLiteral("Zeitlotse Key+42");
    registerSecret(key);
    qInstallMessageHandler(logMessageHandler);
    qInfo() << QByteArray("veranstaltung=ev&apikey=Zeitlotse%20Key+42&wp=3");
    qInfo() << key;
    qDebug("%s", "Zeitlotse+Key%2B42");
    qInfo() << QStringLiteral("https://zeitnehmer:Pa55wort@online.dmsb.de/");
    qInstallMessageHandler(nullptr);

    const QString log = dir.logText();
    QCOMPARE(log.count("***"), 3);
    QVERIFY2(!log.contains("Key") && !log.contains("Pa55wort"), qPrintable(log));
    QVERIFY2(log.contains(" Info: \"https://online.dmsb.de/\"\n"), qPrintable(log));
}

void TestLogFile::loggedBodiesAreCut()
{
    registerSecret(QStringLiteral("S3CRET-KEY"));
    // Masked before the cut: no part of the key is left where the cut falls inside it.
    const QString body = QString(295, 'x') + "S3CRET-KEY" + QString(100, 'y');
    QCOMPARE(loggedOutsideText(body), QString(295, 'x') + "***yy" + QChar(0x2026));
    QCOMPARE(loggedOutsideText(QString(300, 'z')), QString(300, 'z'));
    QCOMPARE(loggedOutsideText(QString(301, 'z')), QString(300, 'z') + QChar(0x2026));
}

void TestLogFile::logThatIsNoRegularFile_data()
{
    QTest::addColumn<int>("shape");
    addFileShapeRows({FileShape::LinkToFile, FileShape::DanglingLink, FileShape::LinkToFifo,
                      FileShape::Fifo, FileShape::Directory});
}

// The message is lost, as when "log" cannot be opened; nothing is written through the name, and
// a FIFO nobody reads does not hold the program.
void TestLogFile::logThatIsNoRegularFile()
{
    QFETCH(int, shape);
    ScratchDirectory dir;
    QString target;
    QVERIFY(makeFileShape(QDir::current().filePath("log"), FileShape(shape), &target));
    QElapsedTimer took;
    took.start();
    qInstallMessageHandler(logMessageHandler);
    qInfo("checked");
    qInstallMessageHandler(nullptr);
    QVERIFY(took.elapsed() < 2000);
    const QFileInfo log(QDir::current().filePath("log"));
    QCOMPARE(log.isSymLink(), shape != int(FileShape::Fifo) && shape != int(FileShape::Directory));
    QCOMPARE(changeToTarget(FileShape(shape), target), QString());
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
