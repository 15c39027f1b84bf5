#include "app/logfile.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    int exitCode = 0;
    {
        MainWindow window;
        window.show();
        // Installed only now: start-up messages go to the console, not to the file.
        qInstallMessageHandler(logMessageHandler);
        exitCode = application.exec();
    }
    return exitCode;
}
