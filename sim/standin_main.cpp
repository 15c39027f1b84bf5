// The event's portal and the timing service on this machine, for rehearsals without internet.
//   zeitlotse-standin --directory rallye-demo --key demo-key [--port 8443] [--schedule
//   30:offline,60:normal] [--requests]
// Type a mode on standard input to switch: normal, offline, slow, error, drop, untrusted, silent.
#include "portalstandin.h"
#include "stdinlines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zeitlotse portal and timing service stand-in"));
    parser.addHelpOption();
    const QCommandLineOption directory(QStringLiteral("directory"),
                                       QStringLiteral("The event's directory."),
                                       QStringLiteral("name"), QStringLiteral("rallye-demo"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("The event's API key."),
                                 QStringLiteral("key"), QStringLiteral("demo-key"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1 (default: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption schedule(
        QStringLiteral("schedule"),
        QStringLiteral("Modes over time, e.g. \"30:offline,60:normal\"."), QStringLiteral("steps"));
    const QCommandLineOption requests(
        QStringLiteral("requests"),
        QStringLiteral("Print every request's method, path and body as it arrives."));
    parser.addOptions({directory, key, port, schedule, requests});
    // Handles --help and unknown options by ending the process itself, so the code below runs only
    // with options that parsed.
    parser.process(app);

    QTextStream out(stdout);
    PortalStandIn standIn(parser.value(directory), parser.value(key));
    if (!standIn.start(quint16(parser.value(port).toUInt()))) {
        QTextStream(stderr) << "zeitlotse-standin: cannot listen on 127.0.0.1\n";
        return 2;
    }
    // Without --schedule the mode changes only by typing. The print for modeChanged is connected
    // further down, so a change signalled during this call would not be shown.
    if (parser.isSet(schedule) && !standIn.followSchedule(parser.value(schedule))) {
        QTextStream(stderr) << "zeitlotse-standin: bad schedule\n";
        return 2;
    }
    // The flush matters when output goes to a pipe: a waiting program gets the addresses at once,
    // not when the buffer fills.
    out << "portal: " << standIn.portalBase() << " (event address " << standIn.portalBase()
        << standIn.eventDirectory() << "/api.php)\ntiming service: " << standIn.timingServiceBase()
        << "\nTLS: the test certificate of tests/support/certs; only programs that trust it "
           "connect\n"
        << Qt::flush;
    QObject::connect(&standIn, &PortalStandIn::timeStored, &app,
                     [&](const PortalStandIn::StoredTime &t) {
                         out << "stored: WP " << t.stage << ' ' << t.type << " no. "
                             << t.startNumber << ' ' << t.time << Qt::endl;
                     });
    if (parser.isSet(requests))
        QObject::connect(
            &standIn, &PortalStandIn::requestReceived, &app,
            [&](const QByteArray &method, const QByteArray &path, const QByteArray &body) {
                // One line a request: a line end inside the body is shown as \n.
                QByteArray shown = body;
                // Backslashes must be doubled first, or those added for line ends would be doubled
                // too. A real line feed becomes \n, while a backslash and an n already in the body
                // become \\n, so the two stay distinct.
                shown.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
                out << "request: " << method << ' ' << path << ' ' << QString::fromUtf8(shown)
                    << Qt::endl;
            });
    QObject::connect(&standIn, &PortalStandIn::modeChanged, &app, [&](PortalStandIn::Mode mode) {
        out << "mode: " << PortalStandIn::nameOf(mode) << Qt::endl;
    });
    // A detached thread reads the input and queues each trimmed line to app, so setMode runs on
    // the main thread. End of input stops only that thread; the portal goes on serving.
    forwardStdinLines(&app, [&](const QString &line) {
        if (const auto mode = PortalStandIn::modeNamed(line))
            standIn.setMode(*mode);
        else if (!line.isEmpty())
            out << "modes: normal, offline, slow, error, drop, untrusted, silent" << Qt::endl;
    });
    return app.exec();
}
