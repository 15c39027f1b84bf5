// Benchmarks of the program's own window, each measured side by side with its baseline in one
// run. Prints rows of a Markdown table; never fails on a figure.
//   zeitlotse-bench clock|enter|burst|longevent [count]
#include "app/noticeboard.h"
#include "clock/clockrecords.h"
#include "demonstration.h"
#include "dispatch/senddesk.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "measure.h"
#include "modaldialogs.h"
#include "online/portalprotocol.h"
#include "testserver.h"
#include "testwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

QElapsedTimer &now()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

double msSince(qint64 ns)
{
    return double(now().nsecsElapsed() - ns) / 1e6;
}

// Runs the event loop until `done`, sleeping only while nothing is pending.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool startDemo(Demonstration &demo)
{
    QString error;
    if (!demo.start(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    // Only the path being measured: no timing service traffic.
    demo.window.findChild<QPushButton *>(QStringLiteral("WPStateButton"))->setChecked(false);
    return true;
}

void pressEnter(QWidget *field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

QTime nthTime(int k)
{
    return QTime(6, 0, 0).addMSecs(k * 110);
}

// A window in a working directory of its own, so that it neither reads a journal of an earlier
// run nor leaves one behind.
struct ClockWindow
{
    explicit ClockWindow(ScratchDirectory::Setup setup) : dir(setup) {}

    ScratchDirectory dir;
    Demonstration demo;
    qint64 arrived = -1;
};

int clockToList(int count)
{
    // With the journal on, each clock line is written to the journal (and handed to the
    // operating system) before it is listed. Off: the journal leads into a directory that does
    // not exist, so nothing is written; the window says so in its notice strip.
    ClockWindow journalOn(ScratchDirectory::Setup::Writable);
    ClockWindow journalOff(ScratchDirectory::Setup::JournalCannotBeCreated);
    if (!journalOff.demo.window.findChild<NoticeBoard *>()->current().text.startsWith(
            QLatin1String("Journal"))) {
        fprintf(stderr, "the window without a journal did not say so\n");
        return 2;
    }
    for (ClockWindow *window : {&journalOn, &journalOff}) {
        if (!window->dir.setupProblem().isEmpty() || !startDemo(window->demo))
            return 2;
        auto *list = window->demo.window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted,
                         [window] { window->arrived = now().nsecsElapsed(); });
    }

    // Baseline: a bare QSerialPort reading the same bytes from a line of its own.
    ClockSimulator bareLine;
    bareLine.open();
    QSerialPort bare(bareLine.lineName());
    bare.setBaudRate(QSerialPort::Baud9600);
    if (!bare.open(QIODevice::ReadWrite))
        return 2;
    QByteArray bareBuffer;
    qint64 bareArrived = -1;
    QObject::connect(&bare, &QSerialPort::readyRead, [&] {
        bareBuffer += bare.readAll();
        if (bareBuffer.contains('\n')) {
            bareArrived = now().nsecsElapsed();
            bareBuffer.clear();
        }
    });

    // The three readers take turns at going first, record by record.
    struct Reader
    {
        ClockSimulator *line;
        qint64 *arrived;
        QVector<double> samples;
    };
    Reader readers[] = {{&journalOn.demo.clock, &journalOn.arrived, {}},
                        {&journalOff.demo.clock, &journalOff.arrived, {}},
                        {&bareLine, &bareArrived, {}}};
    const int warmUp = 50, quietMs = 10;
    for (int k = 0; k < warmUp + count; ++k) {
        const QByteArray record = ClockSimulator::record(k, nthTime(k));
        for (int turn = 0; turn < 3; ++turn) {
            Reader &reader = readers[(k + turn) % 3];
            *reader.arrived = -1;
            reader.line->writeRaw(record);
            const qint64 written = now().nsecsElapsed();
            runUntil([&] { return *reader.arrived >= 0; });
            if (k >= warmUp)
                reader.samples << double(*reader.arrived - written) / 1e6;
            // A window repaints its list up to 5 ms after a change; the next record waits for
            // that, so that no reader is timed with another window's painting.
            QEventLoop quiet;
            QTimer::singleShot(quietMs, &quiet, &QEventLoop::quit);
            quiet.exec();
        }
        for (ClockWindow *window : {&journalOn, &journalOff}) {
            auto *list =
                window->demo.window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
            if (list->count() > 100)
                list->clear();
        }
    }
    // The journal on holds every clock line; the one off was never made (its link still leads
    // nowhere).
    QFile journal(QDir(journalOn.dir.path()).filePath(QStringLiteral("zeitlotse.journal")));
    journal.open(QIODevice::ReadOnly);
    const int journalled = journal.readAll().count("\"event\":\"clock\"");
    if (journalled < warmUp + count ||
        QFileInfo::exists(
            QDir(journalOff.dir.path()).filePath(QStringLiteral("zeitlotse.journal")))) {
        fprintf(stderr, "the journal holds %d of %d clock lines\n", journalled, warmUp + count);
        return 2;
    }

    const double on = Measure::median(readers[0].samples);
    const double off = Measure::median(readers[1].samples);
    const double b = Measure::median(readers[2].samples);
    const int recordBytes = ClockSimulator::record(1, nthTime(1)).size();
    const double wire = ClockSimulator::wireTimeMs(recordBytes);
    const double wire20 = 20 * 10 * 1000.0 / 9600;
    const QString goal = QStringLiteral("adds < 1% of the wire time (%1 for %2 bytes, %3 for 20 "
                                        "bytes)")
                             .arg(Measure::ms(wire, 1))
                             .arg(recordBytes)
                             .arg(Measure::ms(wire20, 1));
    auto judged = [&](double p) {
        return QStringLiteral("%1: adds %2% of a 20-byte record's wire time")
            .arg((p - b) / wire20 < 0.01 ? "met" : "not met")
            .arg(QString::number(100 * (p - b) / wire20, 'f', 3));
    };
    Measure::row(QStringLiteral("Clock to list, journal on: last byte on the line to the entry in "
                                "the clock list, the line written to the journal first (median "
                                "of %1, each record after %2 ms of quiet)")
                     .arg(count)
                     .arg(quietMs),
                 Measure::ms(on), QStringLiteral("bare QSerialPort reader %1").arg(Measure::ms(b)),
                 QString::number(on / b, 'f', 2), goal, judged(on));
    Measure::row(QStringLiteral("Clock to list, journal off (it cannot be opened): the same, the "
                                "records taking turns with the journal on (median of %1)")
                     .arg(count),
                 Measure::ms(off), QStringLiteral("bare QSerialPort reader %1").arg(Measure::ms(b)),
                 QString::number(off / b, 'f', 2), goal, judged(off));
    Measure::row(QStringLiteral("Clock to list: what the journal adds (journal on minus journal "
                                "off)"),
                 QLatin1String(on >= off ? "+" : "") + Measure::ms(on - off),
                 QStringLiteral("journal off %1").arg(Measure::ms(off)),
                 QString::number(on / off, 'f', 2),
                 QStringLiteral("(reported; the goal is judged with the journal on)"),
                 QStringLiteral("%1% of a 20-byte record's wire time")
                     .arg(QString::number(100 * (on - off) / wire20, 'f', 3)));
    return 0;
}

// The portal on a thread of its own, as a portal on another machine is: the moment it has a
// request whole is taken there, not when the window's event loop comes round to it.
class PortalOnItsOwnThread
{
public:
    PortalOnItsOwnThread()
    {
        m_thread.start();
        m_home.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_home,
            [this] {
                m_standIn =
                    new PortalStandIn(QStringLiteral("rallye-demo"), QStringLiteral("demo-key"));
                m_listening = m_standIn->start();
                QObject::connect(m_standIn, &PortalStandIn::timeStored, m_standIn, [this] {
                    m_stored.store(now().nsecsElapsed());
                    // Wakes the main thread, which may be waiting for events.
                    QMetaObject::invokeMethod(
                        qApp, [] {}, Qt::QueuedConnection);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~PortalOnItsOwnThread()
    {
        QMetaObject::invokeMethod(
            &m_home, [this] { delete m_standIn; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    // Fixed once the stand-in listens; read from the main thread only afterwards.
    QString eventAddress() const
    {
        return m_standIn->portalBase() + m_standIn->eventDirectory() + QStringLiteral("/api.php");
    }
    const PortalStandIn &standIn() const { return *m_standIn; }
    void forget() { m_stored.store(-1); }
    qint64 stored() const { return m_stored.load(); }

private:
    QThread m_thread;
    QObject m_home;
    PortalStandIn *m_standIn = nullptr;
    bool m_listening = false;
    std::atomic<qint64> m_stored{-1};
};

int enterToWire(int count)
{
    Demonstration demo;
    if (!startDemo(demo))
        return 2;
    PortalOnItsOwnThread portal;
    if (!portal.listening())
        return 2;
    const PortalStandIn &standIn = portal.standIn();
    const QString event = portal.eventAddress();
    // The window sends to that portal, as a ".konf" of the event would have it.
    QTemporaryDir files;
    const QString eventFile = files.filePath(QStringLiteral("portal.konf"));
    {
        QSettings settings(eventFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("OnlinePortal"), standIn.portalBase());
        settings.setValue(QStringLiteral("VerzeichnisName"), standIn.eventDirectory());
        settings.setValue(QStringLiteral("ApiKey"), standIn.apiKey());
        settings.setValue(QStringLiteral("WP"), Demonstration::stage);
        settings.setValue(QStringLiteral("Zeitart"), QStringLiteral("ZIEL"));
    }
    QMetaObject::invokeMethod(&demo.window, "loadSettings", Q_ARG(QString, eventFile));
    auto *list = demo.window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
    auto *number = demo.window.findChild<QLineEdit *>(QStringLiteral("StartNrlineEdit"));
    auto *ledger = demo.window.findChild<TimeLedger *>(QStringLiteral("timeLedger"));
    demo.window.findChild<QComboBox *>(QStringLiteral("ZeitartcomboBox"))
        ->setCurrentText(QStringLiteral("ZIEL"));

    QNetworkAccessManager network;
    QVector<double> program, baseline;
    // Enter to a field that is empty and takes the next digit, beside a bare line edit that
    // empties itself on Enter.
    QVector<double> fieldEmpty, bareFieldEmpty;
    QLineEdit bareField;
    QObject::connect(&bareField, &QLineEdit::returnPressed, &bareField, &QLineEdit::clear);
    const int warmUp = 30;
    QByteArray body;
    for (int k = 0; k < warmUp + count; ++k) {
        const QString line = clockLineFromRecord(ClockSimulator::record(k, nthTime(k)), true);
        // Each car once, as in a stage: a number typed twice is a warning at Enter, which a
        // day has now and then, not at every car.
        const QString startNumber = QString::number(k + 1);
        // Straight into the ledger, as the clock link hands it over: this row measures Enter.
        ledger->receiveClockLine(line);
        number->setText(startNumber);
        portal.forget();
        const qint64 enter = now().nsecsElapsed();
        pressEnter(number);
        const qint64 emptied = number->text().isEmpty() ? now().nsecsElapsed() : -1;
        runUntil([&] { return portal.stored() >= 0; });
        bareField.setText(startNumber);
        const qint64 bareEnter = now().nsecsElapsed();
        pressEnter(&bareField);
        const qint64 bareEmptied = now().nsecsElapsed();
        const double programMs = double(portal.stored() - enter) / 1e6;
        runUntil([&] { return list->count() == 0; });

        body = portalTimeRecordBody(
            standIn.apiKey(), Demonstration::stage, QStringLiteral("ZIEL"),
            timeValue(readClockTime(line), QStringLiteral("ZIEL")).nettozeit, startNumber);
        QNetworkRequest request{QUrl(event)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        portal.forget();
        const qint64 post = now().nsecsElapsed();
        QNetworkReply *reply = network.post(request, body);
        runUntil([&] { return portal.stored() >= 0; });
        const double bareMs = double(portal.stored() - post) / 1e6;
        runUntil([&] { return reply->isFinished(); });
        reply->deleteLater();
        if (k >= warmUp) {
            program << programMs;
            baseline << bareMs;
            // A field not empty at once counts as never: the figure shows it.
            fieldEmpty << (emptied < 0 ? 1e9 : double(emptied - enter) / 1e6);
            bareFieldEmpty << double(bareEmptied - bareEnter) / 1e6;
        }
    }

    // curl, posting the same body over one kept-alive connection; it can only tell the round trip.
    QTemporaryDir dir;
    QFile bodyFile(dir.filePath(QStringLiteral("body")));
    bodyFile.open(QIODevice::WriteOnly);
    bodyFile.write(body);
    bodyFile.close();
    QStringList arguments;
    for (int k = 0; k < count; ++k) {
        if (k > 0)
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null")
                  << QStringLiteral("--cacert") << QStringLiteral(TEST_CERT_DIR "/trusted.crt")
                  << QStringLiteral("-H")
                  << QStringLiteral("Content-Type: application/x-www-form-urlencoded")
                  << QStringLiteral("--data-binary") << QLatin1Char('@') + bodyFile.fileName()
                  << QStringLiteral("-w") << QStringLiteral("%{time_total}\\n") << event;
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    runUntil([&] { return curl.state() == QProcess::NotRunning; });
    QVector<double> curlMs;
    for (const QByteArray &value : curl.readAllStandardOutput().split('\n'))
        if (!value.isEmpty())
            curlMs << value.toDouble() * 1000;

    const double p = Measure::median(program), b = Measure::median(baseline);
    Measure::row(
        QStringLiteral(
            "Enter to wire: Enter in the start number field to the request's "
            "last byte at the local HTTPS portal, which runs on a thread of its own (median of %1)")
            .arg(count),
        Measure::ms(p),
        QStringLiteral(
            "bare QNetworkAccessManager post %1; curl round trip (request and answer) %2")
            .arg(Measure::ms(b))
            .arg(curlMs.isEmpty() ? QStringLiteral("not run")
                                  : Measure::ms(Measure::median(curlMs))),
        QString::number(p / b, 'f', 2), QStringLiteral("within 1.2x of the bare post"),
        p / b <= 1.2 ? QStringLiteral("met") : QStringLiteral("not met"));
    const double f = Measure::median(fieldEmpty), bf = Measure::median(bareFieldEmpty);
    Measure::row(QStringLiteral("Enter to the start number field empty and ready for the next "
                                "digit, the record handed over on the way (median of %1)")
                     .arg(count),
                 Measure::ms(f),
                 QStringLiteral("bare QLineEdit cleared on Enter %1").arg(Measure::ms(bf)),
                 QString::number(f / bf, 'f', 2),
                 QStringLiteral("the field empty before the portal answers"),
                 f < 1e8 ? QStringLiteral("met") : QStringLiteral("not met"));
    return 0;
}

struct BurstFigures
{
    double listMs = 0;       // until all records are listed
    double confirmMs = 0;    // until the portal has stored all
    double confirmCpuMs = 0; // the processor time of it, which a busy machine does not stretch
    long rssBeforeKb = 0;
};

// `count` records written at once, then `count` confirmations, each followed by one pass of the
// event loop as a fast operator would give it.
BurstFigures burstRun(int count)
{
    BurstFigures figures;
    Demonstration demo;
    if (!startDemo(demo))
        return figures;
    auto *list = demo.window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
    auto *number = demo.window.findChild<QLineEdit *>(QStringLiteral("StartNrlineEdit"));
    demo.window.findChild<QComboBox *>(QStringLiteral("ZeitartcomboBox"))
        ->setCurrentText(QStringLiteral("ZIEL"));
    figures.rssBeforeKb = Measure::statusKb("VmRSS");

    QByteArray all;
    for (int k = 0; k < count; ++k)
        all += ClockSimulator::record(k, nthTime(k));
    const qint64 start = now().nsecsElapsed();
    demo.clock.writeRaw(all);
    runUntil([&] { return list->count() >= count; });
    figures.listMs = msSince(start);

    int stored = 0;
    QObject::connect(&demo.standIn, &PortalStandIn::timeStored, [&] { ++stored; });
    const qint64 confirmStart = now().nsecsElapsed();
    const double cpuStart = Measure::processorMs();
    for (int k = 0; k < count; ++k) {
        number->setText(QString::number(k % 400 + 1));
        pressEnter(number);
        QCoreApplication::processEvents();
    }
    runUntil([&] { return list->count() == 0 && stored >= count; });
    figures.confirmMs = msSince(confirmStart);
    figures.confirmCpuMs = Measure::processorMs() - cpuStart;
    return figures;
}

int burst(int count)
{
    const int small = count / 10;
    const BurstFigures first = burstRun(small);
    const BurstFigures second = burstRun(count);
    const long peak = Measure::statusKb("VmHWM");
    auto perRecord = [](double ms, int records) { return Measure::ms(ms / records); };
    auto linear = [](double ratio) {
        return ratio < 1.5 ? QStringLiteral("met") : QStringLiteral("not met");
    };
    const QString goal = QStringLiteral("linear: ratio below 1.5");

    double ratio = (second.listMs / count) / (first.listMs / small);
    Measure::row(
        QStringLiteral(
            "Burst: records written at once, until all are listed; a record at %1 and at %2")
            .arg(small)
            .arg(count),
        QStringLiteral("%1 a record at %2 (%3 in all)")
            .arg(perRecord(second.listMs, count))
            .arg(count)
            .arg(Measure::ms(second.listMs, 0)),
        QStringLiteral("%1 a record at %2").arg(perRecord(first.listMs, small)).arg(small),
        QString::number(ratio, 'f', 2), goal, linear(ratio));
    ratio = (second.confirmMs / count) / (first.confirmMs / small);
    const double cpuRatio = (second.confirmCpuMs / count) / (first.confirmCpuMs / small);
    Measure::row(
        QStringLiteral(
            "Burst: confirmations until the portal has stored all; a record at %1 and at %2")
            .arg(small)
            .arg(count),
        QStringLiteral("%1 a record at %2 (%3 in all; processor %4 a record)")
            .arg(perRecord(second.confirmMs, count))
            .arg(count)
            .arg(Measure::ms(second.confirmMs, 0))
            .arg(perRecord(second.confirmCpuMs, count)),
        QStringLiteral("%1 a record at %2 (processor %3 a record)")
            .arg(perRecord(first.confirmMs, small))
            .arg(small)
            .arg(perRecord(first.confirmCpuMs, small)),
        QStringLiteral("%1 (processor %2)")
            .arg(QString::number(ratio, 'f', 2), QString::number(cpuRatio, 'f', 2)),
        goal, linear(ratio));
    Measure::row(QStringLiteral("Burst: peak memory with %1 records").arg(count),
                 QStringLiteral("%1 MB peak resident").arg(QString::number(peak / 1024.0, 'f', 1)),
                 QStringLiteral("%1 MB resident before the burst")
                     .arg(QString::number(second.rssBeforeKb / 1024.0, 'f', 1)),
                 QString::number(double(peak) / second.rssBeforeKb, 'f', 2),
                 QStringLiteral("(reported)"), QStringLiteral("-"));
    return 0;
}

int longEvent(int ticks)
{
    QTemporaryDir dir;
    TestServer::trustTestCertificate();
    TestServer server;
    server.start();
    int polls = 0;
    server.setResponder([&](const RecordedRequest &request) {
        if (request.path != "/api/state")
            return ScriptedAnswer::reply(200); // address check passed
        // Every kind of answer a poll can get, in turn.
        switch (++polls % 6) {
        case 0:
            return polls % 600 == 0 ? ScriptedAnswer::reply(
                                          200, "{\"updated_at\":\"" + QByteArray::number(polls) +
                                                   "\",\"startnummer\":\"7\",\"fahrtzeit\":\"1:02."
                                                   "3\",\"status\":\"im Ziel\"}")
                                    : ScriptedAnswer::reply(200, "{}");
        case 1:
            return ScriptedAnswer::reply(500, "Interner Fehler");
        case 2:
            return ScriptedAnswer::reply(200, "<html>kein JSON</html>");
        case 3:
            return ScriptedAnswer::reply(404);
        case 4:
            return ScriptedAnswer::reply(200, "{\"status\":\"\"}");
        default:
            return ScriptedAnswer::reply(200, "{}");
        }
    });
    MainWindow window;
    window.setTimingServiceBase(server.baseUrl());
    const QString file = dir.filePath(QStringLiteral("event.konf"));
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(QStringLiteral("OnlinePortal"), server.baseUrl() + QLatin1Char('/'));
        settings.setValue(QStringLiteral("VerzeichnisName"), QStringLiteral("ev"));
        settings.setValue(QStringLiteral("ApiKey"), QStringLiteral("key"));
        settings.setValue(QStringLiteral("WP"), QStringLiteral("3"));
    }
    QMetaObject::invokeMethod(&window, "loadSettings", Q_ARG(QString, file));
    window.findChild<QPushButton *>(QStringLiteral("WPStateButton"))->setChecked(true);

    // A tick as the timer gives it: the address check, then the stage poll. The window keeps one
    // of each open at a time (a tick while one is open sends nothing), so the day is counted in
    // requests that went out, and the ticks come as fast as the answers allow.
    const int warmUp = 2000;
    long rssAfterWarmUp = 0;
    int received = 0;
    const qint64 start = now().nsecsElapsed();
    auto *desk = window.findChild<SendDesk *>(QStringLiteral("sendDesk"));
    while (received < 2 * ticks) {
        desk->tick();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const bool warmingUp = received < 2 * warmUp;
        received += server.requests.size();
        server.requests.clear();
        if (warmingUp && received >= 2 * warmUp)
            rssAfterWarmUp = Measure::statusKb("VmRSS");
    }
    // Let the answers in flight arrive and be handled.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = msSince(start) / 1000;
    const long rssEnd = Measure::statusKb("VmRSS");
    const double growthMb = (rssEnd - rssAfterWarmUp) / 1024.0;
    Measure::row(
        QStringLiteral("A long event: %1 address checks and %1 stage polls (a day of ticks) in %2 "
                       "s, answers of every kind")
            .arg(ticks)
            .arg(QString::number(seconds, 'f', 0)),
        QStringLiteral("%1 MB resident at the end").arg(QString::number(rssEnd / 1024.0, 'f', 1)),
        QStringLiteral("%1 MB after %2 warm-up ticks")
            .arg(QString::number(rssAfterWarmUp / 1024.0, 'f', 1))
            .arg(warmUp),
        QStringLiteral("+%1 MB").arg(QString::number(growthMb, 'f', 2)),
        QStringLiteral("growth < 1 MB after warm-up"),
        growthMb < 1 ? QStringLiteral("met") : QStringLiteral("not met"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The program's log lines would only measure the disk.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    now();
    // The window keeps its journal in the working directory: each run starts with none.
    QTemporaryDir workingDirectory;
    QDir::setCurrent(workingDirectory.path());
    const QStringList arguments = app.arguments();
    const QString what = arguments.value(1);
    const int count = arguments.value(2).toInt();
    if (what == QLatin1String("clock"))
        return clockToList(count > 0 ? count : 1000);
    if (what == QLatin1String("enter"))
        return enterToWire(count > 0 ? count : 1000);
    if (what == QLatin1String("burst"))
        return burst(count > 0 ? count : 10000);
    if (what == QLatin1String("longevent"))
        return longEvent(count > 0 ? count : 86400);
    fprintf(stderr, "usage: zeitlotse-bench clock|enter|burst|longevent [count]\n");
    return 2;
}
