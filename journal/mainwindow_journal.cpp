// The journal on disk: opening it at start, bringing back what it holds open, what goes wrong
// with it, and the export of a day's records.
#include "app/noticeboard.h"
#include "clock/clocklink.h"
#include "dispatch/senddesk.h"
#include "dispatch/timeledger.h"
#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"
#include "journal/journalwriter.h"
#include "journal/stageaccount.h"
#include "ui/accountwindow.h"
#include "ui/afterfirstpaint.h"
#include "ui/filedialogs.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QThread>

namespace {

// How long the program outlives its window for a journal that waits for the disk: an event day.
constexpr int journalWaitHours = 4;

} // namespace

void MainWindow::openJournal()
{
    const JournalStart start = startJournal(QDir::currentPath());
    for (const QString &message : start.messages)
        qWarning().noquote() << message;
    m_journal = std::make_unique<JournalWriter>(start.journalPath);
    m_journal->setFailureHandler([this] { showJournalFailure(); });
    // A run header the disk had no room for at the start goes before the first event.
    const bool opened =
        start.runHeader.isEmpty() ? m_journal->open() : m_journal->startRun(start.runHeader);
    if (!opened)
        showJournalFailure();
    restoreFromJournal(start.recovered);
    // The clock's count goes on from the last record of today, also across restarts: a record
    // printed while the program was down is a skipped number too. Reading every journal of the
    // folder waits until the window is painted; a record that comes first sets the count itself.
    afterFirstPaint(this, [this] {
        QStringList problems;
        m_ledger->continueRunningNumbers(lastRunningNumber(
            readJournalFiles(QDir::currentPath(), &problems), QDate::currentDate()));
    });
}

void MainWindow::restoreFromJournal(const RecoveredJournal &recovered)
{
    // The journal's start has written this state afresh; what changes from here is journaled.
    m_ledger->restore(recovered);
    m_ledger->setJournal(m_journal.get());
    const int earlierDay = m_ledger->startRun(QDate::currentDate());
    if (recovered.restoredCount() == 0)
        return;
    if (ui->UhrlistWidget->count() > 0) {
        ui->UhrlistWidget->setCurrentRow(0);
    }

    const int restored = recovered.restoredCount();
    QString text = restored == 1 ? tr("1 Zeit aus dem Journal wiederhergestellt")
                                 : tr("%1 Zeiten aus dem Journal wiederhergestellt").arg(restored);
    if (!recovered.failures.isEmpty())
        text += tr(", davon %1 im Sendepuffer").arg(recovered.failures.size());
    if (earlierDay > 0)
        text += tr(", %1 von einem früheren Tag (zurückgehalten)").arg(earlierDay);
    qInfo().noquote() << text;
    ui->statuslistWidget->insertItem(0, text);
    m_notices->raise(text);
}

void MainWindow::showJournalFailure()
{
    // One red line and one box while the journal is not whole: sending goes on, and a box per
    // clock line would stop the stage.
    if (m_journalProblemLine.isValid())
        return;
    const QString text = m_journal->errorString();
    qWarning().noquote() << text;
    ui->statuslistWidget->insertItem(0, text);
    ui->statuslistWidget->item(0)->setForeground(QBrush(Qt::red));
    m_journalProblemLine = QPersistentModelIndex(ui->statuslistWidget->model()->index(0, 0));
    m_notices->alert(text + tr(" Die Zeiten werden weiter gesendet; was nicht geschrieben werden "
                               "kann, wird nachgetragen, sobald es wieder geht."));
}

void MainWindow::catchUpJournal()
{
    if (!m_journal)
        return;
    if (!m_journal->isWhole()) {
        const int waiting = m_journal->waitingEvents();
        if (!m_journal->catchUp()) {
            showJournalFailure();
            return;
        }
        // The red line says that the journal is whole again.
        const QString text =
            waiting == 1
                ? tr("Journal wieder vollständig: 1 Ereignis nachgetragen")
                : tr("Journal wieder vollständig: %1 Ereignisse nachgetragen").arg(waiting);
        qInfo().noquote() << text;
        if (QListWidgetItem *line = ui->statuslistWidget->item(m_journalProblemLine.row())) {
            line->setText(text);
            line->setData(Qt::ForegroundRole, QVariant());
        }
        m_journalProblemLine = QPersistentModelIndex();
    }
    // At most once a second onto the disk, and only after something was written.
    if (m_journal->hasUnsyncedEvents() && !m_journal->syncToDisk())
        showJournalFailure();
}

QString MainWindow::journalNotWhole() const
{
    const int waiting = m_journal ? m_journal->waitingEvents() : 0;
    if (waiting == 0)
        return QString();
    const QString events =
        waiting == 1 ? tr("1 Ereignis ist") : tr("%1 Ereignisse sind").arg(waiting);
    return tr("Das Journal ist nicht vollständig (%1): %2 noch nicht geschrieben. Nach dem Beenden "
              "läuft Zeitlotse ohne Fenster weiter, schreibt sie, sobald es wieder geht, und endet "
              "erst dann (spätestens nach %3 Stunden).")
        .arg(m_journal->errorCause(), events)
        .arg(journalWaitHours);
}

// Why the process outlives its window, rather than keeping the waiting events in a second file
// elsewhere: they go into the journal itself, in order, and nowhere else that the next start
// would have to find and join (the other place may be full too, or left behind with a USB
// stick); and the folder's lock stays held meanwhile, so no second start reads the journal while
// part of it is missing and sends a stored time again.
bool MainWindow::finishJournal()
{
    if (!m_journal)
        return true;
    const int waiting = m_journal->waitingEvents();
    if (waiting > 0 && !m_journal->catchUp()) {
        // Nothing else goes on: no tick, no clock, nothing shown on the hidden window.
        killTimer(m_timerId);
        m_timerId = 0;
        m_clockLink->close();
        m_notices->blockSignals(true);
        qWarning().noquote() << tr("Fenster geschlossen, Journal nicht vollständig (%1): "
                                   "Zeitlotse endet, sobald %2 Ereignis(se) geschrieben sind, "
                                   "nach höchstens %3 Stunden")
                                    .arg(m_journal->errorCause())
                                    .arg(m_journal->waitingEvents())
                                    .arg(journalWaitHours);
        QElapsedTimer waited;
        waited.start();
        while (!m_journal->catchUp()) {
            if (waited.elapsed() >= qint64(journalWaitHours) * 3600 * 1000) {
                qWarning().noquote()
                    << tr("Journal nach %1 Stunden nicht vollständig (%2): %3 Ereignis(se) "
                          "nicht geschrieben, Zeitlotse endet")
                           .arg(journalWaitHours)
                           .arg(m_journal->errorCause())
                           .arg(m_journal->waitingEvents());
                return false;
            }
            // Answers still on their way are journaled as well; the system's messages are
            // answered.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(ulong(m_worker.timings().tickMs));
        }
        qInfo().noquote() << tr("Journal wieder vollständig, Zeitlotse endet");
    }
    return m_journal->syncToDisk();
}

int MainWindow::unconfirmedTimes() const
{
    return m_ledger->state().unconfirmed();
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
