// The floor of the start-up figure: the main window's Designer form alone, built and painted
// without any of the program's code or its network, serial and print libraries, ended at its
// first paint as the other start-up programs are.
#include "firstpaint.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    Ui::MainWindow form;
    form.setupUi(&window);
    QuitAtFirstPaint quitAtFirstPaint(window);
    window.show();
    return app.exec();
}
