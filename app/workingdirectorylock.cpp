#include "app/workingdirectorylock.h"

#include <QCoreApplication>
#include <QDir>

WorkingDirectoryLock::WorkingDirectoryLock(const QString &directory)
    : m_lock(std::make_unique<QLockFile>(QDir(directory).filePath(workingDirectoryLockFileName())))
{
    // Never stale by age, however long an event runs: only when the holder's process is gone.
    m_lock->setStaleLockTime(0);
}

bool WorkingDirectoryLock::acquire()
{
    if (m_lock->tryLock(0))
        return true;
    return m_lock->error() != QLockFile::LockFailedError;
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
