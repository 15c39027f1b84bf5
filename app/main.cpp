#include "app/commandline.h"
#include "app/logfile.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString answer = helpOrVersionOption(arguments);
    if (!answer.isEmpty()) {
        // Answered without the window system, so that it also works on a console without a
        // display; Qt's own options, which only QApplication knows, are left out here.
        QCoreApplication application(argc, argv);
        QCommandLineParser parser;
        describeCommandLine(parser);
        parser.process({arguments.constFirst(), answer}); // prints the text and ends the process
    }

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
