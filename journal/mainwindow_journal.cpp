// The journal on disk: opening it at start, bringing back what it holds open, what goes wrong
// with it, and the export of a day's records.
#include "dispatch/listmarks.h"
#include "dispatch/portalrecords.h"
#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"
#include "journal/journalwriter.h"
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
#include <QMessageBox>
#include <QTimer>

void MainWindow::openJournal()
{
    const JournalStart start = startJournal(QDir::currentPath());
    for (const QString &message : start.messages)
        qWarning().noquote() << message;
    // Ids go on after those of the earlier runs, so that the journal never confuses two times.
    m_lastClockId = start.recovered.highestClockId;
    m_portalRecords.continueAfter(start.recovered.highestRecordId);
    m_journal = std::make_unique<JournalWriter>(start.journalPath);
    if (!m_journal->open())
        showJournalFailure();
    restoreFromJournal(start.recovered);
}

void MainWindow::restoreFromJournal(const RecoveredJournal &recovered)
{
    if (recovered.restoredCount() == 0)
        return;
    for (const OpenClockTime &open : recovered.clockTimes) {
        auto *item = new QListWidgetItem(open.clockLine);
        item->setData(ClockIdRole, open.clockId);
        ui->UhrlistWidget->addItem(item);
        if (open.held)
            markHeld(item, open.heldMessage);
    }
    if (ui->UhrlistWidget->count() > 0) {
        ui->UhrlistWidget->setCurrentRow(0);
        ui->UhrlistWidget->item(0)->setBackground(QBrush(Qt::lightGray));
    }
    for (const FailureEntry &entry : recovered.failures) {
        auto *item = new QListWidgetItem(failureEntry(
            PortalRecord{entry.startNumber, entry.stage, entry.timeType, entry.clockLine}));
        item->setToolTip(entry.reason);
        ui->failListWidget->addItem(item);
    }

    QString text = tr("%1 Zeiten aus dem Journal wiederhergestellt").arg(recovered.restoredCount());
    if (!recovered.failures.isEmpty())
        text += tr(", davon %1 im Sendepuffer").arg(recovered.failures.size());
    qInfo().noquote() << text;
    ui->statuslistWidget->insertItem(0, text);
    // Shown once the window is up: the constructor opens no box.
    QTimer::singleShot(0, this,
                       [this, text] { QMessageBox::information(this, tr("Journal"), text); });
}

void MainWindow::journal(const JournalEvent &event)
{
    if (m_journal && !m_journal->append(event))
        showJournalFailure();
}

void MainWindow::showJournalFailure()
{
    // Once: sending goes on without the journal, and a box per clock line would stop the stage.
    if (m_journalFailureShown)
        return;
    m_journalFailureShown = true;
    const QString text = m_journal->errorString();
    qWarning().noquote() << text;
    ui->statuslistWidget->insertItem(0, text);
    ui->statuslistWidget->item(0)->setForeground(QBrush(Qt::red));
    // Not from inside the clock reader or a reply: the box waits for the event loop.
    QTimer::singleShot(0, this, [this, text] {
        QMessageBox::warning(this, tr("Journal"),
                             text + tr("\nDie Zeiten werden weiter gesendet, aber nicht "
                                       "gesichert."));
    });
}

quint64 MainWindow::clockIdOf(const QListWidgetItem *item) const
{
    return item ? item->data(ClockIdRole).toULongLong() : 0;
}

int MainWindow::unconfirmedTimes() const
{
    // A record in flight keeps its clock time in the clock time list.
    return std::max(ui->UhrlistWidget->count() + ui->failListWidget->count(),
                    m_portalRecords.size());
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
    if (ask.exec() != QDialog::Accepted)
        return;
    const QDate day = date->date();

    const QString path = QFileDialog::getSaveFileName(
        this, tr("Zeiten exportieren"),
        QDir::current().filePath(
            QStringLiteral("zeiten-%1.csv").arg(day.toString(QStringLiteral("yyyy-MM-dd")))),
        tr("CSV-Dateien (*.csv)"));
    if (path.isEmpty())
        return;

    QStringList problems;
    const QByteArray csv = recordsCsv(readJournalFiles(QDir::currentPath(), &problems), day);
    for (const QString &problem : qAsConst(problems))
        qWarning().noquote() << problem;
    QString problem;
    if (!writeExportFile(path, csv, &problem)) {
        QMessageBox::warning(this, tr("Zeiten exportieren"),
                             tr("%1 kann nicht geschrieben werden: %2")
                                 .arg(QDir::toNativeSeparators(path), problem));
        return;
    }
    ui->statuslistWidget->insertItem(
        0, tr("Zeiten vom %1 exportiert: %2")
               .arg(day.toString(QStringLiteral("dd.MM.yyyy")), QDir::toNativeSeparators(path)));
}
