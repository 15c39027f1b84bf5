#pragma once

#include "journal/journalevent.h"

#include <QFile>
#include <QString>

// Appends events to the journal. Each event is handed to the operating system as it is written,
// so a crash or kill of the program loses none; `syncToDisk` puts them onto the disk, so a power
// cut loses only what came after its last call. Failures are returned, never thrown.
class JournalWriter
{
public:
    explicit JournalWriter(const QString &path);

    // Opens the file for appending; a new or empty file gets a header first.
    bool open();
    bool isOpen() const { return m_file.isOpen(); }

    // Writes one event; opens the file first if it is not open.
    bool append(const JournalEvent &event);

    // True when events were written since the last `syncToDisk`.
    bool hasUnsyncedEvents() const { return m_unsynced; }
    // Puts what was written onto the disk; does nothing when nothing was written since.
    bool syncToDisk();

    // What went wrong last, for the operator: "Journal ... kann nicht geschrieben werden: ...".
    QString errorString() const { return m_error; }
    QString path() const { return m_file.fileName(); }

private:
    bool fail(const QString &reason);

    QFile m_file;
    bool m_unsynced = false;
    QString m_error;
};
