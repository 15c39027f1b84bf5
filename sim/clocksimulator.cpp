/*
 * Formats times as the clock's record lines and plays them onto a pseudo-terminal or serial port
 * one after another. take() queues a time with its fault; sendNext() dequeues one, builds its
 * bytes, then writes or drops them and restarts the single-shot m_pace. The timeout calls
 * sendNext() again until the queue is empty. A running m_pace is therefore also the busy mark:
 * while it runs, take() only queues. A record can be written only after open() has succeeded.
 */
#include "clocksimulator.h"

#include "virtualserialline.h"

#include "clock/clockrecords.h"

ClockSimulator::ClockSimulator(QObject *parent) : QObject(parent)
{
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, &ClockSimulator::sendNext);
}

ClockSimulator::~ClockSimulator() = default;

bool ClockSimulator::open(const QString &portName)
{
    if (portName.isEmpty()) {
        m_pty = std::make_unique<VirtualSerialLine>();
        if (!m_pty->isOpen()) {
            m_error = QStringLiteral("no pseudo-terminal could be made");
            return false;
        }
        m_lineName = m_pty->portName();
        return true;
    }
    m_port.setPortName(portName);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = m_port.errorString();
        return false;
    }
    m_lineName = portName;
    return true;
}

// Hundredths are cut, not rounded: number 7 at 10:04:55.058 gives "00710:04:55.05". The short form
// has room for three digits, so number 1000 prints as "000".
QByteArray ClockSimulator::record(int number, const QTime &time, bool withChecksum,
                                  bool runningNumber)
{
    const QString lead = runningNumber
                             ? QStringLiteral("   AN  700 %1 M4 ").arg(number, 4)
                             : QStringLiteral("%1").arg(number % 1000, 3, 10, QLatin1Char('0'));
    QString text = lead + QStringLiteral("%1:%2:%3.%4")
                              .arg(time.hour(), 2, 10, QLatin1Char('0'))
                              .arg(time.minute(), 2, 10, QLatin1Char('0'))
                              .arg(time.second(), 2, 10, QLatin1Char('0'))
                              .arg(time.msec() / 10, 2, 10, QLatin1Char('0'));
    // This form prints five decimals; the clock value only fills the first two, so .83 becomes
    // .83000.
    if (runningNumber)
        text += QStringLiteral("000");
    QByteArray bytes = text.toLatin1();
    // The right side is worked out before anything is appended, so the sum covers neither the TAB
    // nor itself.
    if (withChecksum)
        bytes += '\t' + recordChecksum(bytes);
    return bytes + "\r\n";
}

QByteArray ClockSimulator::withWrongDigit(const QByteArray &record)
{
    QByteArray spoilt = record;
    // In "00110:04:55.05" the first colon is at index 5, so index 10 is the last digit of the
    // seconds. A 9 becomes 0 without a carry: 59 turns into 50, still a valid time.
    const int secondsDigit = spoilt.indexOf(':') + 5; // "hh:mm:s"
    if (secondsDigit < spoilt.size())
        spoilt[secondsDigit] = char('0' + (spoilt.at(secondsDigit) - '0' + 1) % 10);
    return spoilt;
}

void ClockSimulator::take(const QTime &time, Fault fault)
{
    m_queue.enqueue({time, fault});
    if (!m_pace.isActive())
        sendNext();
}

void ClockSimulator::setNoisy(bool noisy, quint32 seed)
{
    m_noisy = noisy;
    m_random.seed(seed);
}

void ClockSimulator::sendNext()
{
    if (m_queue.isEmpty())
        return;
    const auto [time, fault] = m_queue.dequeue();
    // Lost records count too, so each uses up a number and the next record shows the gap.
    QByteArray bytes = record(m_sent + m_lost + 1, time, m_checksums, m_runningNumbers);
    if (fault == Fault::Lost) {
        ++m_lost;
        Q_EMIT recordLost(time, bytes);
        // A lost record still takes its time on the line: 16 bytes need 17 ms, rounded up.
        m_pace.start(wireTimeMs(bytes.size()));
        return;
    }
    if (fault == Fault::WrongDigit)
        bytes = withWrongDigit(bytes);
    if (!m_noisy) {
        if (write(bytes)) {
            ++m_sent;
            Q_EMIT recordSent(time, bytes);
        }
        m_pace.start(wireTimeMs(bytes.size()));
        return;
    }

    QByteArray line;
    if (m_random.bounded(4) == 0) {
        // Noise: any byte but CR, so that it ends only where its CR LF says.
        const int length = 1 + m_random.bounded(12);
        for (int i = 0; i < length; ++i) {
            char byte = char(m_random.bounded(256));
            line += byte == '\r' ? '\x7f' : byte;
        }
        line += "\r\n";
        ++m_noiseSent;
    }
    line += bytes;
    int at = 0;
    int delayMs = 0;
    // Each piece has at least one byte and at most what is left, so the loop ends. The delays add
    // up, 0 to 24 ms per piece, and the pause after the record starts from their sum.
    while (at < line.size()) {
        const int piece = 1 + m_random.bounded(line.size() - at);
        const QByteArray part = line.mid(at, piece);
        QTimer::singleShot(delayMs, this, [this, part] { write(part); });
        at += piece;
        delayMs += m_random.bounded(25);
    }
    QTimer::singleShot(delayMs, this, [this, time, bytes] {
        ++m_sent;
        Q_EMIT recordSent(time, bytes);
    });
    m_pace.start(delayMs + wireTimeMs(line.size()));
}

bool ClockSimulator::write(const QByteArray &bytes)
{
    if (m_pty)
        return m_pty->write(bytes);
    if (!m_port.isOpen() || m_port.write(bytes) != bytes.size())
        return false;
    // Hands the bytes to the system now instead of when the event loop next runs.
    m_port.flush();
    return true;
}
