// The send rules, the sent times and failure lists, and the manual time entry.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "dispatch/portalrecords.h"
#include "dispatch/sendrules.h"
#include "dispatch/zeitdialog.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QNetworkReply>

void MainWindow::on_sendButton_clicked()
{
    confirmStartNumber();
}

void MainWindow::on_StartNrlineEdit_returnPressed()
{
    confirmStartNumber();
}

void MainWindow::confirmStartNumber()
{
    const QString startNumber = ui->StartNrlineEdit->text();
    QString message;
    if (m_eventAddress.isEmpty())
        message += tr("kein Server angegeben\n");
    if (startNumber.isEmpty())
        message += tr("keine Startnummer vergeben\n");
    QListWidgetItem *clockItem = topmostFreeClockItem();
    if (!clockItem)
        message += tr("keine Zeit vorhanden\n");
    m_currentStage = ui->WPcomboBox->currentText();
    if (m_currentStage.isEmpty())
        message += tr("keine WP gewählt\n");
    else
        m_currentStage = stageNumber(m_currentStage);
    m_currentTimeType = ui->ZeitartcomboBox->currentText();
    if (m_currentTimeType.isEmpty())
        message += tr("keine Zeitart gewählt");

    if (!message.isEmpty()) {
        QMessageBox::information(this, tr("Hinweis"), message);
        return;
    }
    prepare_to_send(startNumber, clockItem->text(), m_currentStage, m_currentTimeType);
}

QListWidgetItem *MainWindow::topmostFreeClockItem() const
{
    for (int row = 0; row < ui->UhrlistWidget->count(); ++row) {
        QListWidgetItem *item = ui->UhrlistWidget->item(row);
        if (!PortalRecords::isInFlight(item))
            return item;
    }
    return nullptr;
}

void MainWindow::prepare_to_send(QString Startnummer, QString Zeitstring, QString WP,
                                 QString Zeitart)
{
    // The callers put the clock time to be sent on top of the waiting ones.
    QListWidgetItem *clockItem = topmostFreeClockItem();
    const bool deletes = Startnummer == QLatin1String("0");
    const ClockTime time = readClockTime(Zeitstring);
    if (!time.complete && !deletes) {
        if (clockItem)
            clockItem->setText(Zeitstring);
        showPlainMessage(
            this, QMessageBox::Information, tr("Hinweis"),
            tr("keine gültige Zeit in der Zeile \"%1\"").arg(shownOutsideText(Zeitstring)));
        return;
    }

    const TimeValue value = timeValue(time, Zeitart);
    if (time.complete && value.earlyStart && ui->msg_checkBox->isChecked())
        sendMessage(Startnummer, WP, Zeitstring);
    const QString type = reducedTimeType(Zeitart);

    if (deletes) {
        if (clockItem)
            delete ui->UhrlistWidget->takeItem(ui->UhrlistWidget->row(clockItem));
        ui->SendlistWidget->insertItem(0, tr("gelöscht | ") + Zeitstring);
        ui->StartNrlineEdit->clear();
        ui->StartNrlineEdit->setFocus();
        return;
    }

    if (ui->WPStateButton->isChecked())
        sendTime(Startnummer, value.nettozeit, WP, type);
    m_recordToSend = PortalRecord{Startnummer, WP, Zeitart, Zeitstring, clockItem};
    sendData(Startnummer, value.nettozeit, WP, type, Zeitstring);
    m_recordToSend.reset();
    // Not sent (no event address): the time waits under its own clock line.
    if (clockItem && !PortalRecords::isInFlight(clockItem))
        clockItem->setText(Zeitstring);
}

std::optional<PortalRecord> MainWindow::takePortalRecord(QNetworkReply *reply)
{
    const QVariant id = reply->property("record");
    if (!id.isValid())
        return std::nullopt;
    return m_portalRecords.take(id.toULongLong());
}

void MainWindow::releaseClockTime(const PortalRecord &record)
{
    if (!record.clockItem)
        return;
    markFree(record.clockItem);
    // A resent record's placeholder shows the record's own time again.
    record.clockItem->setText(record.clockLine);
}

void MainWindow::takeOverClockItem(QListWidgetItem *original, QListWidgetItem *replacement)
{
    m_portalRecords.replaceItem(original, replacement);
}

void MainWindow::on_SendlistWidget_itemDoubleClicked(QListWidgetItem *item)
{
    // Its clock time is still waiting for the portal's answer in the clock time list.
    if (PortalRecords::isInFlight(item))
        return;
    const QString clockLine = item->text().split(QLatin1Char('|')).last().trimmed();
    ui->UhrlistWidget->insertItem(0, clockLine);
    ui->UhrlistWidget->repaint();
    delete ui->SendlistWidget->takeItem(ui->SendlistWidget->row(item));
    ui->UhrlistWidget->setCurrentRow(0);
}

void MainWindow::on_failListWidget_itemDoubleClicked(QListWidgetItem *item)
{
    const QStringList fields = item->text().split(QLatin1Char('|'));
    if (fields.size() < 4)
        return;
    // A clock line that itself holds "|" is sent whole.
    const QString clockLine = fields.mid(3).join(QLatin1Char('|'));
    ui->UhrlistWidget->insertItem(0, tr("resend dummy"));
    delete ui->failListWidget->takeItem(ui->failListWidget->row(item));
    prepare_to_send(fields.at(2), clockLine, fields.at(0), fields.at(1));
}

void MainWindow::on_pushButton_clicked()
{
    ZeitDialog dialog;
    if (dialog.exec() == QDialog::Accepted)
        ui->UhrlistWidget->insertItem(0, manualEntryLine(dialog.time()));
}
