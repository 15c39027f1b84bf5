// The event data dialog and the configuration files.
#include "app/noticeboard.h"
#include "app/secrets.h"
#include "config/configuration.h"
#include "config/eventdata.h"
#include "config/veranstaltungsdialog.h"
#include "dispatch/senddesk.h"
#include "dispatch/sendrules.h"
#include "net/addresspolicy.h"
#include "ui/filedialogs.h"
#include "ui/guardedquestion.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QSignalBlocker>

// Works in two directions: the desk's event is copied into the widgets, then the widgets are read
// back and the desk is corrected where they ended up showing something else. The first half must
// finish before the second reads the lists.
void MainWindow::showEventSettings()
{
    const EventSettings &event = m_desk->event();
    {
        // Shown, not chosen again: the desk has them already.
        const QSignalBlocker quietStage(ui->WPcomboBox);
        const QSignalBlocker quietType(ui->ZeitartcomboBox);
        const QSignalBlocker quietReports(ui->msg_checkBox);
        // An event without a stage leaves the list on its present entry, and the comparison below
        // then makes that entry the desk's stage. A stage "7" selects "WP 7".
        if (!event.stage.isEmpty())
            ui->WPcomboBox->setCurrentText(QStringLiteral("WP ") + event.stage);
        if (!event.timeType.isEmpty())
            ui->ZeitartcomboBox->setCurrentText(event.timeType);
        ui->msg_checkBox->setChecked(event.earlyStartReports);
    }
    // A stage or time type the lists do not offer (a ".konf" with "WP 21") is not taken: what
    // goes out is what the operator sees.
    const QString shownStage = stageNumber(ui->WPcomboBox->currentText());
    // Chosen only on a difference: with "21" kept and the list still on "WP 3", the desk gets
    // stage "3".
    if (shownStage != event.stage)
        m_desk->chooseStage(shownStage);
    if (ui->ZeitartcomboBox->currentText() != event.timeType)
        m_desk->chooseTimeType(ui->ZeitartcomboBox->currentText());
    showReachability();
}

// Accepting the dialog without any edit still counts: taking event data makes the event today's,
// which also confirms a kept one that was waiting. Cancelling leaves everything as it was.
void MainWindow::on_actionVeranstaltung_triggered()
{
    const EventSettings &event = m_desk->event();
    veranstaltungsdialog dialog;
    dialog.setEventData(
        eventDataOf(event.portalBase, event.eventDirectory, event.apiKey, event.timingServiceBase));
    // The portal base may carry a user name and password, which must not reach the log.
    qInfo() << withoutCredentials(event.portalBase);
    if (dialog.exec() == QDialog::Accepted)
        m_desk->takeEventData(dialog.eventData());
    focusStartNumber();
}

void MainWindow::on_actionKonfiguration_laden_triggered()
{
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Konfiguration laden"), QDir::homePath(), tr("Zeitlotse Konfiguration (*.konf)"),
        nullptr, fileDialogOptions());
    if (!file.isEmpty())
        loadSettings(file);
    focusStartNumber();
}

// Either step can refuse, the reading of the file or the desk, and both reasons end in the same
// alert. The desk sees the configuration only when the reading reported nothing.
void MainWindow::loadSettings(QString file)
{
    QString notLoaded;
    const Configuration configuration = readConfiguration(file, &notLoaded);
    if (notLoaded.isEmpty()) {
        // The desk checks the addresses before it changes anything, so a refusal leaves the
        // present event whole. Values the file leaves empty keep their present setting.
        const QString refusal = m_desk->takeConfiguration(configuration);
        if (!refusal.isEmpty())
            notLoaded = refusal + QLatin1Char('\n') + tr("Die Konfiguration wurde nicht geladen.");
    }
    if (!notLoaded.isEmpty())
        m_notices->alert(notLoaded);
}

void MainWindow::on_actionKonfiguration_speichern_triggered()
{
    // A cancelled dialog returns an empty name, and nothing is written.
    const QString file = QFileDialog::getSaveFileName(
        this, tr("Konfiguration speichern unter"), QDir::homePath(),
        tr("Konfiguration (*.konf);;Alle Dateien (*)"), nullptr, fileDialogOptions());
    if (!file.isEmpty()) {
        const QString notSaved = writeConfiguration(file, m_desk->configuration());
        if (!notSaved.isEmpty())
            m_notices->alert(notSaved);
    }
    focusStartNumber();
}

QString MainWindow::keptEventDayText() const
{
    const QDate day = m_desk->eventDay();
    // An invalid day means none is known. The German locale is fixed, so the text does not vary
    // with the system's language.
    return day.isValid() ? tr("vom %1").arg(
                               QLocale(QLocale::German).toString(day, QStringLiteral("dd.MM.yyyy")))
                         : tr("ohne Tag");
}

void MainWindow::askToUseKeptEvent()
{
    // Asked once, after the window shows; a yes is the operator's confirmation, as the event data
    // or a ".konf" file are.
    if (!m_desk->keptEventAwaitsConfirmation())
        return;
    // Address and day are fetched before the question because confirming clears the waiting
    // address and sets the day to today; the log line after a yes still needs the old address.
    const QString address = withoutCredentials(m_desk->waitingEventAddress());
    const QDate day = m_desk->eventDay();
    const QString when =
        day.isValid()
            ? tr("zuletzt verwendet am %1")
                  .arg(QLocale(QLocale::German).toString(day, QStringLiteral("dd.MM.yyyy")))
            : tr("von einer älteren Version von Zeitlotse, ohne Tag");
    // Both values go in with one call: chained calls would search the inserted address for
    // placeholders too, and a percent escape such as "%20" in it could be mistaken for one.
    const QString text =
        tr("In diesem Ordner ist die Veranstaltung %1 aufbewahrt, %2.\n\nHeute an sie senden?\n\n"
           "Bei Nein wird nichts an sie gesendet, bis sie unter \"Veranstaltungsdaten\" "
           "bestätigt oder eine Konfiguration geladen wird.")
            .arg(address, when);
    qInfo().noquote() << tr("Frage: aufbewahrte Veranstaltung %1 (%2)").arg(address, when);
    // A no changes nothing in the desk: the event goes on waiting and its address stays unused. A
    // yes puts the address into use, sends its checks out at once and stores the event under
    // today's day.
    if (askGuardedQuestion(this, tr("Aufbewahrte Veranstaltung"), text)) {
        qInfo().noquote() << tr("Aufbewahrte Veranstaltung %1 bestätigt").arg(address);
        m_desk->confirmKeptEvent();
    }
    focusStartNumber();
}
