// The send rules, the sent times and failure lists, and the manual time entry.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "dispatch/listmarks.h"
#include "dispatch/portalrecords.h"
#include "dispatch/sendplan.h"
#include "dispatch/sendrules.h"
#include "dispatch/zeitdialog.h"
#include "journal/journalevent.h"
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
    QListWidgetItem *clockItem = topmostFreeClockItem();
    const QString stageItem = ui->WPcomboBox->currentText();
    m_currentStage = stageItem.isEmpty() ? stageItem : stageNumber(stageItem);
    m_currentTimeType = ui->ZeitartcomboBox->currentText();

    const QString problems = confirmationProblems(
        {!m_eventAddress.isEmpty(), startNumber, clockItem != nullptr, stageItem, m_currentTimeType,
         m_portalRecords.hasStartNumberInFlight(startNumber)});
    if (!problems.isEmpty()) {
        QMessageBox::information(this, tr("Hinweis"), problems);
        return;
    }
    prepare_to_send(startNumber, clockItem->text(), m_currentStage, m_currentTimeType);
}

QListWidgetItem *MainWindow::topmostFreeClockItem() const
{
    for (int row = 0; row < ui->UhrlistWidget->count(); ++row) {
        QListWidgetItem *item = ui->UhrlistWidget->item(row);
        if (!isInFlight(item) && !isHeld(item))
            return item;
    }
    return nullptr;
}

void MainWindow::prepare_to_send(QString Startnummer, QString Zeitstring, QString WP,
                                 QString Zeitart)
{
    // The callers put the clock time to be sent on top of the waiting ones.
    QListWidgetItem *clockItem = topmostFreeClockItem();
    SendRequest request{Startnummer, Zeitstring, WP, Zeitart};
    // A record that failed its checksum may hold a wrong time: only "0" (delete) takes it.
    request.clockLineDamaged = clockItem && clockItem->data(ChecksumWrongRole).toBool();
    request.earlyStartReports = ui->msg_checkBox->isChecked();
    request.stageWatchOn = ui->WPStateButton->isChecked();
    const SendPlan plan = planSend(request);

    switch (plan.action) {
    case SendPlan::Refuse:
        if (clockItem)
            clockItem->setText(Zeitstring);
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"),
                         shownOutsideText(plan.refusal));
        return;
    case SendPlan::Delete: {
        const quint64 clockId = clockIdOf(clockItem);
        if (clockId != 0)
            journal(JournalEvent::deleted(clockId));
        if (clockItem)
            delete ui->UhrlistWidget->takeItem(ui->UhrlistWidget->row(clockItem));
        auto *entry = new QListWidgetItem(deletionEntry(Zeitstring));
        // Brought back by double-click, it is the same clock time again.
        if (clockId != 0)
            entry->setData(ClockIdRole, clockId);
        ui->SendlistWidget->insertItem(0, entry);
        ui->StartNrlineEdit->clear();
        ui->StartNrlineEdit->setFocus();
        return;
    }
    case SendPlan::Send:
        break;
    }

    if (plan.earlyStartReport) {
        sendMessage(Startnummer, WP, Zeitstring);
        if (!m_eventAddress.isEmpty())
            journal(JournalEvent::recordSent(m_portalRecords.newId(), clockIdOf(clockItem), WP,
                                             Zeitart, Startnummer, plan.nettozeit, Zeitstring,
                                             RequestKind::Report));
    }
    if (plan.timingServiceRecord)
        sendTime(Startnummer, plan.nettozeit, WP, plan.reducedTimeType);
    m_recordToSend = PortalRecord{Startnummer, WP, Zeitart, Zeitstring};
    m_clockItemToSend = clockItem;
    sendData(Startnummer, plan.nettozeit, WP, plan.reducedTimeType, Zeitstring);
    m_recordToSend.reset();
    m_clockItemToSend = nullptr;
    // Not sent (no event address): the time waits under its own clock line.
    if (clockItem && !isInFlight(clockItem))
        clockItem->setText(Zeitstring);
}

std::optional<quint64> MainWindow::recordIdOf(QNetworkReply *reply) const
{
    const QVariant id = reply->property("record");
    if (!id.isValid())
        return std::nullopt;
    return id.toULongLong();
}

void MainWindow::on_SendlistWidget_itemDoubleClicked(QListWidgetItem *item)
{
    // Its clock time is still waiting for the portal's answer in the clock time list.
    if (isInFlight(item))
        return;
    auto *back = new QListWidgetItem(clockLineOfSentTimesEntry(item->text()));
    quint64 clockId = clockIdOf(item);
    if (clockId != 0) {
        journal(JournalEvent::movedToTop(clockId));
    } else {
        // A resent record's entry has no clock time of its own: it becomes one now.
        clockId = newClockId();
        journal(JournalEvent::manualEntry(clockId, back->text()));
    }
    back->setData(ClockIdRole, clockId);
    ui->UhrlistWidget->insertItem(0, back);
    ui->UhrlistWidget->repaint();
    delete ui->SendlistWidget->takeItem(ui->SendlistWidget->row(item));
    ui->UhrlistWidget->setCurrentRow(0);
}

void MainWindow::on_failListWidget_itemDoubleClicked(QListWidgetItem *item)
{
    const std::optional<PortalRecord> record = parseFailureEntry(item->text());
    if (!record)
        return;
    ui->UhrlistWidget->insertItem(0, tr("resend dummy"));
    delete ui->failListWidget->takeItem(ui->failListWidget->row(item));
    // sendData journals the record as this entry sent again, and clears it.
    m_resending = record;
    prepare_to_send(record->startNumber, record->clockLine, record->stage, record->timeType);
    if (!m_resending)
        return;
    m_resending.reset();
    // Not sent: its time waits in the clock time list, a clock time of its own from now on.
    // The journal learns that first, then that the failure entry is gone (as a record sent
    // again that came straight back), so a kill in between leaves the time twice, never lost.
    for (int row = 0; row < ui->UhrlistWidget->count(); ++row) {
        QListWidgetItem *waiting = ui->UhrlistWidget->item(row);
        if (clockIdOf(waiting) == 0 && !isInFlight(waiting) &&
            waiting->text() == record->clockLine) {
            const quint64 clockId = newClockId();
            journal(JournalEvent::manualEntry(clockId, waiting->text()));
            waiting->setData(ClockIdRole, clockId);
            const quint64 recordId = m_portalRecords.newId();
            journal(JournalEvent::resent(recordId, record->stage, record->timeType,
                                         record->startNumber, record->clockLine));
            journal(JournalEvent::outcome(recordId, RecordResult::Returned, tr("nicht gesendet")));
            break;
        }
    }
}

void MainWindow::on_actionSendepuffer_senden_triggered()
{
    if (ui->failListWidget->count() == 0)
        return;
    if (ui->portallabel->styleSheet().contains(QLatin1String("red"))) {
        QMessageBox ask(QMessageBox::Question, tr("Sendepuffer senden"),
                        tr("Das Portal war zuletzt nicht erreichbar. Trotzdem alle %1 Einträge "
                           "senden?")
                            .arg(ui->failListWidget->count()),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (ask.exec() != QMessageBox::Yes)
            return;
    }
    // Oldest first: the list has its newest entry on top. Entries that fail again while this
    // runs are new entries and wait for the next round.
    QList<QListWidgetItem *> entries;
    for (int row = ui->failListWidget->count() - 1; row >= 0; --row)
        entries.append(ui->failListWidget->item(row));
    for (QListWidgetItem *entry : entries)
        on_failListWidget_itemDoubleClicked(entry);
}

void MainWindow::updateResendAllAction()
{
    ui->actionSendepuffer_senden->setEnabled(ui->failListWidget->count() > 0);
}

void MainWindow::on_pushButton_clicked()
{
    ZeitDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto *item = new QListWidgetItem(manualEntryLine(dialog.time()));
    const quint64 clockId = newClockId();
    journal(JournalEvent::manualEntry(clockId, item->text()));
    item->setData(ClockIdRole, clockId);
    ui->UhrlistWidget->insertItem(0, item);
}
