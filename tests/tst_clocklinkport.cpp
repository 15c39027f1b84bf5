// The clock link on its own, without a window, on a virtual serial line.
#include "app/logfile.h"
#include "app/timings.h"
#include "clock/clocklink.h"
#include "clock/serialporterror.h"
#include "testwindow.h"
#include "virtualserialline.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Processor time this process has used so far, in milliseconds.
qint64 processorTimeMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

const QString damagedMark = QStringLiteral("[nicht sendbar] ");

// How long a lost port waits between two tries here: short, so that a test sees several.
constexpr int retryMs = 50;

// A link open on a fresh virtual serial line, with what it announced.
struct OpenLink
{
    explicit OpenLink(VirtualSerialLine::Name name = VirtualSerialLine::Name::OfTheTerminal)
        : line(name)
    {
        link.setRetryInterval(retryMs);
        QObject::connect(&link, &ClockLink::linesReceived,
                         [this](const QVector<ClockLine> &received) { lines += received; });
        QObject::connect(&link, &ClockLink::stateChanged, [this](ClockLink::State state) {
            states << QString::fromLatin1(
                QMetaEnum::fromType<ClockLink::State>().valueToKey(int(state)));
            lostMs += lostFor.isValid() ? lostFor.elapsed() : 0;
            lostFor.invalidate();
            if (state == ClockLink::State::Lost)
                lostFor.start();
        });
        QObject::connect(&link, &ClockLink::lost,
                         [this](const QString &reason) { losses << reason; });
        QObject::connect(&link, &ClockLink::reconnected, [this] { ++reconnects; });
        opened = link.open(line.portName());
        states.clear(); // only what follows the open
        // Every try of a port that is not there fails with an error of its own.
        QObject::connect(link.findChild<QSerialPort *>(), &QSerialPort::errorOccurred,
                         [this](QSerialPort::SerialPortError error) {
                             failedTries += error != QSerialPort::NoError &&
                                            error != QSerialPort::ReadError &&
                                            error != QSerialPort::ResourceError;
                         });
    }

    // The lines so far, a damaged one marked.
    QStringList texts() const
    {
        QStringList result;
        for (const ClockLine &received : lines)
            result << (received.checksumWrong ? damagedMark + received.text : received.text);
        return result;
    }
    // Writes the pieces as separate reads and waits until `count` lines came, and a little
    // longer, so that a line too many would show.
    bool send(const QList<QByteArray> &pieces, int count)
    {
        for (const QByteArray &piece : pieces) {
            if (!line.write(piece))
                return false;
            QTest::qWait(10);
        }
        const bool arrived = waitUntil([&] { return lines.size() >= count; }, 5000);
        QTest::qWait(100);
        return arrived;
    }
    // The line goes away; waits until the link has said so.
    bool unplug()
    {
        line.unplug();
        return waitUntil([&] { return !losses.isEmpty(); }, 5000);
    }

    VirtualSerialLine line;
    ClockLink link;
    bool opened = false;
    QVector<ClockLine> lines;
    QStringList states; // each change of the link's state after it opened
    QStringList losses;
    int reconnects = 0;
    int failedTries = 0;
    QElapsedTimer lostFor; // running while the link is lost
    qint64 lostMs = 0;     // time spent lost before that
};

} // namespace

class TestClockLinkPort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void opensWithTheClocksLineSettings();
    void recordsAreCutExactlyAcrossReads_data();
    void recordsAreCutExactlyAcrossReads();
    void recordEndWait_data();
    void recordEndWait();
    void noiseGivesOneLinePerRecordEnd();
    void unfinishedRecordEndsAtTheOperatorsClose_data();
    void unfinishedRecordEndsAtTheOperatorsClose();
    void closeReadsWhatReachedThePort_data();
    void closeReadsWhatReachedThePort();

    void lossIsAnnouncedOnceAndTheLinkRests();
    void lostPortIsTriedOnItsOwnTimer_data();
    void lostPortIsTriedOnItsOwnTimer();
    void unfinishedRecordEndsAtTheLoss_data();
    void unfinishedRecordEndsAtTheLoss();
};

void TestClockLinkPort::init()
{
    VirtualSerialLine probe;
    if (!probe.isOpen())
        QSKIP("no pseudo-terminals on this machine");
}

void TestClockLinkPort::opensWithTheClocksLineSettings()
{
    OpenLink clock;
    QVERIFY(clock.opened);
    QVERIFY(clock.link.isOpen());
    auto *port = clock.link.findChild<QSerialPort *>();
    QVERIFY(port->portName().endsWith(clock.line.portName().section('/', -1)));
    QCOMPARE(port->baudRate(QSerialPort::Input), 9600);
    QCOMPARE(port->baudRate(QSerialPort::Output), 9600);
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    QCOMPARE(port->openMode(), QIODevice::ReadWrite);
}

void TestClockLinkPort::recordsAreCutExactlyAcrossReads_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("record in three pieces") << QList<QByteArray>{"\x01\x02\x03"
                                                                 "12:3",
                                                                 "4:56.78", "\r\n"}
                                            << QStringList{"12:34:56.78"};
    QTest::newRow("CR LF record") << QList<QByteArray>{"AB 14:03:27.41\r\n"}
                                  << QStringList{"14:03:27.41"};
    QTest::newRow("two records in one read")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:00:01.22\r\n"}
        << QStringList{"10:00:00.11", "10:00:01.22"};
    QTest::newRow("a record's end and the next one's start in one read")
        << QList<QByteArray>{"ABC10:00:0", "0.11\r\nDEF10:0", "0:01.22\r\n"}
        << QStringList{"10:00:00.11", "10:00:01.22"};
    QTest::newRow("right checksum, its TAB alone")
        << QList<QByteArray>{"ABC14:03:27.41", "\t", "02FE\r\n"} << QStringList{"14:03:27.41"};
    QTest::newRow("wrong checksum") << QList<QByteArray>{"ABC14:03:28.41\t02FE\r\n"}
                                    << QStringList{damagedMark + "14:03:28.41"};
    QByteArray ten;
    QStringList tenLines;
    for (int i = 0; i < 10; ++i) {
        const QString time = QStringLiteral("11:22:%1.5").arg(i, 2, 10, QLatin1Char('0'));
        ten += "ABC" + time.toLatin1() + "\r\n";
        tenLines << time;
    }
    QTest::newRow("ten records in one read") << QList<QByteArray>{ten} << tenLines;
    QTest::newRow("only CR LF") << QList<QByteArray>{"\r\n"} << QStringList{""};
}

void TestClockLinkPort::recordsAreCutExactlyAcrossReads()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, lines);
    OpenLink clock;
    QVERIFY(clock.opened);
    QVERIFY(clock.send(pieces, lines.size()));
    QCOMPARE(clock.texts(), lines);
    QVERIFY(clock.link.pendingBytes().isEmpty());
}

// A CR that ends a read waits for the LF of a CR LF, which may come with the next read; when
// none comes in time the record ends with the lone CR, and an LF coming late is not taken as
// the first byte of the next record.
void TestClockLinkPort::recordEndWait_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("quietAfterCr"); // the line is quiet past the wait after the CR
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("lone CR record")
        << QList<QByteArray>{"A14:03:27.41\r"} << true << QStringList{"14:03:27.4"};
    QTest::newRow("the LF in the next read, within the wait")
        << QList<QByteArray>{"ABC14:03:27.41\r", "\nDEF14:03:28.00\r\n"} << false
        << QStringList{"14:03:27.41", "14:03:28.00"};
    QTest::newRow("the LF after the wait")
        << QList<QByteArray>{"ABC14:03:27.41\r", "\nDEF14:03:28.00\r\n"} << true
        << QStringList{"BC14:03:27.4", "14:03:28.00"};
    QTest::newRow("the next lone CR record within the wait")
        << QList<QByteArray>{"A14:03:27.41\r", "B14:03:28.00\r"} << false
        << QStringList{"14:03:27.4", "14:03:28.0"};
}

void TestClockLinkPort::recordEndWait()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, quietAfterCr);
    QFETCH(QStringList, lines);
    OpenLink clock;
    QVERIFY(clock.opened);
    QVERIFY(clock.line.write(pieces.takeFirst()));
    QVERIFY(waitUntil([&] { return clock.link.pendingBytes().endsWith('\r'); }, 5000));
    QCOMPARE(clock.lines.size(), 0); // the record waits
    if (quietAfterCr)
        QVERIFY(waitUntil([&] { return clock.lines.size() == 1; }, 5000));
    QVERIFY(clock.send(pieces, lines.size()));
    QCOMPARE(clock.texts(), lines);
}

void TestClockLinkPort::noiseGivesOneLinePerRecordEnd()
{
    OpenLink clock;
    QVERIFY(clock.opened);
    QRandomGenerator random(1234);
    QByteArray noise;
    int recordEnds = 0;
    int wellFormed = 0;
    while (noise.size() < 100000) {
        if (random.bounded(5) == 0) {
            noise += "ABC12:34:56.78\r\n";
            ++wellFormed;
        } else {
            for (int i = random.bounded(60); i > 0; --i) {
                const char byte = char(random.bounded(256));
                noise += byte == '\r' ? '\0' : byte;
            }
            noise += random.bounded(2) ? "\r\n" : "\r";
        }
        ++recordEnds;
    }
    QVERIFY(clock.send({noise}, recordEnds));
    QCOMPARE(clock.lines.size(), recordEnds);
    int kept = 0;
    for (const ClockLine &line : qAsConst(clock.lines))
        kept += (line.text == "12:34:56.78" || line.text == "BC12:34:56.7") ? 1 : 0;
    QCOMPARE(kept, wellFormed);
}

// The operator disconnects in the middle of a record: what the clock sends while the port is
// closed never arrives, so its start ends as a line of its own, as at a loss, and the first record
// after connecting again is not joined to it.
void TestClockLinkPort::unfinishedRecordEndsAtTheOperatorsClose_data()
{
    unfinishedRecordEndsAtTheLoss_data();
}

void TestClockLinkPort::unfinishedRecordEndsAtTheOperatorsClose()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, lines);
    qInstallMessageHandler(logMessageHandler);
    ScratchDirectory dir; // for the log
    OpenLink clock;
    QVERIFY(clock.opened);
    QVERIFY(clock.line.write(before));
    QVERIFY(waitUntil([&] { return clock.link.pendingBytes() == before; }, 5000));
    clock.link.close();
    QVERIFY(!clock.link.isOpen());
    QCOMPARE(clock.lines.size(), lines.size() - 1);
    QVERIFY(clock.link.pendingBytes().isEmpty());

    QVERIFY(clock.link.open(clock.line.portName()));
    QVERIFY(clock.send({"DEF10:00:02.00\r\n"}, lines.size()));
    QCOMPARE(clock.texts(), lines);
    const QString log = dir.logText();
    qInstallMessageHandler(nullptr);
    QCOMPARE(log.count("Verbindung mitten im Datensatz getrennt"), before.isEmpty() ? 0 : 1);
}

// The operator closes the link while the clock's bytes wait unread at the port, as when the window
// was busy as they came: every record that reached the port before the close comes out, and the
// start of one on its way ends as a line of its own.
void TestClockLinkPort::closeReadsWhatReachedThePort_data()
{
    QTest::addColumn<QByteArray>("read"); // read and cut before the bytes that wait
    QTest::addColumn<QByteArray>("unread");
    QTest::addColumn<QStringList>("lines");
    const QStringList two{"10:00:00.11", "10:00:01.22"};
    QTest::newRow("two records") << QByteArray()
                                 << QByteArray("ABC10:00:00.11\r\nDEF10:00:01.22\r\n") << two;
    QTest::newRow("the rest of a record read in part, and one more")
        << QByteArray("ABC10:00:0") << QByteArray("0.11\r\nDEF10:00:01.22\r\n") << two;
    QTest::newRow("a record, then the start of the next")
        << QByteArray() << QByteArray("ABC10:00:00.11\r\nDEF10:0")
        << QStringList{"10:00:00.11", damagedMark + "10:0"};
    QTest::newRow("the LF of a CR LF")
        << QByteArray("ABC10:00:00.11\r") << QByteArray("\n") << QStringList{"10:00:00.11"};
    QByteArray many;
    QStringList manyLines;
    for (int i = 0; i < 200; ++i) {
        const QString time = QStringLiteral("11:%1:%2.5")
                                 .arg(i / 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'));
        many += "ABC" + time.toLatin1() + "\r\n";
        manyLines << time;
    }
    QTest::newRow("200 records") << QByteArray() << many << manyLines;
}

void TestClockLinkPort::closeReadsWhatReachedThePort()
{
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, unread);
    QFETCH(QStringList, lines);
    OpenLink clock;
    QVERIFY(clock.opened);
    QVERIFY(clock.line.write(read));
    QVERIFY(waitUntil([&] { return clock.link.pendingBytes() == read; }, 5000));
    QVERIFY(clock.line.write(unread));
    QVERIFY(clock.line.waitUntilUnread(unread.size()));
    clock.link.close();
    QCOMPARE(clock.texts(), lines);
    QVERIFY(clock.link.pendingBytes().isEmpty());
}

// The adapter goes away while open: the link says so once, with the cause, closes the port
// and does not spin on the dead one, nor on trying it again.
void TestClockLinkPort::lossIsAnnouncedOnceAndTheLinkRests()
{
    QCOMPARE(ClockLink().retryInterval(), Timings().portRetryMs);
    OpenLink clock(VirtualSerialLine::Name::Lasting);
    clock.link.setRetryInterval(Timings().portRetryMs); // as in the program
    QVERIFY(clock.opened);
    QVERIFY(clock.unplug());
    QVERIFY(!clock.link.isOpen());
    QCOMPARE(clock.link.state(), ClockLink::State::Lost);
    QCOMPARE(clock.losses.size(), 1);
    QVERIFY2(clock.losses[0] == serialPortErrorCause(QSerialPort::ReadError) ||
                 clock.losses[0] == serialPortErrorCause(QSerialPort::ResourceError),
             qPrintable(clock.losses[0]));

    int readFailures = 0;
    QObject::connect(clock.link.findChild<QSerialPort *>(), &QSerialPort::errorOccurred,
                     [&](QSerialPort::SerialPortError error) {
                         readFailures +=
                             error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
                     });
    const qint64 before = processorTimeMs();
    QTest::qWait(3000);
    const qint64 used = processorTimeMs() - before;
    QCOMPARE(readFailures, 0);
    QVERIFY2(used < 150, qPrintable(QStringLiteral("%1 ms of processor time in 3 s").arg(used)));
    QCOMPARE(clock.losses.size(), 1);
}

// A port that went away is tried under its name on the link's own timer until it opens again
// and reads; closed by the operator, it is tried no more, whether it was open or lost before.
// Steps: u the adapter unplugged (and the loss noticed, if the link had the port open), p plugged
// in again (and the link back, if it was lost), c the operator's close, w a few tries' time.
void TestClockLinkPort::lostPortIsTriedOnItsOwnTimer_data()
{
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<int>("fewestFailedTries");
    QTest::newRow("lost, back") << QByteArray("uwp") << QStringList{"Lost", "Open"} << 2;
    QTest::newRow("lost, never back") << QByteArray("uww") << QStringList{"Lost"} << 4;
    QTest::newRow("lost twice, back each time")
        << QByteArray("uwpuwp") << QStringList{"Lost", "Open", "Lost", "Open"} << 4;
    QTest::newRow("closed while lost") << QByteArray("uwcpw") << QStringList{"Lost", "Closed"} << 2;
    QTest::newRow("closed, then unplugged") << QByteArray("cupw") << QStringList{"Closed"} << 0;
}

void TestClockLinkPort::lostPortIsTriedOnItsOwnTimer()
{
    QFETCH(QByteArray, steps);
    QFETCH(QStringList, states);
    QFETCH(int, fewestFailedTries);
    OpenLink clock(VirtualSerialLine::Name::Lasting);
    QVERIFY(clock.opened);
    int triesAtClose = -1;
    for (const char step : steps) {
        switch (step) {
        case 'u':
            if (clock.link.isOpen())
                QVERIFY(clock.unplug());
            else
                clock.line.unplug();
            break;
        case 'p':
            QVERIFY(clock.line.plugIn());
            if (clock.link.state() == ClockLink::State::Lost)
                QVERIFY(waitUntil([&] { return clock.link.isOpen(); }, 5000));
            break;
        case 'c':
            clock.link.close();
            triesAtClose = clock.failedTries;
            break;
        case 'w':
            QTest::qWait(5 * retryMs);
            break;
        }
    }

    QCOMPARE(clock.states, states);
    QCOMPARE(clock.reconnects, int(states.count("Open")));
    QCOMPARE(clock.losses.size(), int(states.count("Lost")));
    QVERIFY2(clock.failedTries >= fewestFailedTries,
             qPrintable(QString::number(clock.failedTries)));
    // Never more often than the interval (a coarse timer may fire 5 % early).
    const qint64 lostMs = clock.lostMs + (clock.lostFor.isValid() ? clock.lostFor.elapsed() : 0);
    const qint64 mostTries = lostMs * 100 / (95 * retryMs) + states.count("Lost");
    QVERIFY2(
        clock.failedTries <= mostTries,
        qPrintable(QStringLiteral("%1 tries in %2 ms lost").arg(clock.failedTries).arg(lostMs)));
    if (triesAtClose >= 0)
        QCOMPARE(clock.failedTries, triesAtClose);
    if (states.last() == "Open") {
        QVERIFY(clock.send({"ABC10:00:01.22\r\n"}, 1));
        QCOMPARE(clock.texts(), QStringList{"10:00:01.22"});
    } else {
        QVERIFY(!clock.link.isOpen());
    }
}

// The bytes of a record that was on its way when the line went end as a line of their own at
// the loss; the first record after the port is back stays whole and separate. Only a right
// checksum shows such a start complete; without one it is marked and not sent.
void TestClockLinkPort::unfinishedRecordEndsAtTheLoss_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("start of a record")
        << QByteArray("ABC10:0") << QStringList{damagedMark + "10:0", "10:00:02.00"};
    QTest::newRow("a whole time, its end lost")
        << QByteArray("ABC10:00:01.22") << QStringList{damagedMark + "10:00:01.22", "10:00:02.00"};
    QTest::newRow("a whole time with its right checksum, its end lost")
        << QByteArray("ABC14:03:27.41\t02FE") << QStringList{"14:03:27.41", "10:00:02.00"};
    QTest::newRow("nothing on its way") << QByteArray() << QStringList{"10:00:02.00"};
}

void TestClockLinkPort::unfinishedRecordEndsAtTheLoss()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, lines);
    qInstallMessageHandler(logMessageHandler);
    ScratchDirectory dir; // for the log
    OpenLink clock(VirtualSerialLine::Name::Lasting);
    QVERIFY(clock.opened);
    QVERIFY(clock.line.write(before));
    QVERIFY(waitUntil([&] { return clock.link.pendingBytes() == before; }, 5000));
    QVERIFY(clock.unplug());
    QCOMPARE(clock.lines.size(), lines.size() - 1); // ended at the loss, before it was said

    QVERIFY(clock.line.plugIn());
    QVERIFY(waitUntil([&] { return clock.link.isOpen(); }, 5000));
    QVERIFY(clock.send({"DEF10:00:02.00\r\n"}, lines.size()));
    QCOMPARE(clock.texts(), lines);
    const QString log = dir.logText();
    qInstallMessageHandler(nullptr);
    const bool unfinished = !before.isEmpty();
    QCOMPARE(log.count("Verbindung mitten im Datensatz verloren"), unfinished ? 1 : 0);
    if (unfinished)
        QVERIFY2(log.contains(QString::fromLatin1(before.toHex(' '))), qPrintable(log));
}

QTEST_MAIN(TestClockLinkPort)
#include "tst_clocklinkport.moc"
