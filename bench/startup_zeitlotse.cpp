// Start-up as the program does it, ending at the main window's first paint.
//   startup_zeitlotse              one start in the working directory
//   startup_zeitlotse --race-day   makes the working directory one of a restart on race day first:
//                                  an event kept for it (its portal on this machine, where nothing
//                                  answers) and a day's journal; the starts after it are timed
#include "app/germantranslation.h"
#include "app/screenscaling.h"
#include "app/workingdirectorylock.h"
#include "config/keptevent.h"
#include "firstpaint.h"
#include "longday.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool prepareRaceDay()
{
    QFile journal(QStringLiteral("zeitlotse.journal"));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(Measure::longDay(400)) < 0)
        return false;
    const Configuration event{QStringLiteral("https://127.0.0.1:9/"),
                              QStringLiteral("rallye"),
                              QStringLiteral("schluessel"),
                              QStringLiteral("3"),
                              QStringLiteral("ZIEL"),
                              QString()};
    const QString problem =
        keepEvent(keptEventPath(QDir::currentPath()), {event, false, QDate::currentDate()});
    if (!problem.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    return problem.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    scaleWithTheDisplay(); // as the program
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--race-day")
        return prepareRaceDay() ? 0 : 1;
    loadGermanTranslation();
    // The working directory's lock, as the program takes it before its window; the run is
    // started in a folder of its own, where nobody else holds it.
    WorkingDirectoryLock lock(QDir::currentPath());
    if (lock.acquire() != WorkingDirectoryLock::Result::Locked)
        return 1;
    MainWindow window;
    QuitAtFirstPaint quitAtFirstPaint(window);
    window.show();
    return app.exec();
}
