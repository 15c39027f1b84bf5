// Starts the program with a simulated clock and a local portal and timing service.
//   zeitlotse-demo                       the operator works in the window; a panel drives the
//   simulators zeitlotse-demo --scripted 36 --screenshot demo.png
//                                        a scripted operator times 36 records while the portal
//                                        drops out for a while, prints a summary and exits 0 only
//                                        if no time was lost
#include "app/germantranslation.h"
#include "app/logfile.h"
#include "app/screenscaling.h"
#include "demonstration.h"
#include "demopanel.h"
#include "scriptedoperator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTextStream>

int main(int argc, char *argv[])
{
    scaleWithTheDisplay(); // as the program
    QApplication app(argc, argv);
    loadGermanTranslation(); // as the program
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zeitlotse demonstration"));
    parser.addHelpOption();
    const QCommandLineOption scripted(QStringLiteral("scripted"),
                                      QStringLiteral("Let a scripted operator time <n> records."),
                                      QStringLiteral("n"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window to <file> at the end."),
                                        QStringLiteral("file"));
    const QCommandLineOption schedule(
        QStringLiteral("portal-schedule"),
        QStringLiteral("Portal modes over time, e.g. \"3:offline,6.5:normal\" (scripted run)."),
        QStringLiteral("steps"), QStringLiteral("3:offline,6.5:normal,8:error,8.6:normal"));
    parser.addOptions({scripted, screenshot, schedule});
    parser.process(app);
    const QString screenshotFile = QFileInfo(parser.value(screenshot)).absoluteFilePath();

    // The demonstration keeps its log and journal in a directory of its own: its made-up times
    // must never come back in a real start in the same place.
    const QString workingDirectory =
        QDir::current().absoluteFilePath(QStringLiteral("zeitlotse-demo"));
    if (!QDir().mkpath(workingDirectory) || !QDir::setCurrent(workingDirectory)) {
        QTextStream(stderr) << "zeitlotse-demo: cannot work in " << workingDirectory << '\n';
        return 2;
    }
    Demonstration demo;
    QString error;
    if (!demo.start(&error)) {
        QTextStream(stderr) << "zeitlotse-demo: " << error << '\n';
        return 2;
    }
    qInstallMessageHandler(logMessageHandler);
    QTextStream out(stdout);
    out << "log and journal: " << workingDirectory << "\nclock line: " << demo.clock.lineName()
        << "\nportal: " << demo.standIn.portalBase() << demo.standIn.eventDirectory()
        << "/api.php\n";
    out.flush();

    if (!parser.isSet(scripted)) {
        DemoPanel panel(demo);
        panel.move(demo.window.frameGeometry().topRight());
        panel.show();
        return app.exec();
    }

    const int times = parser.value(scripted).toInt();
    if (times < 2 || !demo.standIn.followSchedule(parser.value(schedule))) {
        QTextStream(stderr)
            << "zeitlotse-demo: --scripted needs a number of at least 2 and a valid schedule\n";
        return 2;
    }
    ScriptedOperator timekeeper(demo, times);
    QObject::connect(&timekeeper, &ScriptedOperator::finished, &app, [&] {
        const ScriptedOperator::Summary s = timekeeper.summary();
        out << "times taken: " << s.taken << " of " << times
            << "\nconfirmed by the portal: " << s.confirmed
            << "\nfailed (failure list): " << s.failed << "\nresent: " << s.resent
            << "\nmessage boxes closed: " << s.messageBoxes
            << "\nevent loaded again: " << s.eventLoadedAgain << "\nstored twice: " << s.storedTwice
            << "\ndriving times listed: " << s.drivingTimes << "\nstill waiting: " << s.waiting
            << "\nlost: " << s.lost << '\n';
        if (parser.isSet(screenshot)) {
            for (QListWidget *list : demo.window.findChildren<QListWidget *>())
                list->scrollToTop();
            QCoreApplication::processEvents();
            if (demo.window.grab().save(screenshotFile))
                out << "screenshot: " << screenshotFile << '\n';
        }
        out.flush();
        const bool complete =
            s.taken == times && s.lost == 0 && s.storedTwice == 0 && s.waiting == 0;
        app.exit(complete ? 0 : 1);
    });
    timekeeper.start();
    return app.exec();
}
