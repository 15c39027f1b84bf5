// The event data dialog and the configuration files.
#include "app/builtintimingservice.h"
#include "app/plainmessagebox.h"
#include "app/secrets.h"
#include "config/configuration.h"
#include "config/eventdata.h"
#include "config/veranstaltungsdialog.h"
#include "dispatch/sendrules.h"
#include "net/addresspolicy.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>

namespace {

QString builtInTimingServiceBase()
{
    return QString::fromLatin1(builtInTimingService);
}

} // namespace

void MainWindow::setTimingServiceBase(const QString &base)
{
    const QString address = timingServiceInUse(base, builtInTimingServiceBase());
    // Whoever passes an address that would carry the key in clear has told the operator why;
    // it is never used.
    m_timingServiceBase = timingServiceRefusal(address).isEmpty() ? address : QString();
    if (m_timingServiceBase.isEmpty() && ui->WPStateButton->isChecked())
        ui->WPStateButton->setChecked(false);
}

void MainWindow::useEventAddress()
{
    // Whoever set the event data has refused such an address and said why; it is never used.
    const QString refusal = eventAddressRefusal(m_portalBase, m_eventDirectory);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << refusal;
        m_eventAddress.clear();
        ui->portallabel->setText(tr("Veranstaltungsdaten auswählen"));
        return;
    }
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
    QString notLoaded;
    const Configuration configuration = readConfiguration(file, &notLoaded);
    if (!notLoaded.isEmpty()) {
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"), notLoaded);
        return;
    }
    // Checked as they will be used: what the file leaves out stays as it was.
    const auto loaded = [](const QString &value, const QString &current) {
        return value.isEmpty() ? current : value;
    };
    const QString refusal =
        addressRefusal(loaded(configuration.onlinePortal, m_portalBase),
                       loaded(configuration.eventDirectory, m_eventDirectory),
                       loaded(configuration.timingService, m_timingServiceBase));
    if (!refusal.isEmpty()) {
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"),
                         refusal + QLatin1Char('\n') +
                             tr("Die Konfiguration wurde nicht geladen."));
        return;
    }
    if (!configuration.onlinePortal.isEmpty())
        m_portalBase = configuration.onlinePortal;
    if (!configuration.eventDirectory.isEmpty())
        m_eventDirectory = configuration.eventDirectory;
    if (!configuration.apiKey.isEmpty())
        m_apiKey = configuration.apiKey;
    registerSecret(m_apiKey);
    if (!configuration.timingService.isEmpty())
        setTimingServiceBase(configuration.timingService);
    useEventAddress();
    if (!configuration.stage.isEmpty()) {
        m_currentStage = configuration.stage;
        ui->WPcomboBox->setCurrentText(QStringLiteral("WP ") + configuration.stage);
    }
    if (!configuration.timeType.isEmpty()) {
        m_currentTimeType = configuration.timeType;
        ui->ZeitartcomboBox->setCurrentText(configuration.timeType);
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
    const QString notSaved = writeConfiguration(
        file, {m_portalBase, m_eventDirectory, m_apiKey, m_currentStage, m_currentTimeType,
               timingServiceToStore(m_timingServiceBase, builtInTimingServiceBase())});
    if (!notSaved.isEmpty())
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"), notSaved);
}
