#pragma once

#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTime>
#include <QTimer>

#include <memory>

class VirtualSerialLine;

// Prints records the way the timing clock does ("001" + "10:04:55.05" + CR LF) onto a serial
// line: a pseudo-terminal it creates (Linux), or a real serial port for a rehearsal with a
// null-modem cable. Records go out one after another, no faster than 9600 baud carries them.
class ClockSimulator : public QObject
{
    Q_OBJECT
public:
    explicit ClockSimulator(QObject *parent = nullptr);
    ~ClockSimulator() override;

    // Without a port name a new pseudo-terminal is made; lineName() names it.
    bool open(const QString &portName = QString());
    QString lineName() const { return m_lineName; }
    QString errorString() const { return m_error; }

    // What the line does to a record: one digit of its time changed on the way (the checksum
    // still that of the true time), or the record lost altogether.
    enum class Fault { None, WrongDigit, Lost };

    void take(const QTime &time, Fault fault = Fault::None);
    void takeNow(Fault fault = Fault::None) { take(QTime::currentTime(), fault); }
    int recordsSent() const { return m_sent; }
    int recordsLost() const { return m_lost; }
    int recordsWaiting() const { return m_queue.size(); }

    // A poor line: every record goes in random pieces, and now and then a burst of noise ending
    // in CR LF (a record of no time) comes before it.
    void setNoisy(bool noisy, quint32 seed = 1);
    int noiseRecordsSent() const { return m_noiseSent; }

    // Bytes straight onto the line, unpaced (a burst, as a clock's memory being played out).
    bool writeRaw(const QByteArray &bytes) { return write(bytes); }

    // Records end with a TAB and the four-digit checksum (the 16-bit sum of the bytes before
    // the TAB) ahead of their CR LF, as many timing printers print them.
    void setChecksums(bool on) { m_checksums = on; }

    // Records that carry the clock's running number before the channel, as
    // "AN  700    3 M4 19:20:15.83400": a lost one leaves a gap in the count.
    void setRunningNumbers(bool on) { m_runningNumbers = on; }

    static QByteArray record(int number, const QTime &time, bool withChecksum = false,
                             bool runningNumber = false);
    // The record with the last digit of its seconds changed.
    static QByteArray withWrongDigit(const QByteArray &record);
    // Time one record of `bytes` bytes needs on the wire: 10 bits a byte at 9600 baud.
    static int wireTimeMs(int bytes) { return (bytes * 10 * 1000 + 9599) / 9600; }

Q_SIGNALS:
    void recordSent(const QTime &time, const QByteArray &bytes);
    void recordLost(const QTime &time, const QByteArray &bytes);

private:
    void sendNext();
    bool write(const QByteArray &bytes);

    std::unique_ptr<VirtualSerialLine> m_pty;
    QSerialPort m_port;
    QString m_lineName;
    QString m_error;
    QQueue<QPair<QTime, Fault>> m_queue;
    QTimer m_pace;
    int m_sent = 0;
    bool m_noisy = false;
    QRandomGenerator m_random;
    int m_noiseSent = 0;
    bool m_checksums = false;
    bool m_runningNumbers = false;
    int m_lost = 0;
};
