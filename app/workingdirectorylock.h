#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>

#include <memory>

// One program per working directory: two copies would write one journal, each over the other.
// The lock file lies beside the journal; the lock of a copy that crashed is taken over, also one
// without a process id in it (a power cut right after it was made). A link, FIFO, device or
// directory at the lock's name is no lock of a copy: it is renamed aside (never its target) and
// never opened, since QLockFile would read it (a FIFO would hold the start).
class WorkingDirectoryLock
{
public:
    explicit WorkingDirectoryLock(const QString &directory);

    // False only when another running copy holds the lock. A directory where no lock can be
    // made (read-only) does not stop the program: its journal cannot be written either, and the
    // window says so.
    bool acquire(const QDateTime &now = QDateTime::currentDateTime());
    // The process id of the copy that holds the lock, 0 when unknown.
    qint64 holderProcessId() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

// The lock file's name in the working directory.
QString workingDirectoryLockFileName();

// What the second copy says before it ends, without touching a file.
QString alreadyRunningText(qint64 processId);
