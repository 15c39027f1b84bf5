#pragma once

#include "app/timings.h"

#include <QString>
#include <QTemporaryDir>

class MainWindow;
class QWidget;
class TimeLedger;
struct OpenClockTime;

// Runs each test in a fresh working directory, so that the file "log" is the test's own, and
// with a user configuration folder of its own (XDG_CONFIG_HOME, inherited by child processes),
// so that no test reads the event another test or the developer kept.
class ScratchDirectory
{
public:
    // What the window finds in its working directory.
    enum class Setup {
        Writable,
        // The working directory is a subdirectory of path() where no file can be made (by its
        // mode, or for root, whom the mode does not stop, by making it immutable), but the file
        // "log" is there and writable: the journal can be neither made nor written, whoever runs
        // the program.
        JournalCannotBeCreated,
        // The working directory is a read-only subdirectory of path(): made so by its mode, or,
        // for root, whom the mode does not stop, by a read-only file system mounted on it.
        ReadOnly,
        // The working directory is a tmpfs of 256 KiB (root only), for a disk that runs full.
        SmallDisk,
        // The same, of 16 MiB: room for the journal's reserve, then full.
        DiskWithReserve,
    };

    explicit ScratchDirectory(Setup setup = Setup::Writable);
    ~ScratchDirectory();
    // Stays writable in every setup, for the files a test prepares.
    QString path() const { return m_dir.path(); }
    // Empty when the setup was made; otherwise why not (the working directory is then path()).
    QString setupProblem() const { return m_problem; }
    QString logText() const;

private:
    void makeReadOnly();
    void lockEntries();
    void mountSmallDisk(const QString &size);

    QTemporaryDir m_dir;
    QString m_previous;
    bool m_hadConfigHome;
    QByteArray m_previousConfigHome;
    QString m_setupDirectory;
    bool m_mounted = false;
    QString m_locked; // the working directory of JournalCannotBeCreated
    bool m_immutable = false;
    QString m_problem;
};

// Calls a slot of the window by name, as a connection would.
bool invokeSlot(MainWindow &window, const char *slot);
// Chooses `portName` for the window's clock and connects it, as the port dialog and the button
// would; the window says in its notice area when the port does not open.
bool connectClockPort(MainWindow &window, const QString &portName);

// The window's times as its ledger keeps them: what its lists show is read there.
const TimeLedger &ledgerOf(const MainWindow &window);
// The clock time in `row`; where there is none, one that is neither held nor in flight.
OpenClockTime clockTimeAt(const MainWindow &window, int row);
// No record of the window waits for the portal's answer.
bool nothingInFlight(const MainWindow &window);

#include <functional>

// Runs the event loop until `condition` holds or the time is up; unlike QTest::qWaitFor it
// never sleeps with events pending, so replies are handled as soon as they arrive.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

// What the tests give their windows and workers in place of the program's timings: ticks and
// tries of a lost clock port ten times as often, and a transfer timeout and a record deadline that
// are waited for in seconds, yet long enough for a local answer under the sanitizers on a loaded
// machine. The deadline stays well above the transfer timeout, so a trickling answer still ends at
// the deadline.
constexpr Timings quickTimings()
{
    Timings quick;
    quick.tickMs = 100;
    quick.portRetryMs = 100;
    quick.transferTimeoutMs = 3000;
    quick.recordDeadlineMs = 6000;
    return quick;
}

// The time `count` ticks of quickTimings() take: how long a test waits to see that something does
// not happen on a tick.
constexpr int quickTicks(int count)
{
    return count * quickTimings().tickMs;
}

// The tests' short tick with the program's own timeouts: for a test whose request must not end by
// a timeout, however slowly the sanitizers or the machine's load make it run.
constexpr Timings quickTickOnly()
{
    Timings timings;
    timings.tickMs = quickTimings().tickMs;
    timings.portRetryMs = quickTimings().portRetryMs;
    return timings;
}
