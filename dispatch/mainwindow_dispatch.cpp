// The operator's side of sending: Enter, the held-time question, the sent times and failure
// lists, and the manual time entry. What is sent and what its answers do is the send desk's.
#include "app/outsidetext.h"
#include "dispatch/senddesk.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "net/addresspolicy.h"
#include "ui/guardedquestion.h"
#include "ui/mainwindow.h"
#include "ui/zeitdialog.h"
#include "ui_mainwindow.h"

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
    const SendDesk::Outcome outcome = m_desk->confirm(
        ui->StartNrlineEdit->text(), [this](const OpenClockTime &time, const QString &startNumber) {
            return askToSendHeld(time, startNumber);
        });
    // The number left with its record: the next car's digits start in an empty field.
    if (outcome == SendDesk::Outcome::Sent || outcome == SendDesk::Outcome::Deleted)
        ui->StartNrlineEdit->clear();
    focusStartNumber();
}

bool MainWindow::askToSendHeld(const OpenClockTime &time, const QString &startNumber)
{
    const QString why = time.heldStartNumber.isEmpty()
                            ? time.heldMessage
                            : tr("unter Startnummer %1 nicht gespeichert: %2")
                                  .arg(time.heldStartNumber, time.heldMessage);
    return askGuardedQuestion(this, tr("Zeit zurückgehalten"),
                              tr("Die oberste Zeit \"%1\" ist zurückgehalten (%2).\n\n"
                                 "Unter Startnummer %3 senden?")
                                  .arg(shownOutsideText(time.clockLine), shownOutsideText(why),
                                       shownOutsideText(startNumber)));
}

void MainWindow::on_SendlistWidget_itemDoubleClicked(QListWidgetItem *item)
{
    bringBackSentEntry(ui->SendlistWidget->row(item));
}

void MainWindow::bringBackSentEntry(int row)
{
    const bool back =
        m_desk->bringBack(row, [this](const QString &clockLine, const QString &storedUnder) {
            return askGuardedQuestion(
                this, tr("Gespeicherte Zeit zurückholen"),
                tr("Die Zeit \"%1\" ist beim Portal unter Startnummer %2 gespeichert.\n\n"
                   "Zurückholen? Das Portal behält sie unter Startnummer %2, bis sie dort "
                   "gelöscht wird.")
                    .arg(shownOutsideText(clockLine), shownOutsideText(storedUnder)));
        });
    if (back)
        ui->UhrlistWidget->setCurrentRow(0);
    focusStartNumber();
}

void MainWindow::on_failListWidget_itemDoubleClicked(QListWidgetItem *item)
{
    m_desk->resendFailure(ui->failListWidget->row(item),
                          [this](const QVector<FailureEntry> &entries, const QStringList &why) {
                              return askToSendForeign(entries, why);
                          });
    focusStartNumber();
}

bool MainWindow::askToSendForeign(const QVector<FailureEntry> &entries, const QStringList &why)
{
    QStringList lines;
    for (int i = 0; i < entries.size() && i < 10; ++i) {
        const FailureEntry &entry = entries.at(i);
        lines << QStringLiteral("Startnummer %1, WP %2, %3 %4: %5")
                     .arg(shownOutsideText(entry.startNumber), shownOutsideText(entry.stage),
                          shownOutsideText(entry.timeType), shownOutsideText(entry.clockLine),
                          why.value(i));
    }
    if (entries.size() > 10)
        lines << tr("… und %1 weitere").arg(entries.size() - 10);
    const QString intro =
        entries.size() == 1
            ? tr("Dieser Eintrag im Sendepuffer ist von einem früheren Tag oder einer anderen "
                 "Veranstaltung:")
            : tr("Diese %1 Einträge im Sendepuffer sind von einem früheren Tag oder einer anderen "
                 "Veranstaltung:")
                  .arg(entries.size());
    return askGuardedQuestion(
        this, tr("Sendepuffer: andere Veranstaltung oder früherer Tag"),
        intro + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
            tr("An die Veranstaltung %1 senden?").arg(withoutCredentials(m_desk->eventAddress())));
}

void MainWindow::on_actionSendepuffer_senden_triggered()
{
    m_desk->resendAll(
        [this](int entries) {
            return askGuardedQuestion(
                this, tr("Sendepuffer senden"),
                entries == 1 ? tr("Das Portal war zuletzt nicht erreichbar. Trotzdem den Eintrag "
                                  "senden?")
                             : tr("Das Portal war zuletzt nicht erreichbar. Trotzdem alle %1 "
                                  "Einträge senden?")
                                   .arg(entries));
        },
        [this](const QVector<FailureEntry> &entries, const QStringList &why) {
            return askToSendForeign(entries, why);
        });
    focusStartNumber();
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
        showStatusLine(removed == 1 ? tr("1 Zeile ohne Zeit entfernt")
                                    : tr("%1 Zeilen ohne Zeit entfernt").arg(removed));
    focusStartNumber();
}

void MainWindow::on_pushButton_clicked()
{
    // The newest clock time is the nearest guess for one the clock missed.
    std::optional<QTime> lastClockTime;
    quint64 newest = 0;
    for (const OpenClockTime &time : m_ledger->clockTimes()) {
        if (time.clockId > newest && clockTimeOfDay(time.clockLine)) {
            newest = time.clockId;
            lastClockTime = clockTimeOfDay(time.clockLine);
        }
    }
    ZeitDialog dialog(lastClockTime, this);
    if (dialog.exec() == QDialog::Accepted)
        m_ledger->enterTime(manualEntryLine(dialog.time()));
    focusStartNumber();
}
