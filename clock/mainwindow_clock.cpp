// The clock link as the window shows it: port choice, connection, a lost port, clock lines.
#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "clock/clocklink.h"
#include "clock/comdialog.h"
#include "dispatch/timeledger.h"
#include "station/station.h"
#include "ui/ledgerviews.h"
#include "ui/listmarks.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QPalette>
#include <QSerialPortInfo>

void MainWindow::connectClockLink()
{
    connect(m_clockLink, &ClockLink::linesReceived, this, &MainWindow::showClockLines);
    connect(m_clockLink, &ClockLink::stateChanged, this, &MainWindow::showClockLink);
    connect(m_clockLink, &ClockLink::portChosen, this, &MainWindow::showClockLink);
    showClockLink();
}

void MainWindow::on_actionCOMselect_triggered()
{
    comDialog dialog;
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    dialog.setPortNames(names);
    // exec() runs an event loop of its own, so clock lines and a lost port are still handled while
    // the dialog is open.
    dialog.exec();
    // Whatever closed the dialog, the port it shows is the choice.
    m_clockLink->choosePort(dialog.portName());
    focusStartNumber();
}

void MainWindow::on_connectButton_clicked()
{
    if (m_clockLink->isOpen()) {
        m_station->disconnectClock();
        focusStartNumber();
        return;
    }
    if (m_clockLink->chosenPort().isEmpty())
        on_actionCOMselect_triggered();
    openSerialPort();
}

void MainWindow::showClockLink()
{
    const ClockLink::State state = m_clockLink->state();
    const bool open = state == ClockLink::State::Open;
    // The button shows the state, whatever a click did to its checked mark.
    ui->connectButton->setText(open ? tr("verbunden") : tr("Uhr verbinden"));
    ui->connectButton->setChecked(open);
    const QString port = m_clockLink->chosenPort();
    ui->Comlabel->setText(port.isEmpty() ? tr("Kein COM") : port);
    QPalette look;
    QString tip;
    if (state == ClockLink::State::Lost) {
        look.setColor(QPalette::WindowText, Qt::red);
        // What the link does meanwhile; the typing goes on undisturbed.
        tip = tr("%1 wird wieder geöffnet, sobald die Schnittstelle da ist …\n(%2)")
                  .arg(m_clockLink->portName(), shownOutsideText(m_clockLink->lossReason()));
    } else if (open) {
        tip = tr("Uhr an %1 verbunden").arg(m_clockLink->portName());
    }
    ui->Comlabel->setPalette(look);
    ui->Comlabel->setToolTip(tip.isEmpty() ? tip : plainToolTip(tip));
}

void MainWindow::openSerialPort()
{
    if (!m_clockLink->open())
        m_notices->alert(tr("COM Fehler: %1").arg(shownOutsideText(m_clockLink->openError())),
                         {NoticeCause::Clock, 0});
    focusStartNumber();
}

void MainWindow::closeSerialPort()
{
    m_clockLink->close();
}

void MainWindow::readData()
{
    m_clockLink->readData();
}

void MainWindow::showClockLines(const QVector<ClockLine> &lines)
{
    if (lines.isEmpty())
        return;
    // The station has put them into the ledger; the top one is the next to send.
    ui->UhrlistWidget->setCurrentRow(0);
    ui->StartNrlineEdit->setFocus();
}

void MainWindow::on_UhrlistWidget_itemDoubleClicked(QListWidgetItem *listWidgetItem)
{
    // A record in flight keeps its mark; a held time moved to the top is free.
    m_ledger->moveToTop(LedgerViews::idOf(listWidgetItem));
    ui->UhrlistWidget->repaint();
    ui->UhrlistWidget->setCurrentRow(0);
    focusStartNumber();
}
