#include "app/commandline.h"
#include "app/regularfile.h"
#include "app/startfolder.h"
#include "app/workingdirectorylock.h"
#include "journal/journalevent.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"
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

// Which file stands at `path` (Linux: its inode number), to tell the same file from a new one of
// the same name; 0 where none stands, and always 0 elsewhere.
quint64 fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
#else
    Q_UNUSED(path)
    return 0;
#endif
}

// Whether the tools that close a box on a virtual display are there; warns of a missing one.
bool boxToolsFound()
{
    for (const char *tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            qWarning("%s is missing (scripts/common.sh installs it)", tool);
            return false;
        }
    return true;
}

// Closes the program's box on `display` by a key, as the operator would, and waits for the
// program to end.
bool closeBox(QProcess &program, const QString &display)
{
    QByteArray window;
    if (!runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Zeitlotse$"}, display,
                 &window))
        return false;
    const QString windowId = QString::fromLatin1(window.split('\n').first().trimmed());
    return runTool("xdotool", {"windowfocus", "--sync", windowId, "key", "Return"}, display) &&
           program.waitForFinished(20000);
}

// A disk of its own that runs full: a small tmpfs, which only root can mount.
class SmallDisk
{
public:
    // Empty when it is mounted at `path` (made here), otherwise why not.
    QString mount(const QString &path)
    {
        if (!QDir().mkpath(path))
            return "cannot make " + path;
        QProcess mount;
        mount.setProcessChannelMode(QProcess::MergedChannels);
        mount.start("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", path});
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            return "mount: " + QString::fromLocal8Bit(mount.readAll()).trimmed() +
                   mount.errorString();
        m_path = path;
        return QString();
    }
    ~SmallDisk()
    {
        if (!m_path.isEmpty())
            QProcess::execute("umount", {m_path});
    }
    // Fills it to the last byte; true when not even a lock can be written any more.
    bool fill() const
    {
        QFile filler(QDir(m_path).filePath("fuellung"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        const QString path = QDir(m_path).filePath("probe.lock");
        QLockFile probe(path);
        return !probe.tryLock(0) && probe.error() == QLockFile::UnknownError &&
               !QFile::exists(path);
    }

private:
    QString m_path;
};

// The lock file of a process that has ended, made by QLockFile as the program makes it, written
// for a process id that no process has any more.
QByteArray lockOfEndedProcess()
{
    QProcess ended;
    ended.start(PROGRAM, {"--version"});
    if (!ended.waitForStarted(10000))
        return QByteArray();
    LockRecord record = ownLockRecord();
    record.processId = ended.processId();
    record.programName = "zeitlotse";
    ended.waitForFinished(20000);
    return lockRecordContent(record);
}

} // namespace

Q_DECLARE_METATYPE(LockVerdict)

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
    void twoStartsAtOnceOnAStaleLock();
    void lockRecordReadAsQLockFileReadsIt_data();
    void lockRecordReadAsQLockFileReadsIt();
    void lockRecordWrittenAsQLockFileWritesIt();
    void processesAsTheSystemShowsThem();
    void lockJudged_data();
    void lockJudged();
    void lockTakenOverInPlaceGoesAtTheEnd_data();
    void lockTakenOverInPlaceGoesAtTheEnd();
    void lockOfKilledCopyTakenOverOnAFullDisk();
    void startRefusedWhereNoLockCanBeWritten_data();
    void startRefusedWhereNoLockCanBeWritten();
    void terminatedCopyWritesItsJournalAndEnds();
    void startInAFolderItCannotWriteMovesToDocuments();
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
    QVERIFY(boxToolsFound());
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
    // Its box is a window of its own.
    QVERIFY(closeBox(second, display.name()));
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
    // Here: this test, which runs, but is no Zeitlotse (a process id used again).
    QTest::newRow("lock naming a running program that is no Zeitlotse") << -3;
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
    } else if (shape == -3) {
        LockRecord other = ownLockRecord();
        QVERIFY(other.programName != "zeitlotse");
        other.programName = "zeitlotse";
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(lock.write(lockRecordContent(other)) > 0);
    } else {
#ifndef Q_OS_UNIX
        QSKIP("Links and FIFOs are made by Linux calls in this test");
#endif
        QVERIFY(makeFileShape(lockFile, FileShape(shape), &target));
    }

    const quint64 stale = fileIdentity(lockFile);
    QProcess next;
    startProgram(next, dir.path(), "offscreen");
    QVERIFY(next.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(dir.path()) == next.processId(), 20000);
    QTest::qWait(200);
    QCOMPARE(next.state(), QProcess::Running);
    endProgram(next);
    // A lock is taken over in its own file, which was put back under its name.
    if (shape < 0)
        QCOMPARE(fileIdentity(lockFile), stale);
    QCOMPARE(QDir(dir.path()).entryList({"zeitlotse.lock.*"}, QDir::AllEntries | QDir::System),
             QStringList());
    if (shape >= 0) {
        // The link or node itself was set aside, never its target.
        QCOMPARE(QDir(dir.path())
                     .entryList({"zeitlotse-*.damaged.lock"}, QDir::AllEntries | QDir::System)
                     .size(),
                 1);
        QCOMPARE(changeToTarget(FileShape(shape), target), QString());
    }
}

void TestCommandLine::twoStartsAtOnceOnAStaleLock()
{
#ifndef Q_OS_LINUX
    QSKIP("The box is closed on a virtual X display of the test's own");
#endif
    // A double double-click after a crash: one of them takes the lock over, the other ends.
    QVERIFY(boxToolsFound());
    QTemporaryDir dir;
    QFile stale(dir.filePath(workingDirectoryLockFileName()));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    const QByteArray content = lockOfEndedProcess();
    QVERIFY(!content.isEmpty());
    QCOMPARE(stale.write(content), qint64(content.size()));
    stale.close();
    VirtualDisplay display;
    QVERIFY(display.start());
    QProcess one;
    QProcess other;
    startProgram(one, dir.path(), "xcb", display.name());
    startProgram(other, dir.path(), "xcb", display.name());
    QVERIFY(one.waitForStarted(10000));
    QVERIFY(other.waitForStarted(10000));
    // The other's box: a window of its own (its main window's title has a blank after the name).
    QByteArray window;
    QVERIFY(runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Zeitlotse$"},
                    display.name(), &window));
    const QString windowId = QString::fromLatin1(window.split('\n').first().trimmed());
    QByteArray boxProcess;
    QVERIFY(runTool("xdotool", {"getwindowpid", windowId}, display.name(), &boxProcess));
    QTest::qWait(500);
    const qint64 refused = boxProcess.trimmed().toLongLong();
    QVERIFY(refused == one.processId() || refused == other.processId());
    QProcess &runs = refused == one.processId() ? other : one;
    QCOMPARE(runs.state(), QProcess::Running);
    QCOMPARE(lockHolder(dir.path()), runs.processId());
    QCOMPARE(QDir(dir.path()).entryList({"zeitlotse.lock.*"}, QDir::AllEntries | QDir::System),
             QStringList());
    endProgram(one);
    endProgram(other);
}

void TestCommandLine::lockRecordReadAsQLockFileReadsIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("processId"); // 0: QLockFile reads none
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QString>("hostName");
    QTest::newRow("Qt 5.15") << QByteArray("4711\nzeitlotse\nzeitnahme-pc\nabc\ndef\n") << 4711LL
                             << "zeitlotse"
                             << "zeitnahme-pc";
    QTest::newRow("Qt before 5.10")
        << QByteArray("4711\nzeitlotse\nzeitnahme-pc\n") << 4711LL << "zeitlotse"
        << "zeitnahme-pc";
    QTest::newRow("empty") << QByteArray() << 0LL << ""
                           << "";
    QTest::newRow("no number") << QByteArray("zeitlotse\n") << 0LL << ""
                               << "";
    QTest::newRow("process id 0") << QByteArray("0\nzeitlotse\n") << 0LL << ""
                                  << "";
}

void TestCommandLine::lockRecordReadAsQLockFileReadsIt()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, processId);
    QFETCH(QString, programName);
    QFETCH(QString, hostName);
    const LockRecord record = readLockRecord(content);
    QCOMPARE(record.processId, processId);
    QCOMPARE(record.programName, programName);
    QCOMPARE(record.hostName, hostName);
    // QLockFile reads the same.
    QTemporaryDir dir;
    const QString path = dir.filePath("zeitlotse.lock");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();
    qint64 qtProcessId = 0;
    QString qtHostName;
    QString qtProgramName;
    QCOMPARE(QLockFile(path).getLockInfo(&qtProcessId, &qtHostName, &qtProgramName), processId > 0);
    if (processId > 0) {
        QCOMPARE(qtProcessId, processId);
        QCOMPARE(qtProgramName, programName);
        QCOMPARE(qtHostName, hostName);
    }
    // A process id whose line was cut short as it was written names nobody.
    if (processId > 0)
        QCOMPARE(readLockRecord(content.left(content.indexOf('\n'))).processId, 0);
}

void TestCommandLine::lockRecordWrittenAsQLockFileWritesIt()
{
    QTemporaryDir dir;
    QLockFile qt(dir.filePath("qt.lock"));
    QVERIFY(qt.tryLock(0));
    QFile written(dir.filePath("qt.lock"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // This process's record, line for line as QLockFile writes it, so that a lock taken over in
    // place reads as one of QLockFile.
    const LockRecord own = ownLockRecord();
    QCOMPARE(lockRecordContent(own), written.readAll());
    QCOMPARE(own.processId, QCoreApplication::applicationPid());
    QVERIFY(!own.programName.isEmpty());
    QVERIFY(own.processId > 0);
    const LockRecord read = readLockRecord(lockRecordContent(own));
    QCOMPARE(read.processId, own.processId);
    QCOMPARE(read.programName, own.programName);
    QCOMPARE(read.hostName, own.hostName);
    QCOMPARE(read.machineId, own.machineId);
    QCOMPARE(read.bootId, own.bootId);
}

void TestCommandLine::processesAsTheSystemShowsThem()
{
    // This process: its program's name as QLockFile records it.
    const ProcessInfo self = processInfo(QCoreApplication::applicationPid());
    QVERIFY(self.running);
    QCOMPARE(self.programName, ownLockRecord().programName);

    // A process that has ended.
    QProcess ended;
    ended.start(PROGRAM, {"--version"});
    QVERIFY(ended.waitForStarted(10000));
    const qint64 endedId = ended.processId();
    QVERIFY(ended.waitForFinished(20000));
    QVERIFY(!processInfo(endedId).running);

    // A Zeitlotse that runs.
    QTemporaryDir dir;
    QProcess running;
    startProgram(running, dir.path(), "offscreen");
    QVERIFY(running.waitForStarted(10000));
    const ProcessInfo copy = processInfo(running.processId());
    endProgram(running);
    QVERIFY(copy.running);
    QCOMPARE(copy.programName, QString("zeitlotse"));
    QVERIFY(!processInfo(0).running);
}

void TestCommandLine::lockJudged_data()
{
    QTest::addColumn<qint64>("processId"); // in the lock; 0: none
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QByteArray>("machineId");
    QTest::addColumn<QByteArray>("bootId");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("running");    // the process of that id
    QTest::addColumn<QString>("program"); // its program, as the system names it
    QTest::addColumn<LockVerdict>("verdict");
    // This start: process 4242 of "zeitlotse" on zeitnahme-pc, machine "m1", boot "b1".
    const QString pc = "zeitnahme-pc";
    const QByteArray m1 = "m1";
    const QByteArray b1 = "b1";
    QTest::newRow("this very start's process id") // after a reboot; under Wine a new wineserver
        << 4242LL << pc << m1 << b1 << 10 << true << "zeitlotse" << LockVerdict::Stale;
    QTest::newRow("a process that has ended")
        << 1000LL << pc << m1 << b1 << 10 << false << "" << LockVerdict::Stale;
    QTest::newRow("a running process of another program")
        << 1000LL << pc << m1 << b1 << 10 << true << "firefox" << LockVerdict::Stale;
    QTest::newRow("a running Zeitlotse copy")
        << 1000LL << pc << m1 << b1 << 10 << true << "zeitlotse" << LockVerdict::Held;
    QTest::newRow("a running process the system does not name")
        << 1000LL << pc << m1 << b1 << 10 << true << "" << LockVerdict::Held;
    QTest::newRow("an empty lock, made a moment ago")
        << 0LL << "" << QByteArray() << QByteArray() << 1 << false << "" << LockVerdict::Unfinished;
    QTest::newRow("an empty lock from before a power cut")
        << 0LL << "" << QByteArray() << QByteArray() << 3600 << false << "" << LockVerdict::Stale;
    QTest::newRow("an empty lock, the clock put back")
        << 0LL << "" << QByteArray() << QByteArray() << -3600 << false << "" << LockVerdict::Stale;
    QTest::newRow("a lock of another machine (a shared folder)")
        << 1000LL << "kasse-pc" << QByteArray("m2") << QByteArray("b2") << 10 << false << ""
        << LockVerdict::Held;
    QTest::newRow("another machine's lock naming this start's process id")
        << 4242LL << "kasse-pc" << QByteArray("m2") << QByteArray("b2") << 10 << true << "zeitlotse"
        << LockVerdict::Held;
    QTest::newRow("this machine under a new name")
        << 1000LL << "alter-name" << m1 << b1 << 10 << false << "" << LockVerdict::Stale;
    QTest::newRow("from before the machine's restart, its id now a Zeitlotse's")
        << 1000LL << pc << m1 << QByteArray("b0") << 10 << true << "zeitlotse"
        << LockVerdict::Stale;
    QTest::newRow("a lock of Qt before 5.10, of a process that has ended")
        << 1000LL << pc << QByteArray() << QByteArray() << 10 << false << "" << LockVerdict::Stale;
    QTest::newRow("a lock of Qt before 5.10, of a running Zeitlotse")
        << 1000LL << pc << QByteArray() << QByteArray() << 10 << true << "zeitlotse"
        << LockVerdict::Held;
}

void TestCommandLine::lockJudged()
{
    QFETCH(qint64, processId);
    QFETCH(QString, hostName);
    QFETCH(QByteArray, machineId);
    QFETCH(QByteArray, bootId);
    QFETCH(int, ageSeconds);
    QFETCH(bool, running);
    QFETCH(QString, program);
    QFETCH(LockVerdict, verdict);
    LockRecord own;
    own.processId = 4242;
    own.programName = "zeitlotse";
    own.hostName = "zeitnahme-pc";
    own.machineId = "m1";
    own.bootId = "b1";
    LockRecord lock;
    lock.processId = processId;
    lock.programName = processId > 0 ? "zeitlotse" : "";
    lock.hostName = hostName;
    lock.machineId = machineId;
    lock.bootId = bootId;
    ProcessInfo holder;
    holder.running = running;
    holder.programName = program;
    QCOMPARE(judgeLock(lock, ageSeconds * 1000LL, holder, own), verdict);
}

void TestCommandLine::lockTakenOverInPlaceGoesAtTheEnd_data()
{
    QTest::addColumn<bool>("stale"); // a lock of an ended process stands there
    QTest::newRow("a new lock") << false;
    QTest::newRow("a lock taken over") << true;
}

void TestCommandLine::lockTakenOverInPlaceGoesAtTheEnd()
{
    QFETCH(bool, stale);
    QTemporaryDir dir;
    const QString path = dir.filePath(workingDirectoryLockFileName());
    if (stale) {
        QFile lock(path);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        const QByteArray content = lockOfEndedProcess();
        QVERIFY(!content.isEmpty());
        QCOMPARE(lock.write(content), qint64(content.size()));
    }
    {
        WorkingDirectoryLock lock(dir.path());
        QCOMPARE(lock.acquire(), WorkingDirectoryLock::Result::Locked);
        QCOMPARE(lockHolder(dir.path()), QCoreApplication::applicationPid());
        qint64 processId = 0;
        QVERIFY(QLockFile(path).getLockInfo(&processId, nullptr, nullptr));
        QCOMPARE(processId, QCoreApplication::applicationPid());
    }
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestCommandLine::lockOfKilledCopyTakenOverOnAFullDisk()
{
#ifndef Q_OS_LINUX
    QSKIP("The full disk is a tmpfs of the test's own");
#endif
    QTemporaryDir dir;
    SmallDisk disk;
    const QString path = dir.filePath("disk");
    const QString problem = disk.mount(path);
    if (!problem.isEmpty())
        QSKIP(qPrintable("A full disk is a tmpfs of the test's own, which only root can mount (" +
                         problem + ")"));
    QProcess crashed;
    startProgram(crashed, path, "offscreen");
    QVERIFY(crashed.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(path) == crashed.processId() &&
                                 QFile::exists(QDir(path).filePath("zeitlotse.journal")),
                             20000);
    endProgram(crashed); // killed on the full disk: its lock stays behind
    QVERIFY(disk.fill());
    const QString lockFile = QDir(path).filePath(workingDirectoryLockFileName());
    const quint64 stale = fileIdentity(lockFile);

    // QLockFile would remove it and fail to make a new one; taken over in its own file.
    QProcess next;
    startProgram(next, path, "offscreen");
    QVERIFY(next.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(path) == next.processId(), 20000);
    QTest::qWait(200);
    QCOMPARE(next.state(), QProcess::Running);
    endProgram(next);
    QCOMPARE(fileIdentity(lockFile), stale);
    QCOMPARE(QDir(path).entryList({"zeitlotse.lock.*"}, QDir::AllEntries | QDir::System),
             QStringList());
}

void TestCommandLine::startRefusedWhereNoLockCanBeWritten_data()
{
    QTest::addColumn<bool>("emptyLock"); // else none
    QTest::newRow("no lock") << false;
    // Stale, but without a byte of its own that could be written over.
    QTest::newRow("an empty lock from before a power cut") << true;
}

void TestCommandLine::startRefusedWhereNoLockCanBeWritten()
{
#ifndef Q_OS_LINUX
    QSKIP("The full disk is a tmpfs of the test's own, the box is closed on a virtual X display");
#endif
    QFETCH(bool, emptyLock);
    QVERIFY(boxToolsFound());
    QTemporaryDir dir;
    SmallDisk disk;
    const QString path = dir.filePath("disk");
    const QString problem = disk.mount(path);
    if (!problem.isEmpty())
        QSKIP(qPrintable("A full disk is a tmpfs of the test's own, which only root can mount (" +
                         problem + ")"));
    const QString lockFile = QDir(path).filePath(workingDirectoryLockFileName());
    if (emptyLock) {
        QFile empty(lockFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
    }
    QVERIFY(disk.fill());
    const QStringList before = filesOf(path);
    const QString reason = "die Sperrdatei zeitlotse.lock kann nicht geschrieben werden (Kein "
                           "Platz auf dem Datenträger)";

    // The lock itself, as the program takes it.
    {
        WorkingDirectoryLock lock(path);
        QCOMPARE(lock.acquire(), WorkingDirectoryLock::Result::NotWritable);
        QCOMPARE(lock.problem(), QString("Kein Platz auf dem Datenträger"));
        QVERIFY2(lockNotWritableText(lock.problem()).contains(reason),
                 qPrintable(lockNotWritableText(lock.problem())));
    }
    QCOMPARE(filesOf(path), before);

    // The program: a box that says why, exit code 1, and no copy runs without a lock.
    VirtualDisplay display;
    QVERIFY(display.start());
    QProcess refused;
    startProgram(refused, path, "xcb", display.name());
    QVERIFY(refused.waitForStarted(10000));
    QVERIFY(closeBox(refused, display.name()));
    const QString said = QString::fromLocal8Bit(refused.readAllStandardError());
    QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
    QCOMPARE(refused.exitCode(), 1);
    QVERIFY2(said.contains("Zeitlotse kann in diesem Ordner nicht starten: " + reason),
             qPrintable(said));
    QVERIFY2(said.contains("Bitte auf dem Datenträger Platz schaffen"), qPrintable(said));
    QCOMPARE(filesOf(path), before);
}

// A shutdown's SIGTERM: the program writes its journal, puts it onto the disk and ends as if
// quit, its lock gone and every open time in the journal for the next start.
void TestCommandLine::terminatedCopyWritesItsJournalAndEnds()
{
#ifndef Q_OS_UNIX
    QSKIP("QProcess::terminate() sends SIGTERM on Unix only");
#endif
    QTemporaryDir dir;
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    QByteArray journal = journalHeader(at);
    const QStringList times{"14:03:27.41", "14:03:31.02", "14:04:00.77"};
    for (int i = 0; i < times.size(); ++i)
        journal += journalLine(JournalEvent::clockLineReceived(quint64(i + 1), times[i], at));
    QFile file(dir.filePath(journalFileName()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(journal), qint64(journal.size()));
    file.close();

    QProcess program;
    startProgram(program, dir.path(), "offscreen");
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(dir.path()) == program.processId(), 20000);
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(workingDirectoryLockFileName())));

    QByteArray content;
    QString problem;
    QVERIFY(readJournalFile(dir.filePath(journalFileName()), &content, &problem));
    const RecoveredJournal recovered = recoverJournal(content);
    QVERIFY2(!recovered.damage.isDamaged(), qPrintable(recovered.damage.description()));
    QStringList kept;
    for (const OpenClockTime &time : recovered.clockTimes)
        kept << time.clockLine;
    kept.sort();
    QCOMPARE(kept, times);
    QFile log(dir.filePath("log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY(logged.contains("Aufforderung zum Beenden erhalten, Zeitlotse endet"));
    // What the start brought back is in the log file too, though it ran before the file was.
    QVERIFY2(logged.contains("3 Zeiten aus dem Journal wiederhergestellt"), logged.constData());
}

// Started where it cannot make a file (the programs folder), the program works in the user's
// "Zeitlotse" in the documents folder, with its lock, journal and log there, and says so.
void TestCommandLine::startInAFolderItCannotWriteMovesToDocuments()
{
#ifndef Q_OS_LINUX
    QSKIP("The folder is made read-only by its mode or a read-only tmpfs");
#endif
    QTemporaryDir dir;
    const QString programs = dir.filePath("programme");
    QVERIFY(QDir().mkpath(programs));
    QFile::setPermissions(programs, QFile::ReadOwner | QFile::ExeOwner);
    bool mounted = false;
    if (canKeepFilesIn(programs)) { // root: the mode does not stop it
        QFile::setPermissions(programs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mounted = QProcess::execute("mount",
                                    {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", programs}) == 0;
        if (!mounted || canKeepFilesIn(programs)) {
            if (mounted)
                QProcess::execute("umount", {programs});
            QSKIP("No read-only folder can be made here");
        }
    }
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute("umount", {programs});
        QFile::setPermissions(programs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // The user's folders are the test's own.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(programs);
    program.start(PROGRAM, QStringList{});
    QVERIFY(program.waitForStarted(10000));
    const QString documents = dir.filePath("home/Documents/Zeitlotse");
    QTRY_VERIFY_WITH_TIMEOUT(lockHolder(documents) == program.processId(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(documents).filePath(journalFileName())), 20000);
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QFile log(QDir(documents).filePath("log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(log.readAll());
    QVERIFY2(said.contains("In " + programs + " kann Zeitlotse keine Dateien anlegen") &&
                 said.contains("liegen in " + documents),
             qPrintable(said));
    QCOMPARE(QDir(programs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
