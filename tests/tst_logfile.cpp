#include "app/logfile.h"
#include "testwindow.h"

#include <QFile>
#include <QRegularExpression>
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
    QTest::newRow("placeholders in the message stay") << int(QtInfoMsg) << "50%1 %2"
                                                        << stamp + " Info: 50%1 %2";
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
    QVERIFY(!text.contains(QLatin1Char('\r')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.last(), QString());
    const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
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

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
