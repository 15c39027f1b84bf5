#include "app/commandline.h"
#include "app/germantranslation.h"
#include "app/logfile.h"
#include "app/plainmessagebox.h"
#include "app/screenscaling.h"
#include "app/startfolder.h"
#include "app/terminationwatch.h"
#include "app/workingdirectorylock.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QSessionManager>
#include <QStandardPaths>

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

    scaleWithTheDisplay();
    QApplication application(argc, argv);
    // From here a shutdown waits for the journal to be written, even one that comes at the start.
    catchTermination();
    // Before the first widget, the lock's box included: Qt's buttons and dialogs in German.
    const QStringList missing = loadGermanTranslation();
    if (!missing.isEmpty()) // to the console, as the lock's message
        qWarning().noquote() << "Qt-Übersetzung nicht gefunden, Qts Knöpfe bleiben englisch:"
                             << missing.join(QStringLiteral(", "));
    // Started where no file can be made (the programs folder): the user's own folder instead, so
    // that no start times without lock, journal and log.
    const StartFolder startFolder = chooseStartFolder(
        QDir::currentPath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (startFolder.moved)
        QDir::setCurrent(startFolder.folder);
    if (!startFolder.note.isEmpty())
        qWarning().noquote() << startFolder.note;
    // Before the window opens the journal: a second copy here ends without touching a file, and
    // so does a start that cannot write its lock (a full disk): no copy runs here without one.
    WorkingDirectoryLock lock(QDir::currentPath());
    const WorkingDirectoryLock::Result locked = lock.acquire();
    if (locked == WorkingDirectoryLock::Result::Held ||
        locked == WorkingDirectoryLock::Result::NotWritable) {
        const QString text = locked == WorkingDirectoryLock::Result::Held
                                 ? alreadyRunningText(lock.holderProcessId())
                                 : lockNotWritableText(lock.problem());
        qWarning().noquote() << text; // to the console: the log is the first copy's
        showPlainMessage(nullptr, QMessageBox::Warning, QStringLiteral("Zeitlotse"), text);
        return 1;
    }
    int exitCode = 0;
    {
        MainWindow window;
        window.show();
        // Installed only now: start-up messages go to the console, not to the file; what the
        // start did with the journal goes into the file as well.
        qInstallMessageHandler(logMessageHandler);
        window.logStart();
        if (!startFolder.note.isEmpty()) {
            qWarning().noquote() << startFolder.note;
            window.showStartNote(startFolder.note);
        }
        // The end of the Windows session, a shutdown's SIGTERM: the journal is written and put
        // onto the disk before the process ends; no question holds the end up.
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                         [&window](QSessionManager &) {
                             window.endNow(QStringLiteral("Sitzung endet, Zeitlotse endet"));
                         });
        watchForTermination(&window, [&window] {
            window.endNow(QStringLiteral("Aufforderung zum Beenden erhalten, Zeitlotse endet"));
            QCoreApplication::quit();
        });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &window,
                         [&window] { window.finishJournal(); });
        exitCode = application.exec();
        if (!window.finishJournal() && exitCode == 0)
            exitCode = 1;
    }
    return exitCode;
}
