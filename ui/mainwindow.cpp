#include "ui/mainwindow.h"

#include "app/addresses.h"
#include "ui/helpdialog.h"
#include "ui/listrowlayout.h"
#include "ui/ueberdialog.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QIcon>
#include <QSerialPort>
#include <QTimerEvent>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_serial(new QSerialPort(this)),
      m_timingServiceBase(Addresses::timingService)
{
    ui->setupUi(this);
    // Thousands of rows in a burst of clock records must not make each change slower.
    for (QListWidget *list : {ui->UhrlistWidget, ui->SendlistWidget, ui->failListWidget,
                              ui->statuslistWidget, ui->returnListWidget})
        useFastRowLayout(list);
    const QString iconFile = QStringLiteral("../test/Zeitlotse.png");
    if (QFile::exists(iconFile))
        setWindowIcon(QIcon(iconFile));

    connect(m_serial, &QSerialPort::readyRead, this, &MainWindow::readData);
    connect(&m_worker, &Worker::checkFinished, this, &MainWindow::checkurl_success);
    connect(&m_worker, &Worker::checkFailed, this, &MainWindow::checkurl_failed);
    connect(&m_worker, &Worker::postFailed, this, &MainWindow::post_failed);
    connect(&m_worker, &Worker::isFinished, this, &MainWindow::post_success);
    connect(&m_worker, &Worker::timeRequestFinished, this, &MainWindow::put_success);

    m_timerId = startTimer(1000);
}

MainWindow::~MainWindow()
{
    killTimer(m_timerId);
    delete ui;
}

void MainWindow::setTimingServiceBase(const QString &base)
{
    m_timingServiceBase = base;
}

void MainWindow::timerEvent(QTimerEvent *)
{
    if (ui->portallabel->text().contains(QLatin1String("http")))
        checkurl();
    if (ui->WPStateButton->isChecked())
        updateWpState();
}

void MainWindow::on_actionexit_triggered()
{
    if (m_serial->isOpen())
        m_serial->close();
    close();
}

void MainWindow::on_actionHilfe_triggered()
{
    HelpDialog dialog;
    dialog.exec();
}

void MainWindow::on_actionUeber_Zeitlotse_triggered()
{
    ueberDialog dialog;
    dialog.exec();
}
