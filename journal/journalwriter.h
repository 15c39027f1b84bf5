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
//
// Lines are whole or absent: a line the disk took only in part is completed from memory, or taken
// back when the writer goes before it could be; one cut off before this writer (a crash, an older
// version) is ended with a line feed before anything else is written, so it never joins the next.
class JournalWriter : public JournalSink
{
public:
    explicit JournalWriter(const QString &path);
    ~JournalWriter() override;

    // Opens the file for appending; a new or empty file gets a header first.
    bool open();
    bool isOpen() const { return m_file.isOpen(); }
    // Begins a run in a journal that goes on: `header` (a journalHeader) as its next line, before
    // any event. False when it has to wait in memory.
    bool startRun(const QByteArray &header);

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
    // Its cause alone: "Kein Platz auf dem Datenträger".
    QString errorCause() const { return m_cause; }
    QString path() const { return m_file.fileName(); }

private:
    bool writeWaiting();
    bool fail(const QString &reason);

    QFile m_file;
    QByteArray m_waiting; // bytes not yet in the file, in order
    bool m_runStarted = false;
    // The file ended within a line when it was opened: a line feed goes first.
    bool m_endCutLine = false;
    // Bytes of the file's last line that were written while its rest waits in memory.
    qint64 m_cutLineBytes = 0;
    bool m_unsynced = false;
    QString m_error;
    QString m_cause;
    std::function<void()> m_onFailure;
};
