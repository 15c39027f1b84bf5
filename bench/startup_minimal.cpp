// The baseline of the start-up figure: the smallest Qt window program, ended at its first paint.
#include "firstpaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1249, 700);
    QuitAtFirstPaint quitAtFirstPaint(window);
    window.show();
    return app.exec();
}
