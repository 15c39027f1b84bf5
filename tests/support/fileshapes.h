#pragma once

// Files that are not what they seem, made where the program expects one of its own files (Linux
// test fixture: FIFOs and links made by the system's calls).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QString>
#include <QTest>

#include <initializer_list>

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

// The name of a table row for `shape`.
inline const char *fileShapeName(FileShape shape)
{
    switch (shape) {
    case FileShape::LinkToFile:
        return "link to a file";
    case FileShape::LinkToDevice:
        return "link to a device";
    case FileShape::DanglingLink:
        return "link that leads nowhere";
    case FileShape::Fifo:
        return "FIFO";
    case FileShape::Directory:
        return "directory";
    case FileShape::LinkToFifo:
        return "link to a FIFO";
    }
    return "?";
}

// What the program says of a file of this shape where it expects a regular one.
inline QString whyNoRegularFile(FileShape shape)
{
    switch (shape) {
    case FileShape::Fifo:
        return QStringLiteral("keine gewöhnliche Datei (Gerät, FIFO oder Socket)");
    case FileShape::Directory:
        return QStringLiteral("ein Verzeichnis, keine gewöhnliche Datei");
    default:
        return QStringLiteral("eine Verknüpfung, keine gewöhnliche Datei");
    }
}

// A row for each shape in a table whose one column is the shape (an int).
inline void addFileShapeRows(std::initializer_list<FileShape> shapes)
{
    for (const FileShape shape : shapes)
        QTest::newRow(fileShapeName(shape)) << int(shape);
}

// A row for each shape in a table of two columns: the shape (an int) and what the program says
// of it, after `prefix`.
inline void addFileShapeRowsWithReason(std::initializer_list<FileShape> shapes,
                                       const QString &prefix = QString())
{
    for (const FileShape shape : shapes)
        QTest::newRow(fileShapeName(shape)) << int(shape) << prefix + whyNoRegularFile(shape);
}

// What has become of the target makeFileShape gave a link: empty while the file a link leads to
// still holds "target\n" and the target of a link that leads nowhere has not been made.
inline QString changeToTarget(FileShape shape, const QString &target)
{
    if (shape == FileShape::LinkToFile) {
        QFile in(target);
        if (!in.open(QIODevice::ReadOnly))
            return target + QStringLiteral(" cannot be read any more");
        const QByteArray content = in.readAll();
        if (content != QByteArray("target\n"))
            return target + QStringLiteral(" now holds ") + QString::fromUtf8(content.left(80));
    }
    if (shape == FileShape::DanglingLink && QFileInfo::exists(target))
        return target + QStringLiteral(" has been made");
    return QString();
}
