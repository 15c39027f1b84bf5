/*
 * Picks the folder a start works in by trying to make a file there. chooseStartFolder() tries the
 * current folder, then one under the documents folder, and falls back to the current one with a
 * note. The working directory is left alone: the caller acts on the result.
 */
#include "app/startfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

bool canKeepFilesIn(const QString &directory)
{
    if (!QFileInfo(directory).isDir())
        return false;
    // Tried, not judged from the mode: on Windows the folder's rights say what the user may do.
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral(".zeitlotse-probe-XXXXXX")));
    if (probe.open())
        return true;
    // No room even for an empty file: the same folder, whose lock says why it cannot start.
    const QStorageInfo disk(directory);
    // Reached only after the probe failed; a read-only medium is ruled out before zero free bytes
    // count as a full disk.
    return disk.isValid() && !disk.isReadOnly() && disk.bytesAvailable() == 0;
}

StartFolder chooseStartFolder(const QString &current, const QString &documents)
{
    StartFolder start;
    start.folder = current;
    if (canKeepFilesIn(current))
        return start;
    const QString own =
        documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("Zeitlotse"));
    // The order matters: mkpath() runs only for a named folder other than the one already tried,
    // and the probe needs it made.
    if (own.isEmpty() || QDir::cleanPath(own) == QDir::cleanPath(current) || !QDir().mkpath(own) ||
        !canKeepFilesIn(own)) {
        // Both values go into one arg() call, so a "%2" within the first path is not replaced.
        start.note =
            QCoreApplication::translate(
                "main", "In %1 kann Zeitlotse keine Dateien anlegen, und %2 ist nicht "
                        "beschreibbar: ohne Journal und Protokoll")
                .arg(QDir::toNativeSeparators(current),
                     own.isEmpty() ? QCoreApplication::translate("main", "kein "
                                                                         "Dokumente-Ordner")
                                   : QDir::toNativeSeparators(own));
        return start;
    }
    start.folder = QDir(own).absolutePath();
    start.moved = true;
    start.note =
        QCoreApplication::translate(
            "main", "In %1 kann Zeitlotse keine Dateien anlegen (ein Programmordner oder "
                    "schreibgeschützt): Journal, Protokoll und Sperrdatei liegen in %2")
            .arg(QDir::toNativeSeparators(current), QDir::toNativeSeparators(start.folder));
    return start;
}
