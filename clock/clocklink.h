#pragma once

#include "clock/clockrecords.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QVector>

class QTimer;

// The serial line to the clock: the port the operator chose, the port with the clock's line
// settings, the receive buffer, the wait for the LF of a CR LF, and a port that goes away while
// open (an adapter pulled out), which the link looks for again under its name, on a timer of its
// own, until it opens or the operator closes the link.
class ClockLink : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Closed, // not connected: never yet, after a failed open, or closed by the operator
        Open,   // reading the clock
        Lost,   // the port went away by itself; it is tried again under its name until it opens
    };
    Q_ENUM(State)

    explicit ClockLink(QObject *parent = nullptr);

    // The port the next open() opens; one that is open stays so until the link is closed.
    void choosePort(const QString &portName);
    QString chosenPort() const { return m_chosenPort; }
    // Opens the chosen port with the clock's line settings; on failure openError() says why,
    // and the state stays as it was.
    bool open();
    bool open(const QString &portName);
    // Opens the chosen port again at a start, as the last run left it open: now, or, while it
    // cannot be opened (an adapter not plugged in yet), as a lost port is looked for, until it
    // opens or the operator closes the link. Only a closed link does this.
    void reopen();
    // The operator's close: every record that reached the port comes out first, the start of an
    // unfinished record ends as a line of its own, and nothing looks for the port.
    void close();
    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }
    // The port that is open, was lost, or was tried last.
    QString portName() const { return m_port->portName(); }
    QString openError() const { return m_openError; }
    // Why the port is lost (or could not be opened again); empty while it is not.
    QString lossReason() const { return m_state == State::Lost ? m_lossReason : QString(); }
    // Bytes of a record whose end has not come yet.
    QByteArray pendingBytes() const { return m_receiveBuffer.pending(); }
    // How long a lost port waits between two tries.
    void setRetryInterval(int ms);
    int retryInterval() const;

    // Reads what the port has and cuts it into lines (on each ready-read).
    void readData();

Q_SIGNALS:
    void linesReceived(const QVector<ClockLine> &lines);
    void stateChanged(ClockLink::State state);
    void portChosen(const QString &portName);
    // The port went away; it is closed now, and the link looks for it.
    void lost(const QString &reason);
    // The lost port opened again.
    void reconnected();

private:
    bool openPort(const QString &portName);
    void setState(State state);
    void endRecordEndWait();
    // Moves what reached the driver into the port's buffer, before the event loop has told of
    // it: a port that closes reads nothing more.
    void fetchFromDriver();
    void noticePortLoss(QSerialPort::SerialPortError error);
    void closeLostPort();
    void retryLostPort();
    // The start of a record whose end will not come becomes a line of its own; `how` the
    // connection ended ("getrennt", "verloren") for the log.
    void endRecordOnItsWay(const QString &how);
    void emitLines(const QVector<ClockLine> &lines);

    QSerialPort *m_port;
    ClockRecordCutter m_receiveBuffer;
    QTimer *m_recordEndWait;
    QTimer *m_retry;
    State m_state = State::Closed;
    QString m_chosenPort;
    QString m_openError;
    QString m_lossReason;
    bool m_lossQueued = false;
};

// A record's bytes for the log, in hexadecimal: they may hold anything.
QString loggedBytes(const QByteArray &record);
