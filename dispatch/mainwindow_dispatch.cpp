// The operator's side of sending: Enter, the held-time question, the sent times and failure
// lists, and the manual time entry. What is sent and what its answers do is the send desk's.
#include "app/outsidetext.h"
#include "dispatch/senddesk.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "net/addresspolicy.h"
#include "station/station.h"
#include "ui/guardedquestion.h"
#include "ui/ledgerviews.h"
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

// The button and the Return key both end here. The desk is handed the question as a callback, so
// this method decides nothing about the time itself: it passes on the typed text and afterwards
// treats the field by the outcome.
void MainWindow::confirmStartNumber()
{
    const SendDesk::Outcome outcome = m_desk->confirm(
        ui->StartNrlineEdit->text(),
        [this](const OpenClockTime &time, const QString &startNumber, const QString &otherEvent) {
            return askToSendHeld(time, startNumber, otherEvent);
        });
    // Comes before the field is cleared or selected, so that the selection made below is the last
    // thing done to it.
    focusStartNumber();
    // The number left with its record: the next car's digits start in an empty field. A number
    // that did not go stays, selected, so that the next digit typed replaces it.
    if (outcome == SendDesk::Outcome::Sent || outcome == SendDesk::Outcome::Deleted)
        ui->StartNrlineEdit->clear();
    else
        ui->StartNrlineEdit->selectAll();
}

// Builds the question from the marks the time was held with and returns the operator's answer to
// the desk. Texts that came from the clock, the portal or the journal pass through
// shownOutsideText() before they are shown.
bool MainWindow::askToSendHeld(const OpenClockTime &time, const QString &startNumber,
                               const QString &otherEvent)
{
    // A time held without a number, such as one of an earlier day, gives its message alone. Both
    // values go into one arg() call, so a "%1" inside the portal's message is not taken for a
    // placeholder.
    const QString why = time.heldStartNumber.isEmpty()
                            ? time.heldMessage
                            : tr("unter Startnummer %1 nicht gespeichert: %2")
                                  .arg(time.heldStartNumber, time.heldMessage);
    // It goes out as it was sent: the operator sees with what, and to which event.
    QStringList sentWith;
    // Stage "7" with time type "START A-B" reads "WP 7 START A-B"; without a stage the time type
    // is left out too.
    if (!time.heldStage.isEmpty())
        sentWith << QStringLiteral("WP ") + time.heldStage + QLatin1Char(' ') + time.heldTimeType;
    if (!time.heldEvent.isEmpty())
        sentWith << tr("Veranstaltung %1").arg(time.heldEvent);
    QString text = tr("Die oberste Zeit \"%1\" ist zurückgehalten (%2).")
                       .arg(shownOutsideText(time.clockLine), shownOutsideText(why));
    if (!sentWith.isEmpty())
        text += QStringLiteral("\n") +
                tr("Gesendet mit: %1").arg(shownOutsideText(sentWith.join(QStringLiteral(", "))));
    if (!otherEvent.isEmpty())
        text += QStringLiteral("\n\n") +
                tr("Sie ist von einer anderen Veranstaltung (%1) und geht jetzt an %2.")
                    .arg(shownOutsideText(otherEvent), withoutCredentials(m_desk->eventAddress()));
    // This is the number just typed, which may differ from the one named above as not stored.
    text += QStringLiteral("\n\n") +
            tr("Unter Startnummer %1 senden?").arg(shownOutsideText(startNumber));
    return askGuardedQuestion(this, tr("Zeit zurückgehalten"), text);
}

void MainWindow::on_SendlistWidget_itemDoubleClicked(QListWidgetItem *item)
{
    bringBackSentEntry(LedgerViews::idOf(item));
}

// The sent times entry is named by its id alone; its text is never read back. In the question %2
// stands twice, and the one start number fills both places.
void MainWindow::bringBackSentEntry(quint64 sentId)
{
    const bool back =
        m_desk->bringBack(sentId, [this](const SentEntry &entry, const QString &clockLine) {
            return askGuardedQuestion(
                this, tr("Gespeicherte Zeit zurückholen"),
                tr("Die Zeit \"%1\" ist beim Portal unter Startnummer %2 gespeichert.\n\n"
                   "Zurückholen? Das Portal behält sie unter Startnummer %2, bis sie dort "
                   "gelöscht wird.")
                    .arg(shownOutsideText(clockLine), shownOutsideText(entry.startNumber)));
        });
    // A time brought back goes to the top of the clock time list, so row 0 is the one to select.
    // When nothing came back, the selection stays where it was.
    if (back)
        ui->UhrlistWidget->setCurrentRow(0);
    focusStartNumber();
}

void MainWindow::on_failListWidget_itemDoubleClicked(QListWidgetItem *item)
{
    m_desk->resendFailure(LedgerViews::idOf(item),
                          [this](const QVector<FailureEntry> &entries, const QStringList &why) {
                              return askToSendForeign(entries, why);
                          });
    focusStartNumber();
}

// The two lists run in parallel: why holds at position i the reason for entries at i. One answer
// covers the whole batch, entries beyond the ten listed included.
bool MainWindow::askToSendForeign(const QVector<FailureEntry> &entries, const QStringList &why)
{
    QStringList lines;
    // Ten lines at most keep the dialog on the screen: of 12 entries ten are listed, followed by
    // "… und 2 weitere".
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

// The desk gets two separate questions: one takes the number of entries and warns that the portal
// was last out of reach, the other lists entries of another day or event.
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

// Both actions are set from the ledger as it stands now, so this has to run after a change to the
// failure list or to the lines without a time; otherwise the menu keeps its earlier state.
void MainWindow::updateResendAllAction()
{
    ui->actionSendepuffer_senden->setEnabled(!m_ledger->state().failures().isEmpty());
    ui->actionZeilen_ohne_Zeit_entfernen->setEnabled(m_ledger->state().linesWithoutTime() > 0);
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
    // Clock ids are never 0, so the first line with a readable time always beats this start value.
    quint64 newest = 0;
    // The highest id decides, not the row, since a time brought back moves to the top: with ids 3,
    // 8, 7 from the top, 8 is taken. Lines without a readable time are passed over, and if none
    // has one the dialog gets no suggestion.
    for (const OpenClockTime &time : m_ledger->state().clockTimes()) {
        if (time.clockId > newest && clockTimeOfDay(time.clockLine)) {
            newest = time.clockId;
            lastClockTime = clockTimeOfDay(time.clockLine);
        }
    }
    // The suggestion is fixed before exec() starts its own event loop; clock times arriving while
    // the dialog is open no longer change it.
    ZeitDialog dialog(lastClockTime, this);
    if (dialog.exec() == QDialog::Accepted)
        m_station->enterTime(manualEntryLine(dialog.time()));
    focusStartNumber();
}
