// The clock link: port choice, connection and the clock line reader.
#include "clock/comdialog.h"
#include "dispatch/listmarks.h"
#include "journal/journalevent.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QBrush>
#include <QMessageBox>
#include <QSerialPort>
#include <QSerialPortInfo>

void MainWindow::on_actionCOMselect_triggered()
{
    comDialog dialog;
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    dialog.setPortNames(names);
    dialog.exec();
    // Whatever closed the dialog, the port it shows is the choice.
    ui->Comlabel->setText(dialog.portName());
}

void MainWindow::on_connectButton_clicked()
{
    // The form's toggle connection has already undone the click: this is the state before it.
    if (ui->connectButton->isChecked()) {
        ui->connectButton->setText(tr("Uhr verbinden"));
        ui->connectButton->setChecked(false);
        if (m_serial->isOpen())
            m_serial->close();
        return;
    }
    if (ui->Comlabel->text() == QLatin1String("Kein COM"))
        on_actionCOMselect_triggered();
    openSerialPort();
}

void MainWindow::openSerialPort()
{
    m_serial->setPortName(ui->Comlabel->text());
    m_serial->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (m_serial->open(QIODevice::ReadWrite)) {
        ui->connectButton->setText(tr("verbunden"));
        ui->connectButton->setChecked(true);
    } else {
        QMessageBox::critical(this, tr("COM Fehler"), m_serial->errorString());
    }
}

void MainWindow::closeSerialPort()
{
    if (m_serial->isOpen())
        m_serial->close();
}

void MainWindow::readData()
{
    const QStringList lines = m_receiveBuffer.append(m_serial->readAll());
    if (lines.isEmpty())
        return;
    for (const QString &line : lines) {
        // Into the journal before it is shown: a time on the screen survives a crash.
        const quint64 clockId = newClockId();
        journal(JournalEvent::clockLineReceived(clockId, line));
        auto *item = new QListWidgetItem(line);
        item->setData(ClockIdRole, clockId);
        ui->UhrlistWidget->addItem(item);
    }
    ui->UhrlistWidget->setCurrentRow(0);
    ui->UhrlistWidget->item(0)->setBackground(QBrush(Qt::lightGray));
    ui->StartNrlineEdit->setFocus();
}

void MainWindow::on_UhrlistWidget_itemDoubleClicked(QListWidgetItem *listWidgetItem)
{
    QListWidget *list = ui->UhrlistWidget;
    auto *moved = new QListWidgetItem(listWidgetItem->text());
    const quint64 clockId = clockIdOf(listWidgetItem);
    if (clockId != 0) {
        moved->setData(ClockIdRole, clockId);
        journal(JournalEvent::movedToTop(clockId));
    }
    // A record in flight finds its clock time by the id the entry carries. A time the portal
    // refused is not carried over: moved to the top it is free, and the next Enter sends it
    // with the number then typed.
    if (isInFlight(listWidgetItem))
        markInFlight(moved, listWidgetItem->data(RecordIdRole).toULongLong());
    list->insertItem(0, moved);
    list->repaint();
    delete list->takeItem(list->row(listWidgetItem));
    list->setCurrentRow(0);
}
