#include "app/workingdirectorylock.h"

#include "app/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A copy writes its process id into the lock it has just made; a lock without one that is older
// than this was left half made.
constexpr int unfinishedLockAge = 5000; // ms

} // namespace

WorkingDirectoryLock::WorkingDirectoryLock(const QString &directory)
    : m_path(QDir(directory).filePath(workingDirectoryLockFileName())),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // Never stale by age, however long an event runs: only when the holder's process is gone.
    m_lock->setStaleLockTime(0);
}

bool WorkingDirectoryLock::acquire(const QDateTime &now)
{
    // QLockFile makes regular files only, its own and the one it takes while it removes a stale
    // lock; it reads whatever stands there.
    const QDir directory = QFileInfo(m_path).dir();
    for (const QString &path : {m_path, m_path + QStringLiteral(".rmlock")}) {
        if (notARegularFile(path).isEmpty())
            continue;
        // Not renamed (a read-only directory): the program runs without a lock, as where none
        // can be made.
        if (!QFile::rename(path, unusedDatedName(directory, now, QStringLiteral(".damaged.lock"))))
            return true;
    }
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() != QLockFile::LockFailedError)
        return true;
    if (holderProcessId() > 0)
        return false;
    // Taken over by age only now; QLockFile never removes a lock that a running copy holds open.
    m_lock->setStaleLockTime(unfinishedLockAge);
    const bool locked = m_lock->tryLock(0);
    m_lock->setStaleLockTime(0);
    return locked || m_lock->error() != QLockFile::LockFailedError;
}

qint64 WorkingDirectoryLock::holderProcessId() const
{
    qint64 processId = 0;
    QString host;
    QString application;
    return m_lock->getLockInfo(&processId, &host, &application) ? processId : 0;
}

QString workingDirectoryLockFileName()
{
    return QStringLiteral("zeitlotse.lock");
}

QString alreadyRunningText(qint64 processId)
{
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    if (processId > 0)
        return QCoreApplication::translate(
                   "main", "Zeitlotse läuft in diesem Ordner schon (Prozess %1):\n%2\nIn einem "
                           "Ordner kann nur ein Zeitlotse laufen, da beide dasselbe Journal "
                           "schreiben würden. Dieses zweite Programm wird beendet.")
            .arg(processId)
            .arg(folder);
    return QCoreApplication::translate(
               "main", "Zeitlotse läuft in diesem Ordner schon:\n%1\nIn einem Ordner kann nur "
                       "ein Zeitlotse laufen, da beide dasselbe Journal schreiben würden. Dieses "
                       "zweite Programm wird beendet.")
        .arg(folder);
}
