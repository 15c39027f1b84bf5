#pragma once

#include "clock/clockrecords.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QVector>

class QTimer;

// The serial line to the clock: the port with the clock's line settings, the receive buffer,
// the wait for the LF of a CR LF, and a port that goes away while open (an adapter pulled
// out), which is looked for again under its name on each tick until it opens.
class ClockLink : public QObject
{
    Q_OBJECT

public:
    explicit ClockLink(QObject *parent = nullptr);

    // Opens `portName` with the clock's line settings; on failure openError() says why.
    bool open(const QString &portName);
    // The operator's close: the start of an unfinished record ends as a line of its own, and
    // nothing looks for the port.
    void close();
    bool isOpen() const { return m_port->isOpen(); }
    // The port went away by itself and is being looked for.
    bool isLost() const { return m_lost; }
    QString portName() const { return m_port->portName(); }
    QString openError() const { return m_openError; }
    // Bytes of a record whose end has not come yet.
    QByteArray pendingBytes() const { return m_receiveBuffer.pending(); }

    // Reads what the port has and cuts it into lines (on each ready-read).
    void readData();
    // One tick: a lost port is tried under its name.
    void lookForLostPort();

Q_SIGNALS:
    void linesReceived(const QVector<ClockLine> &lines);
    // The port went away; it is closed now, and the link looks for it on each tick.
    void lost(const QString &reason);
    void reconnected();

private:
    bool openPort(const QString &portName);
    void endRecordEndWait();
    void noticePortLoss(QSerialPort::SerialPortError error);
    void closeLostPort();
    // The start of a record whose end will not come becomes a line of its own; `how` the
    // connection ended ("getrennt", "verloren") for the log.
    void endRecordOnItsWay(const QString &how);
    void emitLines(const QVector<ClockLine> &lines);

    QSerialPort *m_port;
    ClockRecordCutter m_receiveBuffer;
    QTimer *m_recordEndWait;
    QString m_openError;
    QString m_lossReason;
    bool m_lossQueued = false;
    bool m_lost = false;
};

// A record's bytes for the log, in hexadecimal: they may hold anything.
QString loggedBytes(const QByteArray &record);
