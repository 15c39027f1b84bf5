// Start-up as the program does it, ending at the main window's first paint.
#include "app/germantranslation.h"
#include "app/workingdirectorylock.h"
#include "firstpaint.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
