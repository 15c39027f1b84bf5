/*
 * Plays a serial device with a pseudo-terminal: bytes written to the master arrive as input at the
 * slave, which the program opens by name. The name is the slave's own or a symbolic link that
 * openTerminal() makes and closeTerminal() removes, so a new pair can take the old one's place. A
 * descriptor of -1 means closed.
 */
#include "virtualserialline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

VirtualSerialLine::VirtualSerialLine(Name name)
{
    if (name == Name::Lasting) {
        m_linkDir = std::make_unique<QTemporaryDir>();
        m_portName = m_linkDir->filePath(QStringLiteral("uhr"));
    }
    openTerminal();
}

VirtualSerialLine::~VirtualSerialLine()
{
    closeTerminal();
}

bool VirtualSerialLine::openTerminal()
{
    // Non-blocking: the program reads on the same thread, so a full line must not block.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return false;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return false;
    }
    // Copied at once, because ptsname() may reuse its buffer on the next call.
    const QByteArray terminal = ptsname(m_master);
    m_slaveKeeper = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
    termios settings{};
    if (m_slaveKeeper >= 0 && tcgetattr(m_slaveKeeper, &settings) == 0) {
        // Without raw mode the terminal would hold input back until a line end and alter or echo
        // some bytes.
        cfmakeraw(&settings);
        tcsetattr(m_slaveKeeper, TCSANOW, &settings);
    }
    if (!m_linkDir) {
        m_portName = QString::fromLocal8Bit(terminal);
        return true;
    }
    if (::symlink(terminal.constData(), QFile::encodeName(m_portName).constData()) != 0) {
        closeTerminal();
        return false;
    }
    return true;
}

void VirtualSerialLine::closeTerminal()
{
    // The name goes first, so that nothing opens a terminal that another test gets next.
    if (m_linkDir)
        ::unlink(QFile::encodeName(m_portName).constData());
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
    // Reset so that a second call, as from the destructor after unplug(), does not close a
    // descriptor number since given to something else.
    m_slaveKeeper = -1;
    m_master = -1;
}

void VirtualSerialLine::unplug()
{
    closeTerminal();
}

void VirtualSerialLine::endExclusiveUse()
{
    // Exclusive use belongs to the terminal, not to one descriptor, so the keeper can end it.
    if (m_slaveKeeper >= 0)
        ::ioctl(m_slaveKeeper, TIOCNXCL);
}

bool VirtualSerialLine::plugIn()
{
    if (!m_linkDir || isOpen())
        return false;
    return openTerminal();
}

bool VirtualSerialLine::write(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            continue;
        }
        if (n < 0)
            return false;
        // A write may be partial: if 6 of 10 bytes are taken, the next round offers 4 from offset
        // 6.
        done += n;
    }
    return true;
}

bool VirtualSerialLine::waitUntilUnread(int count, int timeoutMs) const
{
    // The keeper shares the program's end of the line, and so its input queue, but never reads.
    const QDeadlineTimer deadline(timeoutMs);
    int unread = 0;
    while (m_slaveKeeper >= 0 && ::ioctl(m_slaveKeeper, FIONREAD, &unread) == 0) {
        // Checked before the deadline, so even a timeout of 0 looks once.
        if (unread >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return false;
}
