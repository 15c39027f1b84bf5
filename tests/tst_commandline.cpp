#include "app/commandline.h"
#include "app/regularfile.h"
#include "app/workingdirectorylock.h"
#include "support/fileshapes.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The program started in `directory` on the given Qt platform.
void startProgram(QProcess &program, const QString &directory, const QString &platform,
                  const QString &display = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", platform);
    if (!display.isEmpty()) {
        environment.insert("DISPLAY", display);
        // libxkbcommon-x11 hands strndup a buffer shorter than the length it names; under
        // AddressSanitizer's strict string checks that stops the program before its first window.
        const QString sanitizer = environment.value("ASAN_OPTIONS");
        if (!sanitizer.isEmpty())
            environment.insert("ASAN_OPTIONS", sanitizer + ":strict_string_checks=0");
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(directory);
    program.start(PROGRAM, QStringList{});
}

// Every file of `directory` with its size and time of change.
QStringList filesOf(const QString &directory)
{
    QStringList files;
    for (const QFileInfo &file : QDir(directory).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        files << QString("%1 %2 %3")
                     .arg(file.fileName())
                     .arg(file.size())
                     .arg(file.lastModified().toMSecsSinceEpoch());
    return files;
}

// The process id that the lock file of `directory` names (its first line); 0 while no regular
// file stands there (a FIFO would block the reading).
qint64 lockHolder(const QString &directory)
{
    QFile lock(QDir(directory).filePath(workingDirectoryLockFileName()));
    if (!isRegularFile(lock.fileName()) || !lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

bool runTool(const QString &tool, const QStringList &arguments, const QString &display,
             QByteArray *output = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// An X server of the test's own, so that the box of a second copy is a real window that a key
// closes.
class VirtualDisplay
{
public:
    bool start()
    {
        m_server.start("Xvfb",
                       {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000))
            return false;
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        m_name = ":" + QString::fromLatin1(number.trimmed());
        return number.endsWith('\n');
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

void endProgram(QProcess &program)
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpOrVersionAsked_data();
    void helpOrVersionAsked();
    void programAnswersWithoutDisplay_data();
    void programAnswersWithoutDisplay();
    void secondCopyInTheSameDirectoryEnds();
    void lockOfNoRunningCopyIsTakenOver_data();
    void lockOfNoRunningCopyIsTakenOver();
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

void TestCommandLine::secondCopyInTheSameDirectoryEnds()
{
#ifndef Q_OS_LINUX
    QSKIP("The box is closed on a virtual X display of the test's own");
#endif
    for (const char *tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(QString("%1 is missing (scripts/common.sh installs it)").arg(tool)));
    QTemporaryDir dir;
    QProcess first;
    startProgram(first, dir.path(), "offscreen");
    QVERIFY(first.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(dir.path()) == first.processId() &&
                                 QFile::exists(dir.filePath("zeitlotse.journal")),
                             20000);
    // What the first copy writes as it starts (its log) has been written.
    QStringList before;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList now = filesOf(dir.path());
            QTest::qWait(500);
            before = filesOf(dir.path());
            return now == before;
        }(),
        20000);

    VirtualDisplay display;
    QVERIFY(display.start());
    QProcess second;
    startProgram(second, dir.path(), "xcb", display.name());
    QVERIFY(second.waitForStarted(10000));
    // Its box is a window of its own, closed by a key as the operator would.
    QByteArray window;
    QVERIFY(
        runTool("xdotool", {"search", "--sync", "--name", "^Zeitlotse$"}, display.name(), &window));
    const QString windowId = QString::fromLatin1(window.split('\n').first().trimmed());
    QVERIFY(
        runTool("xdotool", {"windowfocus", "--sync", windowId, "key", "Return"}, display.name()));
    QVERIFY(second.waitForFinished(20000));
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());

    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(
        said.contains(
            QString("Zeitlotse läuft in diesem Ordner schon (Prozess %1)").arg(first.processId())),
        qPrintable(said));
    // Nothing written, not even a log; the first copy runs on with its lock.
    QCOMPARE(filesOf(dir.path()), before);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(lockHolder(dir.path()), first.processId());
    endProgram(first);
}

void TestCommandLine::lockOfNoRunningCopyIsTakenOver_data()
{
    QTest::addColumn<int>("shape"); // a FileShape at the lock's name, or one of these:
    QTest::newRow("lock of a killed copy") << -1;
    QTest::newRow("empty lock from before a power cut") << -2;
    // Never opened: reading a FIFO held the start, the others stopped every start.
    addFileShapeRows({FileShape::Fifo, FileShape::LinkToFifo, FileShape::LinkToFile,
                      FileShape::DanglingLink, FileShape::Directory});
}

void TestCommandLine::lockOfNoRunningCopyIsTakenOver()
{
    QFETCH(int, shape);
    QTemporaryDir dir;
    const QString lockFile = dir.filePath(workingDirectoryLockFileName());
    QString target;
    if (shape == -1) {
        QProcess crashed;
        startProgram(crashed, dir.path(), "offscreen");
        QVERIFY(crashed.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(lockHolder(dir.path()) == crashed.processId(), 20000);
        endProgram(crashed); // killed: its lock stays behind
        QVERIFY(QFile::exists(lockFile));
    } else if (shape == -2) {
        // Made, but its process id never reached the disk.
        QFile empty(lockFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    } else {
#ifndef Q_OS_UNIX
        QSKIP("Links and FIFOs are made by Linux calls in this test");
#endif
        QVERIFY(makeFileShape(lockFile, FileShape(shape), &target));
    }

    QProcess next;
    startProgram(next, dir.path(), "offscreen");
    QVERIFY(next.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(dir.path()) == next.processId(), 20000);
    QTest::qWait(200);
    QCOMPARE(next.state(), QProcess::Running);
    endProgram(next);
    if (shape >= 0) {
        // The link or node itself was set aside, never its target.
        QCOMPARE(QDir(dir.path())
                     .entryList({"zeitlotse-*.damaged.lock"}, QDir::AllEntries | QDir::System)
                     .size(),
                 1);
        QCOMPARE(changeToTarget(FileShape(shape), target), QString());
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
