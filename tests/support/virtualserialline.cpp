#include "virtualserialline.h"

#include <QCoreApplication>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

VirtualSerialLine::VirtualSerialLine()
{
    // Non-blocking: the program reads on the same thread, so a full line must not block.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_portName = QString::fromLocal8Bit(ptsname(m_master));
    m_slaveKeeper = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios settings{};
    if (m_slaveKeeper >= 0 && tcgetattr(m_slaveKeeper, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(m_slaveKeeper, TCSANOW, &settings);
    }
}

VirtualSerialLine::~VirtualSerialLine()
{
    if (m_slaveKeeper >= 0)
        ::close(m_slaveKeeper);
    if (m_master >= 0)
        ::close(m_master);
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
        done += n;
    }
    return true;
}
