#include "ui/mainwindow.h"

#include "app/addresses.h"
#include "clock/clocklink.h"
#include "dispatch/timeledger.h"
#include "journal/journalwriter.h"
#include "ui/helpdialog.h"
#include "ui/ledgerviews.h"
#include "ui/listrowlayout.h"
#include "ui/opencountsfield.h"
#include "ui/ueberdialog.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimerEvent>

// The icon drawn for the program, built in for when no icon file lies beside it.
static QIcon builtInIcon()
{
    Q_INIT_RESOURCE(zeitlotse);
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icon/zeitlotse-%1.png").arg(size), QSize(size, size));
    return icon;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::MainWindow), m_clockLink(new ClockLink(this)),
      m_ledger(new TimeLedger(this))
{
    m_ledger->setObjectName(QStringLiteral("timeLedger"));
    ui->setupUi(this);
    // Thousands of rows in a burst of clock records must not make each change slower.
    for (QListWidget *list : {ui->UhrlistWidget, ui->SendlistWidget, ui->failListWidget,
                              ui->statuslistWidget, ui->returnListWidget})
        useFastRowLayout(list);
    const QString iconFile = QStringLiteral("../test/Zeitlotse.png");
    setWindowIcon(QFile::exists(iconFile) ? QIcon(iconFile) : builtInIcon());

    connectClockLink();
    connect(&m_worker, &Worker::checkFinished, this, &MainWindow::checkurl_success);
    connect(&m_worker, &Worker::checkFailed, this, &MainWindow::checkurl_failed);
    connect(&m_worker, &Worker::postFailed, this, &MainWindow::post_failed);
    connect(&m_worker, &Worker::isFinished, this, &MainWindow::post_success);
    connect(&m_worker, &Worker::timeRequestFinished, this, &MainWindow::put_success);
    m_views =
        new LedgerViews(*m_ledger, ui->UhrlistWidget, ui->SendlistWidget, ui->failListWidget, this);
    // "Sendepuffer senden" and "Zeilen ohne Zeit entfernen" are offered only while there is
    // something to do.
    for (auto changed :
         {&TimeLedger::failureInserted, &TimeLedger::failureRemoved, &TimeLedger::clockTimeInserted,
          &TimeLedger::clockTimeRemoved, &TimeLedger::clockTimeChanged})
        connect(m_ledger, changed, this, &MainWindow::updateResendAllAction);
    connect(m_ledger, &TimeLedger::reset, this, &MainWindow::updateResendAllAction);
    updateResendAllAction();
    // Permanent: the status tips of the widgets and menus show beside it, never over it.
    statusBar()->addPermanentWidget(new OpenCountsField(*m_ledger, this));

    setTimingServiceBase(QString());
    openJournal();
    m_timerId = startTimer(m_worker.timings().tickMs);
}

void MainWindow::setTimings(const Timings &timings)
{
    m_worker.setTimings(timings);
    killTimer(m_timerId);
    m_timerId = startTimer(timings.tickMs);
}

MainWindow::~MainWindow()
{
    killTimer(m_timerId);
    delete ui;
}

void MainWindow::timerEvent(QTimerEvent *)
{
    m_clockLink->lookForLostPort();
    catchUpJournal();
    if (ui->portallabel->text().contains(QLatin1String("http")))
        checkurl();
    if (ui->WPStateButton->isChecked())
        updateWpState();
}

void MainWindow::on_actionexit_triggered()
{
    // The operator may decide to stay: the clock stays connected then.
    if (!close())
        return;
    m_clockLink->close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    const int open = unconfirmedTimes();
    if (open > 0) {
        // They stay in the journal either way; the next start brings them back.
        QMessageBox ask(QMessageBox::Question, tr("Beenden"),
                        tr("Es sind noch %1 Zeiten nicht bestätigt. Trotzdem beenden?").arg(open),
                        QMessageBox::Yes | QMessageBox::No, this);
        if (ask.exec() != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    if (m_journal)
        m_journal->syncToDisk();
    event->accept();
}

void MainWindow::on_actionHilfe_triggered()
{
    HelpDialog dialog;
    dialog.exec();
}

void MainWindow::on_actionUeber_Zeitlotse_triggered()
{
    ueberDialog dialog;
    dialog.exec();
}
