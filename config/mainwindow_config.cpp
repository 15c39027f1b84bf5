// The event data dialog and the configuration files.
#include "app/plainmessagebox.h"
#include "app/secrets.h"
#include "config/konfiguration.h"
#include "config/veranstaltungsdialog.h"
#include "dispatch/sendrules.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>

namespace {
const QString noTransmission = QStringLiteral("- keine Übertragung -");
}

void MainWindow::on_actionVeranstaltung_triggered()
{
    veranstaltungsdialog dialog;
    if (!m_portalBase.isEmpty())
        dialog.setServer(m_portalBase);
    qInfo() << m_portalBase;
    if (!m_eventDirectory.isEmpty())
        dialog.setVerzeichnis(m_eventDirectory);
    if (!m_apiKey.isEmpty())
        dialog.setApikey(m_apiKey);
    dialog.exec();

    m_portalBase = dialog.server();
    if (m_portalBase == noTransmission)
        return;
    m_eventDirectory = dialog.verzeichnis();
    m_apiKey = dialog.apikey();
    registerSecret(m_apiKey);
    m_eventAddress = m_portalBase + m_eventDirectory + QStringLiteral("/api.php");
    ui->portallabel->setText(m_eventAddress);
    checkurl();
    checkaccess();
}

void MainWindow::on_actionKonfiguration_laden_triggered()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Select a file..."),
                                                      QDir::homePath(),
                                                      QStringLiteral("Zeitlotse Konfiguration (*.konf)"));
    if (file.isEmpty())
        return;
    loadSettings(file);
}

void MainWindow::loadSettings(QString file)
{
    QString refusal;
    const Konfiguration konfiguration = readKonfiguration(file, &refusal);
    if (!refusal.isEmpty()) {
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"), refusal);
        return;
    }
    if (!konfiguration.onlinePortal.isEmpty())
        m_portalBase = konfiguration.onlinePortal;
    if (!konfiguration.verzeichnisName.isEmpty())
        m_eventDirectory = konfiguration.verzeichnisName;
    if (!konfiguration.apiKey.isEmpty())
        m_apiKey = konfiguration.apiKey;
    registerSecret(m_apiKey);
    m_eventAddress = m_portalBase + m_eventDirectory + QStringLiteral("/api.php");
    ui->portallabel->setText(m_eventAddress);
    checkurl();
    checkaccess();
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
    const QString file = QFileDialog::getSaveFileName(this, tr("Konfiguration speichern unter"),
                                                      QDir::homePath(),
                                                      tr("Konfiguration (*.konf);;All Files (*)"));
    m_currentStage = stageNumber(ui->WPcomboBox->currentText());
    m_currentTimeType = ui->ZeitartcomboBox->currentText();
    if (file.isEmpty())
        return;
    writeKonfiguration(file, {m_portalBase, m_eventDirectory, m_apiKey, m_currentStage,
                              m_currentTimeType});
}
