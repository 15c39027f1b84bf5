/*
 * Puts a test into a temporary working directory, which can be made to refuse new files or to run
 * full, and offers helpers that drive a MainWindow and read its state. ScratchDirectory changes
 * process-wide state, the current directory and XDG_CONFIG_HOME, and its destructor puts both
 * back, so two of them may be nested but not overlap. The helpers find the window's inner objects
 * by object name and call its slots by name; waitUntil() runs the event loop between such steps.
 */
#include "testwindow.h"

#include "clock/clocklink.h"
#include "dispatch/timeledger.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

namespace {

// True if a file can be made in `directory`; the file is removed again.
bool canWriteIn(const QString &directory)
{
    QFile probe(QDir(directory).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.remove();
    return true;
}

// Runs a system tool; empty when it succeeded, else what went wrong.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return program + QStringLiteral(": ") + process.errorString();
    // The program name leads the text, so that a failure without output is not taken for success:
    // a chattr that ends silently with exit code 1 still gives "chattr: ".
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()).trimmed();
    return QString();
}

// Mode 0555: without the write bits no entry can be added or removed, while the execute bits still
// let "log" in the locked directory be reached by name.
const QFile::Permissions readOnlyMode = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

} // namespace

// The initialisers save the old state before the body changes it. Whether the variable was set is
// kept apart, since qgetenv() gives an empty array for an unset variable and for an empty one.
ScratchDirectory::ScratchDirectory(Setup setup)
    : m_previous(QDir::currentPath()),
      m_hadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
      m_previousConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    // Made when something is kept there, beside the working directory in every setup.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("profil"))));
    QDir::setCurrent(m_dir.path());
    if (setup == Setup::JournalCannotBeCreated)
        lockEntries();
    if (setup == Setup::ReadOnly)
        makeReadOnly();
    if (setup == Setup::SmallDisk)
        mountSmallDisk(QStringLiteral("256k"));
    if (setup == Setup::DiskWithReserve)
        mountSmallDisk(QStringLiteral("16m"));
}

void ScratchDirectory::mountSmallDisk(const QString &size)
{
    m_setupDirectory = m_dir.filePath(QStringLiteral("disk"));
    if (!QDir().mkdir(m_setupDirectory)) {
        m_problem = QStringLiteral("cannot make ") + m_setupDirectory;
        return;
    }
    m_problem =
        runTool(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_setupDirectory});
    if (!m_problem.isEmpty())
        return;
    // Set only after a mount that worked, so that the destructor unmounts nothing else. The
    // directory is entered last, because a working directory taken before the mount would stay in
    // the covered directory beneath it.
    m_mounted = true;
    QDir::setCurrent(m_setupDirectory);
}

void ScratchDirectory::lockEntries()
{
    m_locked = m_dir.filePath(QStringLiteral("locked"));
    QFile log(m_locked + QStringLiteral("/log"));
    // The log is there already and stays writable; no new file can be made beside it.
    if (!QDir().mkdir(m_locked) || !log.open(QIODevice::WriteOnly)) {
        m_problem = QStringLiteral("cannot make ") + log.fileName();
        return;
    }
    log.close();
    QFile::setPermissions(m_locked, readOnlyMode);
    QDir::setCurrent(m_locked);
    if (!canWriteIn(m_locked))
        return;
    // Root makes files whatever the mode says; an immutable directory stops it too.
    m_problem = runTool(QStringLiteral("chattr"), {QStringLiteral("+i"), m_locked});
    // Stays set even if the next check finds the directory writable, because the destructor must
    // still clear the attribute.
    m_immutable = m_problem.isEmpty();
    if (m_immutable && canWriteIn(m_locked))
        m_problem = m_locked + QStringLiteral(" stays writable after chattr +i");
}

void ScratchDirectory::makeReadOnly()
{
    m_setupDirectory = m_dir.filePath(QStringLiteral("readonly"));
    if (!QDir().mkdir(m_setupDirectory)) {
        m_problem = QStringLiteral("cannot make ") + m_setupDirectory;
        return;
    }
    QFile::setPermissions(m_setupDirectory, readOnlyMode);
    if (canWriteIn(m_setupDirectory)) {
        // Root writes whatever the mode says; a read-only file system stops it too.
        QFile::setPermissions(m_setupDirectory, readOnlyMode | QFile::WriteOwner);
        m_problem =
            runTool(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("ro,size=1m"), QStringLiteral("tmpfs"), m_setupDirectory});
        if (!m_problem.isEmpty())
            return;
        // Noted before the second check, so that a mount that turns out writable is unmounted too.
        m_mounted = true;
        if (canWriteIn(m_setupDirectory)) {
            m_problem =
                m_setupDirectory + QStringLiteral(" stays writable after mounting it read-only");
            return;
        }
    }
    QDir::setCurrent(m_setupDirectory);
}

ScratchDirectory::~ScratchDirectory()
{
    // Leave first: umount refuses a file system that holds a working directory. The attribute goes
    // before the mode, which cannot be changed while it is set. All this precedes the destruction
    // of m_dir, whose removal of the tree needs write permission again.
    QDir::setCurrent(m_previous);
    if (m_hadConfigHome)
        qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
    if (m_immutable)
        runTool(QStringLiteral("chattr"), {QStringLiteral("-i"), m_locked});
    if (!m_locked.isEmpty())
        QFile::setPermissions(m_locked, readOnlyMode | QFile::WriteOwner);
    if (m_mounted) {
        const QString problem = runTool(QStringLiteral("umount"), {m_setupDirectory});
        if (!problem.isEmpty())
            qWarning("%s", qPrintable(problem));
    } else if (!m_setupDirectory.isEmpty()) {
        QFile::setPermissions(m_setupDirectory, readOnlyMode | QFile::WriteOwner);
    }
}

QString ScratchDirectory::logText() const
{
    QFile file((m_locked.isEmpty() ? m_dir.path() : m_locked) + QStringLiteral("/log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(file.readAll());
}

bool invokeSlot(MainWindow &window, const char *slot)
{
    // In the window's own thread the slot has run when this returns. True means that it was found
    // and called, not that its work succeeded.
    return QMetaObject::invokeMethod(&window, slot);
}

bool connectClockPort(MainWindow &window, const QString &portName)
{
    auto *link = window.findChild<ClockLink *>(QStringLiteral("clockLink"));
    if (!link)
        return false;
    link->choosePort(portName);
    return invokeSlot(window, "openSerialPort");
}

const TimeLedger &ledgerOf(const MainWindow &window)
{
    const auto *ledger = window.findChild<const TimeLedger *>(QStringLiteral("timeLedger"));
    Q_ASSERT(ledger);
    return *ledger;
}

OpenClockTime clockTimeAt(const MainWindow &window, int row)
{
    return ledgerOf(window).state().clockTimes().value(row);
}

bool nothingInFlight(const MainWindow &window)
{
    return ledgerOf(window).state().recordsInFlight().empty();
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    // The timer wakes the loop each millisecond, so the deadline is noticed even when no other
    // event comes. The condition is called many times and must bear that.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    if (condition())
        return true;
    poll.start();
    loop.exec();
    // Objects given to deleteLater() may otherwise wait for an outer event loop; deleted here,
    // they are gone when the condition is checked for the last time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return condition();
}
