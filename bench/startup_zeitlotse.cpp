// Start-up as the program does it, ending at the main window's first paint.
#include "app/germantranslation.h"
#include "firstpaint.h"
#include "ui/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadGermanTranslation();
    MainWindow window;
    QuitAtFirstPaint quitAtFirstPaint(window);
    window.show();
    return app.exec();
}
