// The clock link: port choice, connection and the clock line reader.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "clock/comdialog.h"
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
        showPlainMessage(this, QMessageBox::Critical, tr("COM Fehler"),
                         shownOutsideText(m_serial->errorString()));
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
    ui->UhrlistWidget->addItems(lines);
    ui->UhrlistWidget->setCurrentRow(0);
    ui->UhrlistWidget->item(0)->setBackground(QBrush(Qt::lightGray));
    ui->StartNrlineEdit->setFocus();
}

void MainWindow::on_UhrlistWidget_itemDoubleClicked(QListWidgetItem *listWidgetItem)
{
    QListWidget *list = ui->UhrlistWidget;
    auto *moved = new QListWidgetItem(listWidgetItem->text());
    list->insertItem(0, moved);
    list->repaint();
    takeOverClockItem(listWidgetItem, moved);
    delete list->takeItem(list->row(listWidgetItem));
    list->setCurrentRow(0);
}
