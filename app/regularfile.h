#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileDevice>
#include <QString>

// The program's own files (journal, its archives, the log, exports, ".konf" files) are only ever
// regular files: nothing is written through a symbolic link or into a device, FIFO or directory,
// and nothing is read from them (a FIFO would block the window).

// Why `path` is not such a file, for the operator ("eine Verknüpfung, keine gewöhnliche Datei");
// empty when it is a regular file or nothing stands there. A link counts even when its target
// is a regular file or missing.
QString notARegularFile(const QString &path);

// A regular file of its own stands at `path`.
bool isRegularFile(const QString &path);

// A name for a file kept or set aside in `directory`: "zeitlotse-2026-12-16T09-30-00<ending>",
// with "-2" and on before `ending` when a start in the same second took that name already (also
// as a link that leads nowhere).
QString unusedDatedName(const QDir &directory, const QDateTime &now, const QString &ending);

// Why a file could not be written, in the operator's language where the cause is known:
// "Kein Platz auf dem Datenträger" rather than the system's "Unknown error".
QString fileWriteProblem(QFileDevice::FileError error, const QString &systemText);

// Replaces the file at `path` with all of `content` in one step; false, with the reason in
// `problem`, when any of it did not reach the disk, and whatever stood there stays. QSaveFile
// alone commits a file whose buffered bytes the disk refused, and after a write the disk took only
// in part it knows no reason.
bool saveWhole(const QString &path, const QByteArray &content, QString *problem);
