#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair standing in for the clock's serial line (Linux test code only): the
// program opens portName() with a real QSerialPort, the test writes the clock's bytes.
class VirtualSerialLine
{
public:
    VirtualSerialLine();
    ~VirtualSerialLine();
    VirtualSerialLine(const VirtualSerialLine &) = delete;
    VirtualSerialLine &operator=(const VirtualSerialLine &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString portName() const { return m_portName; }
    bool write(const QByteArray &bytes);

private:
    int m_master = -1;
    int m_slaveKeeper = -1; // keeps the line up while the program has the port closed
    QString m_portName;
};
