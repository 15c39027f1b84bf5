#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QString>

#include <memory>

// What a lock file says, in the lines QLockFile writes and QLockFile::getLockInfo reads: process
// id, program name, machine name, machine id, boot id.
struct LockRecord
{
    qint64 processId = 0; // 0: none to read (a lock made, but not yet written)
    QString programName;  // the program's file name ("zeitlotse", also for "zeitlotse.exe")
    QString hostName;
    QByteArray machineId; // empty in a lock of Qt before 5.10
    QByteArray bootId;    // empty on Windows, where Qt knows none
};

// The record in a lock file's content, read as QLockFile reads it.
LockRecord readLockRecord(const QByteArray &content);
// The lock file's content for `record`, as QLockFile writes it.
QByteArray lockRecordContent(const LockRecord &record);
// This start's own record: what QLockFile writes for this process.
LockRecord ownLockRecord();

// A process as the system shows it.
struct ProcessInfo
{
    bool running = false;
    // Its program's file name, as a lock records it ("zeitlotse"); empty where the system does
    // not tell (on Windows, a process of another user or one with more rights).
    QString programName;
};

// What the system shows of the process `processId`; never stops or signals it (on Linux read from
// /proc, on Windows asked of the system).
ProcessInfo processInfo(qint64 processId);

enum class LockVerdict {
    Held,       // a running Zeitlotse holds it, or one on another machine may
    Stale,      // nobody holds it: it is taken over
    Unfinished, // no process id yet, made a moment ago: a copy is starting
};

// Whether a lock file still holds its folder. `lock` is its record, `ageMs` how long ago it was
// last written, `holder` how the system shows the process it names, `own` this start's record.
// Stale: a lock that names this very start (a process id used again: after a reboot, or under
// Wine after a new wineserver), a process that runs no more or that is no Zeitlotse (its
// program's name is not ours), a lock from before the machine's restart, and one without a
// process id that is older than a few seconds. Held: a running Zeitlotse of that id, a process
// whose program the system does not name, and every lock of another machine (a shared folder),
// whose processes cannot be seen from here.
LockVerdict judgeLock(const LockRecord &lock, qint64 ageMs, const ProcessInfo &holder,
                      const LockRecord &own);

// One program per working directory: two copies would write one journal, each over the other.
// The lock file lies beside the journal and is made by QLockFile, in its format. A lock that no
// running copy holds (judgeLock) is taken over in place: its own file is rewritten with this
// start's record, so that a crash on a full disk does not stop the next start (QLockFile would
// remove it and make a new one). A link, FIFO, device or directory at the lock's name is no lock
// of a copy: it is renamed aside (never its target) and never opened, since QLockFile would read
// it (a FIFO would hold the start).
class WorkingDirectoryLock
{
public:
    enum class Result {
        Locked,      // this start holds the lock
        NoLock,      // no lock can be made in a read-only folder; its journal cannot be written
                     // either, and the window says so
        Held,        // another copy runs here: holderProcessId()
        NotWritable, // no lock can be written here (a full disk): problem() says why
    };

    explicit WorkingDirectoryLock(const QString &directory);
    // Removes the lock this start took over; a lock of QLockFile goes with it.
    ~WorkingDirectoryLock();
    WorkingDirectoryLock(const WorkingDirectoryLock &) = delete;
    WorkingDirectoryLock &operator=(const WorkingDirectoryLock &) = delete;

    Result acquire(const QDateTime &now = QDateTime::currentDateTime());
    // Held: the process id of the copy that holds the lock, 0 when its lock names none yet.
    qint64 holderProcessId() const { return m_holder; }
    // NotWritable: why, in the operator's words ("Kein Platz auf dem Datenträger").
    QString problem() const { return m_problem; }

private:
    enum class TakeOver { Done, Again, ReadOnly, Failed };
    TakeOver takeOver(const LockRecord &own);
    bool takeOverUnderway(const LockRecord &own) const;
    QString writeProblem() const;

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QFile m_takenOver; // the lock taken over in place, open while this start runs
    bool m_tookOver = false;
    qint64 m_holder = 0;
    QString m_problem;
};

// The lock file's name in the working directory.
QString workingDirectoryLockFileName();

// What the second copy says before it ends, without touching a file.
QString alreadyRunningText(qint64 processId);

// What a start says that cannot write its lock (`problem`: why), before it ends.
QString lockNotWritableText(const QString &problem);
