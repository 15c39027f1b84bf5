#pragma once

#include <QString>
#include <QtGlobal>

// The reserve file's name beside the journal.
QString journalReserveFileName();

// Room kept on the journal's disk: a file of its own beside the journal, given up (deleted) when
// the disk runs full, so that the journal goes on writing while the operator makes room. A long
// day's journal is about 1.3 MB (10000 events), so the reserve holds three such days.
class JournalReserve
{
public:
    static constexpr qint64 defaultBytes = 4 * 1024 * 1024;

    explicit JournalReserve(const QString &directory, qint64 bytes = defaultBytes);

    // Makes the file where it is missing or not whole, if the disk has room for it and as much
    // again: it never fills a disk itself. A link, FIFO, device or directory at its name is left
    // alone (and no reserve is kept). True when the reserve stands whole.
    bool make();
    bool isHeld() const { return m_held; }
    // Deletes the file, so the journal has its room; true when there was one to give up.
    bool giveUp();

    QString path() const { return m_path; }
    qint64 bytes() const { return m_bytes; }

private:
    QString m_path;
    qint64 m_bytes;
    bool m_held = false;
};
