#include "clock/clocklink.h"

#include "app/timings.h"
#include "clock/serialporterror.h"

#include <QDebug>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// Several bytes' worth at 9600 baud (about 1 ms a byte), too short for anyone to notice.
constexpr int RecordEndWaitMs = 50;

// Reads of the driver's bytes at a close; each takes what the driver holds at once, so a line
// that never goes quiet cannot hold the close up.
constexpr int MostReadsAtClose = 16;

// Errors of an open port after which it delivers nothing more. A removed adapter reports a
// resource error; a line whose other end has gone (a pseudo-terminal, some adapters) reports a
// read error on every attempt, at once and for ever, which keeps a processor core busy. On
// Windows a read that fails after sleep or a driver reset ends reading for good, and its error
// may be any the system names ("access denied", "device not functioning", an unknown one): of
// an open port only the timeout of a look for bytes is none of these.
bool meansPortLost(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::PermissionError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::UnknownError:
        return true;
    default:
        return false;
    }
}

} // namespace

QString loggedBytes(const QByteArray &record)
{
    constexpr int shown = 100;
    const QString hex = QString::fromLatin1(record.left(shown).toHex(' '));
    return record.size() > shown ? hex + QStringLiteral(" … (%1 Bytes)").arg(record.size()) : hex;
}

ClockLink::ClockLink(QObject *parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_recordEndWait(new QTimer(this)),
      m_retry(new QTimer(this))
{
    m_recordEndWait->setSingleShot(true);
    m_recordEndWait->setInterval(RecordEndWaitMs);
    connect(m_recordEndWait, &QTimer::timeout, this, &ClockLink::endRecordEndWait);
    m_retry->setInterval(Timings().portRetryMs);
    connect(m_retry, &QTimer::timeout, this, &ClockLink::retryLostPort);
    connect(m_port, &QSerialPort::readyRead, this, &ClockLink::readData);
    connect(m_port, &QSerialPort::errorOccurred, this, &ClockLink::noticePortLoss);
}

bool ClockLink::openPort(const QString &portName)
{
    m_port->setPortName(portName);
    m_port->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    return m_port->open(QIODevice::ReadWrite);
}

void ClockLink::choosePort(const QString &portName)
{
    if (portName == m_chosenPort)
        return;
    m_chosenPort = portName;
    Q_EMIT portChosen(portName);
}

bool ClockLink::open()
{
    // A port opened meanwhile by itself (a start, a lost port back) is the one asked for.
    if (m_state == State::Open && m_port->portName() == m_chosenPort)
        return true;
    if (!openPort(m_chosenPort)) {
        m_openError = portErrorText(m_port->error(), m_port->errorString());
        return false;
    }
    m_openError.clear();
    setState(State::Open);
    return true;
}

bool ClockLink::open(const QString &portName)
{
    choosePort(portName);
    return open();
}

void ClockLink::reopen()
{
    if (m_state != State::Closed || m_chosenPort.isEmpty())
        return;
    if (openPort(m_chosenPort)) {
        m_openError.clear();
        setState(State::Open);
        Q_EMIT reconnected();
        return;
    }
    m_openError = portErrorText(m_port->error(), m_port->errorString());
    m_lossReason = m_openError;
    setState(State::Lost);
}

void ClockLink::setRetryInterval(int ms)
{
    m_retry->setInterval(ms);
}

int ClockLink::retryInterval() const
{
    return m_retry->interval();
}

void ClockLink::setState(State state)
{
    // Only a lost port is looked for.
    if (state == State::Lost)
        m_retry->start();
    else
        m_retry->stop();
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void ClockLink::close()
{
    if (m_port->isOpen()) {
        fetchFromDriver();
        readData(); // what the port read before the close
        m_port->close();
        // What the clock sends while the port is closed never arrives: a record on its way ends
        // here as at a loss, or the next car's record would be joined to it.
        endRecordOnItsWay(tr("getrennt"));
    }
    setState(State::Closed);
}

void ClockLink::fetchFromDriver()
{
    // Cut by the caller's readData() in one go, not on a ready-read of each; a failing read ends
    // the loop, and the port closes anyway.
    const QSignalBlocker inOneGo(m_port);
    for (int reads = 0; reads < MostReadsAtClose && m_port->waitForReadyRead(0); ++reads) {
    }
}

void ClockLink::readData()
{
    const QByteArray bytes = m_port->readAll();
    if (bytes.isEmpty())
        return;
    emitLines(m_receiveBuffer.append(bytes));
    if (m_receiveBuffer.crPending())
        m_recordEndWait->start();
    else
        m_recordEndWait->stop();
}

void ClockLink::endRecordEndWait()
{
    // Bytes that reached the driver in time count, however long the window was busy.
    if (m_port->isOpen())
        m_port->waitForReadyRead(0);
    if (m_recordEndWait->isActive()) // they ended with a CR of their own
        return;
    emitLines(m_receiveBuffer.flushPendingCr());
}

void ClockLink::emitLines(const QVector<ClockLine> &lines)
{
    if (!lines.isEmpty())
        Q_EMIT linesReceived(lines);
}

void ClockLink::noticePortLoss(QSerialPort::SerialPortError error)
{
    // This runs inside the port's own read handling, which must return before the port closes.
    // Errors of an open that fails (a try of a lost port) are no loss.
    if (!meansPortLost(error) || m_state != State::Open || m_lossQueued)
        return;
    m_lossQueued = true;
    m_lossReason = portErrorText(error, m_port->errorString());
    QMetaObject::invokeMethod(this, &ClockLink::closeLostPort, Qt::QueuedConnection);
}

void ClockLink::closeLostPort()
{
    m_lossQueued = false;
    if (m_state != State::Open) // the operator disconnected in the meantime
        return;
    // A port the driver closed by itself has nothing more to read.
    if (m_port->isOpen()) {
        readData(); // what the port read before it failed
        m_port->close();
    }
    // What the clock sent after the loss never arrives: the first record after the port is back
    // starts afresh.
    endRecordOnItsWay(tr("verloren"));
    setState(State::Lost);
    Q_EMIT lost(m_lossReason);
}

void ClockLink::endRecordOnItsWay(const QString &how)
{
    m_recordEndWait->stop();
    const QVector<ClockLine> lines = m_receiveBuffer.endUnfinishedRecord();
    for (const ClockLine &line : lines)
        if (!line.record.endsWith('\r'))
            qWarning().noquote()
                << tr("Uhr: Verbindung mitten im Datensatz %1; die angekommenen Bytes %2 "
                      "stehen als eigene Zeile in der Liste%3")
                       .arg(how, loggedBytes(line.record),
                            line.checksumWrong ? tr(", nicht sendbar") : QString());
    emitLines(lines);
}

void ClockLink::retryLostPort()
{
    if (m_state != State::Lost)
        return;
    // Opening is the test: port lists do not show every port that opens (pseudo-terminals,
    // some adapters), and opening a missing device fails at once.
    if (!openPort(m_port->portName()))
        return;
    setState(State::Open);
    Q_EMIT reconnected();
}
