#pragma once

#include "dispatch/timeledger.h"
#include "journal/journalevent.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

// Appends events to the journal. Each event is handed to the operating system as it is written,
// so a crash or kill of the program loses none; `syncToDisk` puts them onto the disk, so a power
// cut loses only what came after its last call.
//
// What cannot be written (a full disk, a file that went away) is kept in memory, in order, to
// the byte, and written by `catchUp` as soon as writing works again; the file then holds every
// event as if nothing had happened. Failures are returned, never thrown.
class JournalWriter : public JournalSink
{
public:
    explicit JournalWriter(const QString &path);

    // Opens the file for appending; a new or empty file gets a header first.
    bool open();
    bool isOpen() const { return m_file.isOpen(); }

    // Writes one event, after what still waits; false when it has to wait in memory.
    bool append(const JournalEvent &event);
    void write(const JournalEvent &event) override;
    // Called when an event could not be written (once per event).
    void setFailureHandler(std::function<void()> handler) { m_onFailure = std::move(handler); }

    // Writes what waits in memory; true when nothing waits any more.
    bool catchUp();
    // Every event is in the file: nothing waits in memory.
    bool isWhole() const { return m_waiting.isEmpty() && m_file.isOpen(); }
    // Events (whole or in part) waiting in memory.
    int waitingEvents() const { return int(m_waiting.count('\n')); }

    // True when events were written since the last `syncToDisk`.
    bool hasUnsyncedEvents() const { return m_unsynced; }
    // Puts what was written onto the disk; does nothing when nothing was written since.
    bool syncToDisk();

    // What went wrong last, for the operator: "Journal ... kann nicht geschrieben werden: ...".
    QString errorString() const { return m_error; }
    QString path() const { return m_file.fileName(); }

private:
    bool writeWaiting();
    bool fail(const QString &reason);

    QFile m_file;
    QByteArray m_waiting; // bytes not yet in the file, in order
    bool m_unsynced = false;
    QString m_error;
    std::function<void()> m_onFailure;
};

// Why a file could not be written, in the operator's language where the cause is known:
// "Kein Platz auf dem Datenträger" rather than the system's "Unknown error".
QString fileWriteProblem(QFileDevice::FileError error, const QString &systemText);

// Replaces the file at `path` with all of `content` in one step; false, with the reason in
// `problem`, when any of it did not reach the disk, and whatever stood there stays. QSaveFile
// alone commits a file whose buffered bytes the disk refused, and after a write the disk took only
// in part it knows no reason.
bool saveWhole(const QString &path, const QByteArray &content, QString *problem);
