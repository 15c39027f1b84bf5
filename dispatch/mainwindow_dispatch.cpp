// The send rules, the sent times and failure lists, and the manual time entry.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "dispatch/portalrecords.h"
#include "dispatch/sendplan.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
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
    const bool deletion = startNumber == QLatin1String("0");
    int row = deletion ? m_ledger->topmostEntry() : m_ledger->topmostTime();
    const QString stageItem = ui->WPcomboBox->currentText();
    m_currentStage = stageItem.isEmpty() ? stageItem : stageNumber(stageItem);
    m_currentTimeType = ui->ZeitartcomboBox->currentText();

    const QString problems =
        confirmationProblems({!m_eventAddress.isEmpty(), startNumber, row >= 0, stageItem,
                              m_currentTimeType, m_ledger->hasStartNumberInFlight(startNumber)});
    if (!problems.isEmpty()) {
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"), problems);
        return;
    }
    // A held time is never skipped: the operator decides on it before the next car's time.
    if (!deletion && m_ledger->clockTimes().at(row).held) {
        const quint64 clockId = m_ledger->clockTimes().at(row).clockId;
        if (!askToSendHeld(row, startNumber))
            return;
        // Answers arrived while the question was open may have moved it.
        row = m_ledger->rowOf(clockId);
        if (row < 0 || m_ledger->clockTimes().at(row).inFlight())
            return;
    }
    send({startNumber, m_currentStage, m_currentTimeType, row, -1});
}

bool MainWindow::askToSendHeld(int row, const QString &startNumber)
{
    const OpenClockTime &time = m_ledger->clockTimes().at(row);
    const QString why = time.heldStartNumber.isEmpty()
                            ? time.heldMessage
                            : tr("unter Startnummer %1 nicht gespeichert: %2")
                                  .arg(time.heldStartNumber, time.heldMessage);
    QMessageBox ask(QMessageBox::Question, tr("Zeit zurückgehalten"),
                    tr("Die oberste Zeit \"%1\" ist zurückgehalten (%2).\n\n"
                       "Unter Startnummer %3 senden?")
                        .arg(shownOutsideText(time.clockLine), shownOutsideText(why), startNumber),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setTextFormat(Qt::PlainText);
    // A reflexive Enter on the question sends nothing.
    ask.setDefaultButton(QMessageBox::No);
    return ask.exec() == QMessageBox::Yes;
}

void MainWindow::prepare_to_send(QString Startnummer, QString, QString WP, QString Zeitart)
{
    const int row = m_ledger->topmostTime();
    if (row >= 0)
        send({Startnummer, WP, Zeitart, row, -1});
}

MainWindow::SendResult MainWindow::send(const OutgoingTime &time)
{
    const bool resend = time.failureRow >= 0;
    QString clockLine;
    quint64 clockId = 0;
    SendRequest request{time.startNumber, QString(), time.stage, time.timeType};
    if (resend) {
        clockLine = m_ledger->failures().at(time.failureRow).clockLine;
    } else {
        const OpenClockTime &open = m_ledger->clockTimes().at(time.clockRow);
        clockLine = open.clockLine;
        clockId = open.clockId;
        // A record that failed its checksum may hold a wrong time: only "0" (delete) takes it.
        request.clockLineDamaged = open.checksumWrong;
        request.timesInLine = m_ledger->timesIn(time.clockRow);
    }
    request.clockLine = clockLine;
    request.earlyStartReports = ui->msg_checkBox->isChecked();
    request.stageWatchOn = ui->WPStateButton->isChecked();
    const SendPlan plan = planSend(request);

    switch (plan.action) {
    case SendPlan::Refuse:
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"),
                         shownOutsideText(plan.refusal));
        return SendResult::Refused;
    case SendPlan::Delete:
        if (resend)
            return SendResult::Refused;
        m_ledger->deleteTime(time.clockRow);
        ui->StartNrlineEdit->clear();
        ui->StartNrlineEdit->setFocus();
        return SendResult::Deleted;
    case SendPlan::Send:
        break;
    }
    if (m_eventAddress.isEmpty())
        return SendResult::NotSent;

    const PortalRecord record{time.startNumber, time.stage, time.timeType, clockLine};
    if (plan.earlyStartReport) {
        m_ledger->noteReport(clockId, record, plan.nettozeit);
        sendMessage(time.startNumber, time.stage, clockLine);
    }
    if (plan.timingServiceRecord)
        sendTime(time.startNumber, plan.nettozeit, time.stage, plan.reducedTimeType);
    // Journaled before it leaves, so a kill in between leaves the time open, not lost; handed
    // over before the lists show it, so that the request leaves at once.
    const auto handOver = [&](quint64 id) {
        QNetworkReply *reply =
            sendData(time.startNumber, plan.nettozeit, time.stage, plan.reducedTimeType, clockLine);
        reply->setProperty("record", id);
    };
    if (resend)
        m_ledger->resendFailure(time.failureRow, plan.nettozeit, handOver);
    else
        m_ledger->sendTime(time.clockRow, record, plan.nettozeit, handOver);
    return SendResult::Sent;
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
    // An entry whose record waits for its answer stays: its time is in the clock time list.
    if (!m_ledger->bringBack(ui->SendlistWidget->row(item)))
        return;
    ui->UhrlistWidget->repaint();
    ui->UhrlistWidget->setCurrentRow(0);
}

void MainWindow::on_failListWidget_itemDoubleClicked(QListWidgetItem *item)
{
    resendFailure(ui->failListWidget->row(item));
}

void MainWindow::resendFailure(int row)
{
    if (row < 0 || row >= m_ledger->failures().size())
        return;
    const FailureEntry entry = m_ledger->failures().at(row);
    // The entry keeps its fields until the portal stores it: what cannot go out stays.
    const SendResult result = send({entry.startNumber, entry.stage, entry.timeType, -1, row});
    if (result == SendResult::NotSent)
        ui->statuslistWidget->insertItem(
            0, tr("Sendepuffer: Startnummer %1 nicht gesendet, keine Veranstaltung gewählt")
                   .arg(shownOutsideText(entry.startNumber)));
}

void MainWindow::on_actionSendepuffer_senden_triggered()
{
    const int entries = m_ledger->failures().size();
    if (entries == 0)
        return;
    if (m_eventAddress.isEmpty()) {
        ui->statuslistWidget->insertItem(
            0, tr("Sendepuffer: %1 Einträge nicht gesendet, keine Veranstaltung gewählt")
                   .arg(entries));
        return;
    }
    if (ui->portallabel->styleSheet().contains(QLatin1String("red"))) {
        QMessageBox ask(QMessageBox::Question, tr("Sendepuffer senden"),
                        tr("Das Portal war zuletzt nicht erreichbar. Trotzdem alle %1 Einträge "
                           "senden?")
                            .arg(entries),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (ask.exec() != QMessageBox::Yes)
            return;
    }
    // Oldest first: the list has its newest entry on top. Entries that fail again while this
    // runs are new entries and wait for the next round.
    QVector<quint64> records;
    for (int row = m_ledger->failures().size() - 1; row >= 0; --row)
        records << m_ledger->failures().at(row).recordId;
    for (const quint64 recordId : qAsConst(records)) {
        const QVector<FailureEntry> &failures = m_ledger->failures();
        for (int row = 0; row < failures.size(); ++row) {
            if (failures.at(row).recordId == recordId) {
                resendFailure(row);
                break;
            }
        }
    }
}

void MainWindow::updateResendAllAction()
{
    ui->actionSendepuffer_senden->setEnabled(!m_ledger->failures().isEmpty());
    ui->actionZeilen_ohne_Zeit_entfernen->setEnabled(m_ledger->linesWithoutTime() > 0);
}

void MainWindow::on_actionZeilen_ohne_Zeit_entfernen_triggered()
{
    const int removed = m_ledger->sweepLinesWithoutTime();
    if (removed > 0)
        ui->statuslistWidget->insertItem(0, tr("%1 Zeilen ohne Zeit entfernt").arg(removed));
}

void MainWindow::on_pushButton_clicked()
{
    ZeitDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_ledger->enterTime(manualEntryLine(dialog.time()));
}
