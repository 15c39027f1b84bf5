#pragma once

#include "journal/journalrecovery.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// The journal's file name in the working directory.
QString journalFileName();

// What starting the journal found and did.
struct JournalStart
{
    RecoveredJournal recovered; // the open state of the previous journal
    QString journalPath;        // the journal to append to from now on
    QString archivePath;        // the previous journal kept under its dated name, empty if none
    QString setAsidePath;       // a damaged or unreadable previous journal under its dated name
    QStringList messages;       // what happened, one line each, for the log
    // The header of this run when it could not be written (a full disk): the journal's writer
    // writes it before any event (JournalWriter::startRun). Empty once it is in the journal.
    QByteArray runHeader;
};

// Reads the journal of `directory`, keeps it under a dated name ("zeitlotse-<start>.journal",
// or "zeitlotse-<start>.damaged.journal" when not all of it could be read) and starts the
// journal afresh with only its open state. Nothing is ever deleted, and nothing here stops the
// program: when the directory or the file cannot be written, `messages` says so and the journal
// is left as it was, or gets a header that marks the new run (handed on in `runHeader` when there
// is no room for it). A journal that is no regular file (a link, FIFO, device or directory) is
// never opened: the link or node itself is renamed aside and a fresh journal starts (when it
// cannot be renamed, `journalPath` is empty). A read-only journal is kept under its dated name
// and a fresh, writable one takes its place (when none can be written, it stays where it was).
JournalStart startJournal(const QString &directory,
                          const QDateTime &now = QDateTime::currentDateTime());

// Files larger than this are read only up to it.
constexpr qint64 MaxJournalFileBytes = 256 * 1024 * 1024;

// Reads a journal file, bounded; never opens one that is no regular file. False if it cannot be
// read at all; `problem` also tells of a file read only in part.
bool readJournalFile(const QString &path, QByteArray *content, QString *problem);

// The journal files of `directory`, oldest first: the kept ones by their dated names, then the
// journal itself; regular files only.
QStringList journalFiles(const QString &directory);

// The content of every journal file of `directory`, oldest first; what cannot be read is named
// in `problems`.
QVector<QByteArray> readJournalFiles(const QString &directory, QStringList *problems);
