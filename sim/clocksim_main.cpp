// A timing clock on a serial line, for rehearsals without the real clock.
//   zeitlotse-clocksim                    new pseudo-terminal, a time every 4 to 9 seconds
//   zeitlotse-clocksim --port /dev/ttyUSB0 --keys
//                                         a real serial port; Enter takes a time
//   zeitlotse-clocksim --file times.txt --every 2
//                                         the times of a file (hh:mm:ss.zz, one a line)
//   zeitlotse-clocksim --checksum         records end with TAB and their checksum
// While it runs, "f" and Enter spoil one digit of the next time on the line, "x" and Enter
// lose it (with --keys that time is taken at once).
#include "clocksimulator.h"
#include "stdinlines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <utility>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zeitlotse clock simulator"));
    parser.addHelpOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Serial port to print on (default: a new pseudo-terminal)."),
        QStringLiteral("name"));
    const QCommandLineOption keys(QStringLiteral("keys"),
                                  QStringLiteral("Take a time whenever Enter is pressed."));
    const QCommandLineOption file(QStringLiteral("file"),
                                  QStringLiteral("Send the times of <file>, one a line."),
                                  QStringLiteral("file"));
    const QCommandLineOption every(
        QStringLiteral("every"),
        QStringLiteral("Seconds between times: <s> or <min>-<max> (default 4-9)."),
        QStringLiteral("s"), QStringLiteral("4-9"));
    const QCommandLineOption checksum(
        QStringLiteral("checksum"),
        QStringLiteral("End each record with TAB and its checksum (four hexadecimal digits)."));
    parser.addOptions({port, keys, file, every, checksum});
    parser.process(app);

    QTextStream out(stdout);
    ClockSimulator clock;
    if (!clock.open(parser.value(port))) {
        QTextStream(stderr) << "zeitlotse-clocksim: " << clock.errorString() << '\n';
        return 2;
    }
    out << "clock line: " << clock.lineName() << Qt::endl;
    clock.setChecksums(parser.isSet(checksum));
    QObject::connect(
        &clock, &ClockSimulator::recordSent, &app, [&](const QTime &time, const QByteArray &bytes) {
            out << "sent: " << QString::fromLatin1(bytes).trimmed();
            // A spoilt digit: the printer strip still shows the true time.
            const QString printed = time.toString(QStringLiteral("hh:mm:ss.zzz")).left(11);
            if (!bytes.contains(printed.toLatin1()))
                out << " (printed " << printed << ")";
            out << Qt::endl;
        });
    // What the printer strip shows: the time the line lost.
    QObject::connect(
        &clock, &ClockSimulator::recordLost, &app, [&](const QTime &, const QByteArray &bytes) {
            out << "lost on the line: " << QString::fromLatin1(bytes).trimmed() << Qt::endl;
        });
    // "f" spoils one digit of a time, "x" loses it on the line.
    const auto faultOf = [](const QString &command) {
        if (command == QLatin1String("f"))
            return ClockSimulator::Fault::WrongDigit;
        if (command == QLatin1String("x"))
            return ClockSimulator::Fault::Lost;
        return ClockSimulator::Fault::None;
    };

    if (parser.isSet(keys)) {
        forwardStdinLines(
            &app, [&clock, faultOf](const QString &command) { clock.takeNow(faultOf(command)); });
        return app.exec();
    }
    ClockSimulator::Fault nextFault = ClockSimulator::Fault::None;
    forwardStdinLines(&app, [&nextFault, &out, faultOf](const QString &command) {
        nextFault = faultOf(command);
        if (nextFault != ClockSimulator::Fault::None)
            out << "the next time goes wrong on the line" << Qt::endl;
    });

    const QStringList range = parser.value(every).split(QLatin1Char('-'));
    const int minMs = int(range.value(0).toDouble() * 1000);
    const int maxMs = qMax(minMs, int(range.value(1, range.value(0)).toDouble() * 1000));
    if (minMs <= 0) {
        QTextStream(stderr) << "zeitlotse-clocksim: --every needs seconds above 0\n";
        return 2;
    }
    QList<QTime> fromFile;
    if (parser.isSet(file)) {
        QFile times(parser.value(file));
        if (!times.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream(stderr) << "zeitlotse-clocksim: " << times.errorString() << '\n';
            return 2;
        }
        while (!times.atEnd()) {
            const QString text = QString::fromUtf8(times.readLine()).trimmed();
            const QTime time =
                QTime::fromString(text, QStringLiteral("h:mm:ss.zzz")).isValid()
                    ? QTime::fromString(text, QStringLiteral("h:mm:ss.zzz"))
                    : QTime::fromString(text + QLatin1Char('0'), QStringLiteral("h:mm:ss.zzz"));
            if (time.isValid())
                fromFile << time;
        }
    }

    QTimer pace;
    pace.setSingleShot(true);
    int next = 0;
    QObject::connect(&pace, &QTimer::timeout, &app, [&] {
        if (parser.isSet(file)) {
            if (next >= fromFile.size()) {
                QTimer::singleShot(500, &app, &QCoreApplication::quit);
                return;
            }
            clock.take(fromFile[next++], std::exchange(nextFault, ClockSimulator::Fault::None));
        } else {
            clock.takeNow(std::exchange(nextFault, ClockSimulator::Fault::None));
        }
        pace.start(int(QRandomGenerator::global()->bounded(minMs, maxMs + 1)));
    });
    pace.start(minMs);
    return app.exec();
}
