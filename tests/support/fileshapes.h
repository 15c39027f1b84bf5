#pragma once

// Files that are not what they seem, made where the program expects one of its own files (Linux
// test fixture: FIFOs and links made by the system's calls).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

enum class FileShape {
    LinkToFile,   // a symbolic link to a regular file elsewhere (`target`)
    LinkToDevice, // a symbolic link to /dev/null
    DanglingLink, // a symbolic link to `target`, which does not exist
    Fifo,         // a named pipe: opening it to read blocks until someone writes
    Directory,    // a directory with a file inside
    LinkToFifo,   // a symbolic link to a named pipe (`target`)
};
Q_DECLARE_METATYPE(FileShape)

// Makes `shape` at `path`; `target` is where a link leads, beside `path`. The target of
// LinkToFile holds "target\n".
inline bool makeFileShape(const QString &path, FileShape shape, QString *target = nullptr)
{
#ifndef Q_OS_UNIX
    // Links there are shortcut files, and there are no FIFOs.
    Q_UNUSED(path)
    Q_UNUSED(shape)
    Q_UNUSED(target)
    return false;
#else
    const QString beside = QFileInfo(path).absolutePath() + QStringLiteral("/target-of-link");
    if (target)
        *target = beside;
    switch (shape) {
    case FileShape::LinkToFile: {
        QFile file(beside);
        return file.open(QIODevice::WriteOnly) && file.write("target\n") == 7 &&
               (file.close(), QFile::link(beside, path));
    }
    case FileShape::LinkToDevice:
        if (target)
            *target = QStringLiteral("/dev/null");
        return QFile::link(QStringLiteral("/dev/null"), path);
    case FileShape::DanglingLink:
        return QFile::link(beside, path);
    case FileShape::Fifo:
        return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    case FileShape::Directory:
        return QDir().mkpath(path + QStringLiteral("/inside"));
    case FileShape::LinkToFifo:
        return mkfifo(QFile::encodeName(beside).constData(), 0644) == 0 &&
               QFile::link(beside, path);
    }
    return false;
#endif
}
