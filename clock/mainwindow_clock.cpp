// The clock link: port choice, connection, a lost port, and the clock line reader.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "clock/comdialog.h"
#include "dispatch/timeledger.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QBrush>
#include <QMessageBox>
#include <QPalette>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>

namespace {

// Several bytes' worth at 9600 baud (about 1 ms a byte), too short for anyone to notice.
constexpr int RecordEndWaitMs = 50;

// Errors after which the port delivers nothing more. A removed adapter reports a resource
// error; a line whose other end has gone (a pseudo-terminal, some adapters) reports a read
// error on every attempt, at once and for ever, which keeps a processor core busy.
bool meansPortLost(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
}

// A record's bytes for the log, in hexadecimal: they may hold anything.
QString loggedBytes(const QByteArray &record)
{
    constexpr int shown = 100;
    const QString hex = QString::fromLatin1(record.left(shown).toHex(' '));
    return record.size() > shown ? hex + QStringLiteral(" … (%1 Bytes)").arg(record.size()) : hex;
}

} // namespace

void MainWindow::connectClockLink()
{
    m_recordEndWait = new QTimer(this);
    m_recordEndWait->setSingleShot(true);
    m_recordEndWait->setInterval(RecordEndWaitMs);
    connect(m_recordEndWait, &QTimer::timeout, this, &MainWindow::endRecordEndWait);
    connect(m_serial, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) {
                if (meansPortLost(error))
                    noticePortLoss();
            });
}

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

bool MainWindow::openClockPort(const QString &name)
{
    m_serial->setPortName(name);
    m_serial->setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    m_serial->setDataBits(QSerialPort::Data8);
    m_serial->setParity(QSerialPort::NoParity);
    m_serial->setStopBits(QSerialPort::OneStop);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    return m_serial->open(QIODevice::ReadWrite);
}

void MainWindow::openSerialPort()
{
    if (openClockPort(ui->Comlabel->text())) {
        ui->connectButton->setText(tr("verbunden"));
        ui->connectButton->setChecked(true);
        m_portLost = false;
        ui->Comlabel->setPalette(QPalette());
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

void MainWindow::noticePortLoss()
{
    // This runs inside the port's own read handling, which must return before the port closes.
    if (!m_serial->isOpen() || m_portLossQueued)
        return;
    m_portLossQueued = true;
    m_portLossReason = m_serial->errorString();
    QMetaObject::invokeMethod(this, &MainWindow::closeLostPort, Qt::QueuedConnection);
}

void MainWindow::closeLostPort()
{
    m_portLossQueued = false;
    if (!m_serial->isOpen()) // the operator disconnected in the meantime
        return;
    m_serial->close();
    m_portLost = true;
    ui->connectButton->setText(tr("Uhr verbinden"));
    ui->connectButton->setChecked(false);
    QPalette lost = ui->Comlabel->palette();
    lost.setColor(QPalette::WindowText, Qt::red);
    ui->Comlabel->setPalette(lost);

    const QString message =
        tr("Verbindung zur Uhr an %1 verloren: %2").arg(m_serial->portName(), m_portLossReason);
    qWarning().noquote() << message;
    ui->statuslistWidget->insertItem(0, message);
    // A port that comes back and goes again while the box is open gets no second one.
    if (m_portLossBoxOpen)
        return;
    m_portLossBoxOpen = true;
    QMessageBox::critical(this, tr("COM Fehler"), message);
    m_portLossBoxOpen = false;
}

void MainWindow::lookForLostPort()
{
    // Opening is the test: port lists do not show every port that opens (pseudo-terminals,
    // some adapters), and opening a missing device fails at once.
    const QString name = m_serial->portName();
    if (!openClockPort(name))
        return;
    m_portLost = false;
    ui->Comlabel->setPalette(QPalette());
    ui->connectButton->setText(tr("verbunden"));
    ui->connectButton->setChecked(true);
    const QString message = tr("Uhr an %1 wieder verbunden").arg(name);
    qInfo().noquote() << message;
    ui->statuslistWidget->insertItem(0, message);
}

void MainWindow::readData()
{
    const QByteArray bytes = m_serial->readAll();
    if (bytes.isEmpty())
        return;
    showClockLines(m_receiveBuffer.append(bytes));
    if (m_receiveBuffer.crPending())
        m_recordEndWait->start();
    else
        m_recordEndWait->stop();
}

void MainWindow::endRecordEndWait()
{
    // Bytes that reached the driver in time count, however long the window was busy.
    if (m_serial->isOpen())
        m_serial->waitForReadyRead(0);
    if (m_recordEndWait->isActive()) // they ended with a CR of their own
        return;
    showClockLines(m_receiveBuffer.flushPendingCr());
}

void MainWindow::showClockLines(const QVector<ClockLine> &lines)
{
    if (lines.isEmpty())
        return;
    for (const ClockLine &line : lines) {
        if (line.droppedBytes > 0)
            qWarning().noquote()
                << tr("Uhr: Datensatz länger als %1 Bytes, die ersten %2 Bytes verworfen")
                       .arg(MaxRecordBytes)
                       .arg(line.droppedBytes);
        if (line.checksumWrong)
            qWarning().noquote()
                << tr("Uhr: Prüfsumme falsch im Datensatz %1").arg(loggedBytes(line.record));
        // Into the journal before it is shown: a time on the screen survives a crash.
        m_ledger->receiveClockLine(line.text, line.checksumWrong);
    }
    ui->UhrlistWidget->setCurrentRow(0);
    ui->UhrlistWidget->item(0)->setBackground(QBrush(Qt::lightGray));
    ui->StartNrlineEdit->setFocus();
}

void MainWindow::on_UhrlistWidget_itemDoubleClicked(QListWidgetItem *listWidgetItem)
{
    // A record in flight keeps its mark; a held time moved to the top is free.
    m_ledger->moveToTop(ui->UhrlistWidget->row(listWidgetItem));
    // The moved entry has the default background, the top one's grey mark included.
    if (QListWidgetItem *top = ui->UhrlistWidget->item(0))
        top->setData(Qt::BackgroundRole, QVariant());
    ui->UhrlistWidget->repaint();
    ui->UhrlistWidget->setCurrentRow(0);
}
