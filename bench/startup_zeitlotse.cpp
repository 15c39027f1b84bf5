// Start-up as the program does it, ending as soon as the main window has been shown.
#include "app/germantranslation.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadGermanTranslation();
    MainWindow window;
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
