#include "app/commandline.h"

#include <QProcess>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpOrVersionAsked_data();
    void helpOrVersionAsked();
    void programAnswersWithoutDisplay_data();
    void programAnswersWithoutDisplay();
};

void TestCommandLine::helpOrVersionAsked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("answered");
    QTest::newRow("nothing") << QStringList{} << "";
    QTest::newRow("--version") << QStringList{"--version"} << "--version";
    QTest::newRow("-v") << QStringList{"-v"} << "--version";
    QTest::newRow("--help") << QStringList{"--help"} << "--help";
    QTest::newRow("-h") << QStringList{"-h"} << "--help";
    QTest::newRow("--help-all") << QStringList{"--help-all"} << "--help-all";
    QTest::newRow("help before version") << QStringList{"--version", "-h"} << "--help";
    QTest::newRow("after Qt's own option") << QStringList{"-platform", "xcb", "-v"} << "--version";
    // Qt's own options start the program as before; "-reverse" holds a "v".
    QTest::newRow("-reverse") << QStringList{"-reverse"} << "";
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << "";
    QTest::newRow("-style fusion") << QStringList{"-style", "fusion"} << "";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << "";
    QTest::newRow("a file name") << QStringList{"event.konf"} << "";
}

void TestCommandLine::helpOrVersionAsked()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, answered);
    QCOMPARE(helpOrVersionOption(QStringList{"zeitlotse"} + arguments), answered);
}

void TestCommandLine::programAnswersWithoutDisplay_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("expected"); // the whole output, or a line it must hold
    QTest::newRow("--version") << "--version"
                               << "zeitlotse " PROJECT_VERSION_TEXT "\n";
    QTest::newRow("-v") << "-v"
                        << "zeitlotse " PROJECT_VERSION_TEXT "\n";
    QTest::newRow("--help") << "--help"
                            << "-v, --version";
    QTest::newRow("with Qt's own option") << "-reverse --help"
                                          << "-v, --version";
}

void TestCommandLine::programAnswersWithoutDisplay()
{
    QFETCH(QString, arguments);
    QFETCH(QString, expected);
    QProcess program;
    // No window system at all: a program that built its window would abort here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(PROGRAM, arguments.split(' '));
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
#ifdef Q_OS_WIN
    // A text-mode console stream on Windows ends its lines with CR LF.
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
#endif
    if (expected.endsWith('\n'))
        QCOMPARE(output, expected);
    else
        QVERIFY2(output.contains(expected) && output.contains("-h, --help"), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
