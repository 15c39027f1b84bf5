#include "app/workingdirectorylock.h"

#include "app/flushtodisk.h"
#include "app/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A copy writes its process id into the lock it has just made; a lock without one that is older
// than this was left half made.
constexpr int unfinishedLockAge = 5000; // ms

// A lock file is a few lines; more is never read.
constexpr qint64 maxLockBytes = 4096;

// How often a lock that changes while it is looked at (another start makes it or takes it over at
// the same moment) is looked at again, and how long is waited before.
constexpr int lockAttempts = 50;
constexpr int lockAttemptPauseMs = 20;

bool sameProgram(const QString &one, const QString &other)
{
#ifdef Q_OS_WIN
    return one.compare(other, Qt::CaseInsensitive) == 0;
#else
    return one == other;
#endif
}

// How long ago the lock file was written, in either direction (a clock put back).
qint64 lockAge(const QString &path)
{
    return qAbs(QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()));
}

ProcessInfo holderOf(const LockRecord &lock)
{
    return lock.processId > 0 ? processInfo(lock.processId) : ProcessInfo();
}

} // namespace

LockRecord readLockRecord(const QByteArray &content)
{
    const QList<QByteArray> lines = content.split('\n');
    const auto line = [&lines](int index) {
        QByteArray text = index < lines.size() ? lines.at(index) : QByteArray();
        if (text.endsWith('\r'))
            text.chop(1);
        return text;
    };
    LockRecord record;
    // A process id without its line end was cut short as it was written: it names nobody.
    bool number = false;
    const qint64 processId = line(0).trimmed().toLongLong(&number);
    if (lines.size() < 2 || !number || processId <= 0)
        return record;
    record.processId = processId;
    record.programName = QString::fromUtf8(line(1));
    record.hostName = QString::fromUtf8(line(2));
    record.machineId = line(3);
    record.bootId = line(4);
    return record;
}

QByteArray lockRecordContent(const LockRecord &record)
{
    return QByteArray::number(record.processId) + '\n' + record.programName.toUtf8() + '\n' +
           record.hostName.toUtf8() + '\n' + record.machineId + '\n' + record.bootId + '\n';
}

LockRecord ownLockRecord()
{
    LockRecord own;
    own.processId = QCoreApplication::applicationPid();
    own.programName = processInfo(own.processId).programName;
#ifdef Q_OS_WIN
    // QLockFile's name of the machine there: the system's resolver is never asked.
    own.hostName = qEnvironmentVariable("COMPUTERNAME");
#else
    own.hostName = QSysInfo::machineHostName();
#endif
    own.machineId = QSysInfo::machineUniqueId();
    own.bootId = QSysInfo::bootUniqueId();
    return own;
}

ProcessInfo processInfo(qint64 processId)
{
    ProcessInfo info;
    if (processId <= 0)
        return info;
#ifdef Q_OS_WIN
    // Qt offers no look at another process; QLockFile asks the system the same way.
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(processId));
    if (!process) {
        // Refused: one runs, of another user or with more rights. Otherwise none has that id.
        info.running = GetLastError() == ERROR_ACCESS_DENIED;
        return info;
    }
    info.running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    wchar_t path[MAX_PATH * 4];
    DWORD length = sizeof(path) / sizeof(path[0]);
    if (info.running && QueryFullProcessImageNameW(process, 0, path, &length)) {
        // As QLockFile records it: the file name without its ending.
        const QString name =
            QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(path, int(length))))
                .fileName();
        const int ending = name.lastIndexOf(QLatin1Char('.'));
        info.programName = ending > 0 ? name.left(ending) : name;
    }
    CloseHandle(process);
#else
    // Linux shows every process under /proc, to every user; elsewhere nothing is known of it, so
    // it counts as running.
    if (!QFileInfo::exists(QStringLiteral("/proc/self/stat"))) {
        info.running = true;
        return info;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return info;
    // "1234 (zeitlotse) S ...": the program's short name in brackets, then its state.
    const QByteArray line = stat.read(maxLockBytes);
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    const char state =
        open >= 0 && close > open && close + 2 < line.size() ? line.at(close + 2) : '?';
    // A zombie has ended; only its parent has not yet asked how.
    info.running = state != 'Z' && state != 'X' && state != 'x';
    if (!info.running)
        return info;
    // The program's file, as QLockFile records it; a program file replaced by an update while
    // it runs is named "... (deleted)". Another user's is not shown: then the short name, which
    // the system cuts to 15 characters.
    QString name =
        QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).symLinkTarget())
            .fileName();
    const QString deleted = QStringLiteral(" (deleted)");
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    info.programName = !name.isEmpty() || open < 0
                           ? name
                           : QString::fromLocal8Bit(line.mid(open + 1, close - open - 1));
#endif
    return info;
}

LockVerdict judgeLock(const LockRecord &lock, qint64 ageMs, const ProcessInfo &holder,
                      const LockRecord &own)
{
    if (lock.processId <= 0)
        return qAbs(ageMs) > unfinishedLockAge ? LockVerdict::Stale : LockVerdict::Unfinished;
    // The machine as QLockFile tells it: by its id where the lock has one, else by its name.
    bool sameMachine = lock.hostName.isEmpty() || lock.hostName == own.hostName;
    if (!lock.machineId.isEmpty() && !own.machineId.isEmpty())
        sameMachine = lock.machineId == own.machineId;
    if (!sameMachine)
        return LockVerdict::Held;
    if (!lock.bootId.isEmpty() && !own.bootId.isEmpty() && lock.bootId != own.bootId)
        return LockVerdict::Stale;
    // Never held by this very start: its process id was used before, by a copy that is gone.
    if (lock.processId == own.processId)
        return LockVerdict::Stale;
    if (!holder.running)
        return LockVerdict::Stale;
    if (!holder.programName.isEmpty() && !own.programName.isEmpty() &&
        !sameProgram(holder.programName, own.programName))
        return LockVerdict::Stale;
    return LockVerdict::Held;
}

WorkingDirectoryLock::WorkingDirectoryLock(const QString &directory)
    : m_path(QDir(directory).filePath(workingDirectoryLockFileName())),
      m_lock(std::make_unique<QLockFile>(m_path))
{
    // Never stale by age, however long an event runs: only when the holder's process is gone.
    m_lock->setStaleLockTime(0);
}

WorkingDirectoryLock::~WorkingDirectoryLock()
{
    if (!m_tookOver)
        return;
    m_takenOver.close();
    // Only while it is still this start's own.
    QFile lock(m_path);
    if (isRegularFile(m_path) && lock.open(QIODevice::ReadOnly) &&
        readLockRecord(lock.read(maxLockBytes)).processId == QCoreApplication::applicationPid()) {
        lock.close();
        QFile::remove(m_path);
    }
}

WorkingDirectoryLock::Result WorkingDirectoryLock::acquire(const QDateTime &now)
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
            return Result::NoLock;
    }
    const LockRecord own = ownLockRecord();
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(lockAttemptPauseMs);
        if (!QFileInfo::exists(m_path)) {
            // Not made anew while another start has the lock under its own name for a moment:
            // it would be in the way when that start puts it back. One that takes longer than
            // all attempts is taken for stuck.
            if (attempt + 1 < lockAttempts && takeOverUnderway(own))
                continue;
            // A new lock: QLockFile's own, which it holds against removal while this start runs.
            if (m_lock->tryLock(0))
                return Result::Locked;
            if (m_lock->error() == QLockFile::LockFailedError)
                continue; // made by another start a moment ago
            if (m_lock->error() == QLockFile::PermissionError)
                return Result::NoLock;
            m_problem = writeProblem();
            return Result::NotWritable;
        }
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (!QFileInfo::exists(m_path))
                continue; // taken away by another start a moment ago
            m_holder = 0; // cannot be read: not this start's to judge
            return Result::Held;
        }
        const LockRecord lock = readLockRecord(file.read(maxLockBytes));
        file.close();
        const LockVerdict verdict = judgeLock(lock, lockAge(m_path), holderOf(lock), own);
        m_holder = lock.processId;
        if (verdict != LockVerdict::Stale)
            return Result::Held;
        switch (takeOver(own)) {
        case TakeOver::Done:
            return Result::Locked;
        case TakeOver::ReadOnly:
            return Result::NoLock;
        case TakeOver::Failed:
            return Result::NotWritable;
        case TakeOver::Again:
            break;
        }
    }
    // Still changing after a second: another start is at it, and this one gives way.
    return Result::Held;
}

bool WorkingDirectoryLock::takeOverUnderway(const LockRecord &own) const
{
    const QFileInfo lock(m_path);
    const QString prefix = lock.fileName() + QStringLiteral(".takeover-");
    bool underway = false;
    for (const QFileInfo &entry :
         lock.dir().entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        // Named by the process id of the start that took it, a running Zeitlotse.
        LockRecord claimant = own;
        claimant.processId = entry.fileName().mid(prefix.size()).toLongLong();
        if (claimant.processId == own.processId)
            continue; // this start's own, from an earlier one with its id: takeOver() removes it
        if (claimant.processId > 0 &&
            judgeLock(claimant, 0, processInfo(claimant.processId), own) == LockVerdict::Held)
            underway = true;
        else // left by a start that ended in the middle
            QFile::remove(entry.filePath());
    }
    return underway;
}

// The stale lock is first renamed to a name of this start's own: of several starts at the same
// moment only one gets it, and no other takes it over meanwhile (on Windows, neither can a lock
// that a running copy holds open). Its file is then written anew, which needs no more room on the
// disk than it has, and put back.
WorkingDirectoryLock::TakeOver WorkingDirectoryLock::takeOver(const LockRecord &own)
{
    const QString claimed = m_path + QStringLiteral(".takeover-%1").arg(own.processId);
    // Left by an earlier start with this process id that ended in the middle.
    if (QFileInfo(claimed).isSymLink() || QFileInfo(claimed).isFile())
        QFile::remove(claimed);
    if (!QFile::rename(m_path, claimed)) {
        if (!QFileInfo::exists(m_path))
            return TakeOver::Again; // another start has it
        // A read-only folder, where no start writes a journal either.
        if (!QFileInfo(QFileInfo(m_path).absolutePath()).isWritable())
            return TakeOver::ReadOnly;
        return TakeOver::Again; // held open by a running copy (Windows)
    }
    QFile claimedFile(claimed);
    const auto putBack = [&] { return claimedFile.rename(m_path); };

    QFile file(claimed);
    // Unbuffered: a write the disk refuses fails at once and leaves nothing waiting to be written.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        m_problem = fileWriteProblem(file.error(), file.errorString());
        putBack();
        return TakeOver::Failed;
    }
    // Judged again now that it is this start's alone: it may have been taken over a moment ago.
    const LockRecord lock = readLockRecord(file.read(maxLockBytes));
    if (judgeLock(lock, lockAge(claimed), holderOf(lock), own) != LockVerdict::Stale) {
        file.close();
        putBack();
        return TakeOver::Again;
    }
    const QByteArray content = lockRecordContent(own);
    const QByteArray before = file.seek(0) ? file.read(maxLockBytes) : QByteArray();
    const QDateTime written = file.fileTime(QFileDevice::FileModificationTime);
    if (!file.seek(0) || file.write(content) != content.size() || !file.resize(content.size()) ||
        !flushToDisk(file)) {
        m_problem = fileWriteProblem(file.error(), file.errorString());
        // No half record, which could name another process: an empty lock is stale in a moment.
        // One the disk left as it was keeps its age (a refused write marks it written).
        if (file.seek(0) && file.read(maxLockBytes) != before)
            file.resize(0);
        else
            file.setFileTime(written, QFileDevice::FileModificationTime);
        file.close();
        putBack();
        return TakeOver::Failed;
    }
    file.close();
    if (!putBack()) {
        m_problem = claimedFile.errorString();
        QFile::remove(claimed);
        if (QFileInfo::exists(m_path))
            return TakeOver::Again; // a new lock, made by another start meanwhile
        return TakeOver::Failed;
    }
    m_tookOver = true;
    // Held open while this start runs: on Windows no other can then remove or rename it.
    m_takenOver.setFileName(m_path);
    if (m_takenOver.open(QIODevice::ReadOnly) &&
        readLockRecord(m_takenOver.read(maxLockBytes)).processId != own.processId) {
        // Rewritten by another start meanwhile: its lock now.
        m_takenOver.close();
        m_tookOver = false;
        return TakeOver::Again;
    }
    return TakeOver::Done;
}

// QLockFile does not say why it could not write its lock: a file written beside it does.
QString WorkingDirectoryLock::writeProblem() const
{
    const QByteArray content = lockRecordContent(ownLockRecord());
    QTemporaryFile probe(m_path + QStringLiteral(".XXXXXX"));
    QString problem;
    if (!probe.open())
        problem = fileWriteProblem(probe.error(), probe.errorString());
    else if (probe.write(content) != content.size() || !flushToDisk(probe))
        problem = fileWriteProblem(probe.error(), probe.errorString());
    const QString noRoom = fileWriteProblem(QFileDevice::ResourceError, QString());
    // Windows names a full disk in words of its own.
    if (problem != noRoom && QStorageInfo(QFileInfo(m_path).absolutePath()).bytesAvailable() == 0)
        return noRoom;
    return problem.isEmpty() ? fileWriteProblem(QFileDevice::WriteError, QString()) : problem;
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

QString lockNotWritableText(const QString &problem)
{
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    const bool noRoom = problem == fileWriteProblem(QFileDevice::ResourceError, QString());
    const QString remedy =
        noRoom ? QCoreApplication::translate("main", "Bitte auf dem Datenträger Platz schaffen und "
                                                     "Zeitlotse erneut starten.")
               : QCoreApplication::translate("main", "Bitte den Ordner prüfen und Zeitlotse erneut "
                                                     "starten.");
    return QCoreApplication::translate(
               "main", "Zeitlotse kann in diesem Ordner nicht starten: die Sperrdatei %1 kann "
                       "nicht geschrieben werden (%2).\n%3\nOhne Sperrdatei könnte ein zweites "
                       "Zeitlotse dasselbe Journal schreiben. %4")
        .arg(workingDirectoryLockFileName(), problem, folder, remedy);
}
