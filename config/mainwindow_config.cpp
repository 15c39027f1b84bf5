// The event data dialog and the configuration files.
#include "app/plainmessagebox.h"
#include "app/secrets.h"
#include "config/eventdata.h"
#include "config/konfiguration.h"
#include "config/veranstaltungsdialog.h"
#include "dispatch/sendrules.h"
#include "net/addresspolicy.h"
#include "ui/mainwindow.h"
#include "ui/noticebox.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>

void MainWindow::setTimingServiceBase(const QString &base)
{
    const QString address = timingServiceBaseOf(base);
    // Whoever passes an address that would carry the key in clear has told the operator why;
    // it is never used.
    m_timingServiceBase = clearTextRefusal(address).isEmpty() ? address : QString();
    if (m_timingServiceBase.isEmpty() && ui->WPStateButton->isChecked())
        ui->WPStateButton->setChecked(false);
}

void MainWindow::useEventAddress()
{
    m_eventAddress = eventAddress(m_portalBase, m_eventDirectory);
    ui->portallabel->setText(withoutCredentials(m_eventAddress));
    checkurl();
    checkaccess();
}

void MainWindow::on_actionVeranstaltung_triggered()
{
    veranstaltungsdialog dialog;
    dialog.setEventData(eventDataOf(m_portalBase, m_eventDirectory, m_apiKey, m_timingServiceBase));
    qInfo() << withoutCredentials(m_portalBase);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const EventData entered = dialog.eventData();
    setTimingServiceBase(entered.timingServiceBase);
    m_portalBase = storedPortalBase(entered);
    // Without a portal the event stays as it was: its address, its label, its checks.
    if (!entered.transmit)
        return;
    m_eventDirectory = entered.eventDirectory;
    m_apiKey = entered.apiKey;
    registerSecret(m_apiKey);
    useEventAddress();
}

void MainWindow::on_actionKonfiguration_laden_triggered()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select a file..."), QDir::homePath(),
                                     QStringLiteral("Zeitlotse Konfiguration (*.konf)"));
    if (file.isEmpty())
        return;
    loadSettings(file);
}

void MainWindow::loadSettings(QString file)
{
    QString tooLarge;
    const Konfiguration konfiguration = readKonfiguration(file, &tooLarge);
    if (!tooLarge.isEmpty()) {
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"), tooLarge);
        return;
    }
    const QString refusal = addressRefusal(konfiguration.onlinePortal, konfiguration.timingService);
    if (!refusal.isEmpty()) {
        showNotice(this,
                   refusal + QLatin1Char('\n') + tr("Die Konfiguration wurde nicht geladen."));
        return;
    }
    if (!konfiguration.onlinePortal.isEmpty())
        m_portalBase = konfiguration.onlinePortal;
    if (!konfiguration.verzeichnisName.isEmpty())
        m_eventDirectory = konfiguration.verzeichnisName;
    if (!konfiguration.apiKey.isEmpty())
        m_apiKey = konfiguration.apiKey;
    registerSecret(m_apiKey);
    if (!konfiguration.timingService.isEmpty())
        setTimingServiceBase(konfiguration.timingService);
    useEventAddress();
    if (!konfiguration.wp.isEmpty()) {
        m_currentStage = konfiguration.wp;
        ui->WPcomboBox->setCurrentText(QStringLiteral("WP ") + konfiguration.wp);
    }
    if (!konfiguration.zeitart.isEmpty()) {
        m_currentTimeType = konfiguration.zeitart;
        ui->ZeitartcomboBox->setCurrentText(konfiguration.zeitart);
    }
}

void MainWindow::on_actionKonfiguration_speichern_triggered()
{
    const QString file =
        QFileDialog::getSaveFileName(this, tr("Konfiguration speichern unter"), QDir::homePath(),
                                     tr("Konfiguration (*.konf);;All Files (*)"));
    m_currentStage = stageNumber(ui->WPcomboBox->currentText());
    m_currentTimeType = ui->ZeitartcomboBox->currentText();
    if (file.isEmpty())
        return;
    writeKonfiguration(file, {m_portalBase, m_eventDirectory, m_apiKey, m_currentStage,
                              m_currentTimeType, m_timingServiceBase});
}
