// The journal as the window shows it: its red line while it is not whole, the export of a day's
// records and the end-of-stage account.
#include "app/noticeboard.h"
#include "dispatch/senddesk.h"
#include "dispatch/timeledger.h"
#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "journal/stageaccount.h"
#include "ui/accountwindow.h"
#include "ui/afterfirstpaint.h"
#include "ui/filedialogs.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QBrush>
#include <QDateEdit>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>

void MainWindow::showJournalProblem(const QString &text)
{
    ui->statuslistWidget->insertItem(0, text);
    ui->statuslistWidget->item(0)->setForeground(QBrush(Qt::red));
    m_journalProblemLine = QPersistentModelIndex(ui->statuslistWidget->model()->index(0, 0));
}

void MainWindow::showJournalWhole(const QString &text)
{
    if (QListWidgetItem *line = ui->statuslistWidget->item(m_journalProblemLine.row())) {
        line->setText(text);
        line->setData(Qt::ForegroundRole, QVariant());
    }
    m_journalProblemLine = QPersistentModelIndex();
}

void MainWindow::on_actionZeiten_exportieren_triggered()
{
    QDialog ask(this);
    ask.setWindowTitle(tr("Zeiten exportieren"));
    auto *date = new QDateEdit(QDate::currentDate(), &ask);
    date->setObjectName(QStringLiteral("exportDate"));
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date->setCalendarPopup(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    auto *layout = new QFormLayout(&ask);
    layout->addRow(tr("Tag:"), date);
    layout->addRow(buttons);
    if (ask.exec() != QDialog::Accepted) {
        focusStartNumber();
        return;
    }
    const QDate day = date->date();

    const QString path = QFileDialog::getSaveFileName(
        this, tr("Zeiten exportieren"),
        QDir::current().filePath(
            QStringLiteral("zeiten-%1.csv").arg(day.toString(QStringLiteral("yyyy-MM-dd")))),
        tr("CSV-Dateien (*.csv)"), nullptr, fileDialogOptions());
    focusStartNumber();
    if (path.isEmpty())
        return;

    QStringList problems;
    const QByteArray csv = recordsCsv(readJournalFiles(QDir::currentPath(), &problems), day);
    for (const QString &problem : qAsConst(problems))
        qWarning().noquote() << problem;
    QString problem;
    if (!writeExportFile(path, csv, &problem)) {
        m_notices->alert(tr("%1 kann nicht geschrieben werden: %2")
                             .arg(QDir::toNativeSeparators(path), problem));
        return;
    }
    ui->statuslistWidget->insertItem(
        0, tr("Zeiten vom %1 exportiert: %2")
               .arg(day.toString(QStringLiteral("dd.MM.yyyy")), QDir::toNativeSeparators(path)));
}

void MainWindow::on_actionWP_abschliessen_triggered()
{
    showStageAccount();
}

void MainWindow::showStageAccount()
{
    if (!m_account) {
        m_account = new AccountWindow(QDir::currentPath(), this);
        // Closed, it leaves the keyboard to the start number field.
        connect(m_account, &QDialog::finished, this, [this] {
            activateWindow();
            focusStartNumber();
        });
    }
    m_account->setEvent(m_desk->event().eventDirectory);
    m_account->showAccount(QDate::currentDate(), m_desk->event().stage);
    m_account->show();
    m_account->raise();
    m_account->activateWindow();
}
