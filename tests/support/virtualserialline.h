#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A pseudo-terminal pair standing in for the clock's serial line (Linux test code only): the
// program opens portName() with a real QSerialPort, the test writes the clock's bytes.
class VirtualSerialLine
{
public:
    enum class Name {
        OfTheTerminal, // the pseudo-terminal's own device name
        Lasting,       // a link of its own that can point at a new pseudo-terminal later
    };
    explicit VirtualSerialLine(Name name = Name::OfTheTerminal);
    ~VirtualSerialLine();
    VirtualSerialLine(const VirtualSerialLine &) = delete;
    VirtualSerialLine &operator=(const VirtualSerialLine &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString portName() const { return m_portName; }
    bool write(const QByteArray &bytes);
    // Waits, without running the event loop, until `count` bytes wait unread at the program's
    // end of the line: the terminal hands written bytes over on a kernel thread of its own.
    bool waitUntilUnread(int count, int timeoutMs = 5000) const;

    // The line goes away as an unplugged adapter does: the name leads nowhere, and the
    // program's open port reads nothing more.
    void unplug();
    // A new pseudo-terminal under the same lasting name, as an adapter plugged in again.
    bool plugIn();
    // A program killed with the port open leaves it in exclusive use (QSerialPort sets
    // TIOCEXCL), which the last close of a real line would end; this ends it, so that the
    // program started again can open the port without root's privilege.
    void endExclusiveUse();

private:
    bool openTerminal();
    void closeTerminal();

    std::unique_ptr<QTemporaryDir> m_linkDir;
    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the line up while the program has the port closed
    QString m_portName;
};
