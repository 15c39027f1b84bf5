#include "ui/mainwindow.h"

#include "app/addresses.h"
#include "app/noticeboard.h"
#include "app/plainmessagebox.h"
#include "clock/clocklink.h"
#include "config/keptevent.h"
#include "dispatch/senddesk.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "journal/journalwriter.h"
#include "journal/stageaccount.h"
#include "station/station.h"
#include "ui/afterfirstpaint.h"
#include "ui/guardedquestion.h"
#include "ui/helpdialog.h"
#include "ui/ledgerviews.h"
#include "ui/listmarks.h"
#include "ui/listrowlayout.h"
#include "ui/opencountsfield.h"
#include "ui/ueberdialog.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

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
    : QMainWindow(parent), ui(new Ui::MainWindow), m_station(new Station(this)),
      m_clockLink(&m_station->clockLink()), m_worker(m_station->worker()),
      m_ledger(&m_station->ledger()), m_notices(&m_station->notices()), m_desk(&m_station->desk())
{
    m_station->setObjectName(QStringLiteral("station"));
    ui->setupUi(this);
    // Thousands of rows in a burst of clock records must not make each change slower.
    for (QListWidget *list : {ui->UhrlistWidget, ui->SendlistWidget, ui->failListWidget,
                              ui->statuslistWidget, ui->returnListWidget})
        useFastRowLayout(list);
    // Not needed for the window's first frame: the icon, for the title bar and the task bar, and
    // the network layer, which the first request would otherwise build; the kept event's checks
    // wait for it.
    const QFileInfo iconFile(QStringLiteral("../test/Zeitlotse.png"));
    const QString iconPath = iconFile.exists() ? iconFile.absoluteFilePath() : QString();
    afterFirstPaint(this, [this, iconPath] {
        setWindowIcon(iconPath.isEmpty() ? builtInIcon() : QIcon(iconPath));
        m_worker.prepare();
        m_desk->releaseChecks();
        // Reading every journal of the folder for the clock's count waits for the first paint;
        // a record that comes first sets the count itself.
        m_station->continueRunningNumbers();
        // Once the window is there to be seen behind it.
        QTimer::singleShot(0, this, &MainWindow::askToUseKeptEvent);
    });

    connectClockLink();
    m_views =
        new LedgerViews(*m_ledger, ui->UhrlistWidget, ui->SendlistWidget, ui->failListWidget, this);
    // "Sendepuffer senden" and "Zeilen ohne Zeit entfernen" are offered only while there is
    // something to do.
    const LedgerNotifier &notifier = m_ledger->notifier();
    for (auto changed : {&LedgerNotifier::failureInserted, &LedgerNotifier::failureRemoved,
                         &LedgerNotifier::clockTimeInserted, &LedgerNotifier::clockTimeRemoved,
                         &LedgerNotifier::clockTimeChanged})
        connect(&notifier, changed, this, &MainWindow::updateResendAllAction);
    connect(&notifier, &LedgerNotifier::reset, this, &MainWindow::updateResendAllAction);
    updateResendAllAction();
    // Permanent: the status tips of the widgets and menus show beside it, never over it.
    statusBar()->addPermanentWidget(new OpenCountsField(*m_ledger, this));

    // The send desk's announcements; the operator's choices go to it as they are made.
    connect(m_desk, &SendDesk::eventChanged, this, &MainWindow::showEventSettings);
    connect(m_desk, &SendDesk::reachabilityChanged, this, &MainWindow::showReachability);
    connect(m_station, &Station::statusLine, this, &MainWindow::showStatusLine);
    connect(m_station, &Station::journalProblem, this, &MainWindow::showJournalProblem);
    connect(m_station, &Station::journalWhole, this, &MainWindow::showJournalWhole);
    connect(m_desk, &SendDesk::drivingTimeShown, this,
            [this](const QString &row) { ui->returnListWidget->insertItem(0, row); });
    connect(m_desk, &SendDesk::stageWatchChanged, this, [this](bool on) {
        const QSignalBlocker quiet(ui->WPStateButton);
        ui->WPStateButton->setChecked(on);
        ui->WPStateButton->setText(on ? tr("Status verbunden") : tr("WP Status"));
    });
    connect(ui->WPcomboBox, &QComboBox::currentTextChanged, m_desk, [this](const QString &item) {
        m_desk->chooseStage(item.isEmpty() ? item : stageNumber(item));
    });
    connect(ui->ZeitartcomboBox, &QComboBox::currentTextChanged, m_desk, &SendDesk::chooseTimeType);
    connect(ui->msg_checkBox, &QCheckBox::toggled, m_desk, &SendDesk::setEarlyStartReports);
    // How many notices stand besides the one shown, beside its button.
    m_noticeCount = new QLabel(ui->noticeFrame);
    m_noticeCount->setObjectName(QStringLiteral("noticeCountLabel"));
    if (auto *row = qobject_cast<QBoxLayout *>(ui->noticeFrame->layout()))
        row->insertWidget(row->indexOf(ui->noticeAckButton), m_noticeCount);
    connect(m_notices, &NoticeBoard::changed, this, &MainWindow::showNotice);
    connect(ui->noticeAckButton, &QToolButton::clicked, m_notices, &NoticeBoard::acknowledge);
    auto *acknowledge = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(acknowledge, &QShortcut::activated, m_notices, &NoticeBoard::acknowledge);
    // Enter on a row of the sent times list does what a double-click does.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *bringBack = new QShortcut(QKeySequence(key), ui->SendlistWidget, nullptr, nullptr,
                                        Qt::WidgetShortcut);
        connect(bringBack, &QShortcut::activated, this, [this] {
            bringBackSentEntry(LedgerViews::idOf(ui->SendlistWidget->currentItem()));
        });
    }
    // The day's actions on keys of their own (the form gives them): each leaves the keyboard with
    // the start number field; the clock's key connects it and never cuts it off.
    connect(ui->actionZeit_eingeben, &QAction::triggered, this, &MainWindow::on_pushButton_clicked);
    connect(ui->actionUhr_verbinden, &QAction::triggered, this, [this] {
        if (m_clockLink->isOpen())
            focusStartNumber();
        else
            on_connectButton_clicked();
    });
    connect(ui->actionLetzte_zurueckholen, &QAction::triggered, this,
            [this] { bringBackSentEntry(LedgerViews::idOf(ui->SendlistWidget->item(0))); });
    showNotice(false);
    m_desk->chooseStage(stageNumber(ui->WPcomboBox->currentText()));
    m_desk->chooseTimeType(ui->ZeitartcomboBox->currentText());
    m_desk->setEarlyStartReports(ui->msg_checkBox->isChecked());

    // The day in this folder: its journal, the times it holds open, the event kept with them.
    m_station->start(QDir::currentPath());
    if (ui->UhrlistWidget->count() > 0)
        ui->UhrlistWidget->setCurrentRow(0);
    showEventSettings();
}

void MainWindow::setTimingServiceBase(const QString &base)
{
    m_desk->setTimingService(base);
}

void MainWindow::setTimings(const Timings &timings)
{
    m_station->setTimings(timings);
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::logStart()
{
    m_station->logStart();
}

bool MainWindow::finishJournal()
{
    return m_station->finishJournal();
}

void MainWindow::endNow(const QString &why)
{
    m_ending = true;
    qInfo().noquote() << why;
    m_station->finishJournal();
}

void MainWindow::showStartNote(const QString &text)
{
    showStatusLine(text);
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
    // What waits for the disk is written now if it can be.
    m_station->catchUpJournal();
    // The session ends or the program is asked to end: no question holds it up.
    if (m_ending) {
        m_station->finishJournal();
        event->accept();
        return;
    }
    // Never closed while the journal waits for the disk: a copy without a window would hold the
    // folder's lock and the waiting times where nobody sees them.
    const QString journal = m_station->journalNotWhole();
    if (!journal.isEmpty()) {
        event->ignore();
        showPlainMessage(
            this, QMessageBox::Warning, tr("Beenden"),
            tr("Zeitlotse kann noch nicht beendet werden. %1 Bitte Platz auf dem Datenträger "
               "schaffen (Dateien löschen): Zeitlotse schreibt sie dann sofort nach und lässt "
               "sich danach beenden.")
                .arg(journal));
        focusStartNumber();
        return;
    }
    const int open = m_station->unconfirmedTimes();
    // They stay in the journal; the next start brings them back.
    if (open > 0) {
        const QString question =
            (open == 1 ? tr("Es ist noch 1 Zeit nicht bestätigt.")
                       : tr("Es sind noch %1 Zeiten nicht bestätigt.").arg(open)) +
            tr(" Trotzdem beenden?");
        // The account shows which and why before the operator leaves them.
        const GuardedAnswer answer =
            askGuardedQuestion(this, tr("Beenden"), question, tr("WP abschließen …"));
        if (answer != GuardedAnswer::Yes) {
            event->ignore();
            if (answer == GuardedAnswer::Other)
                showStageAccount();
            else
                focusStartNumber();
            return;
        }
    }
    m_station->syncJournal();
    event->accept();
}

void MainWindow::focusStartNumber()
{
    ui->StartNrlineEdit->setFocus(Qt::OtherFocusReason);
    // A list takes the focus back with the rest of the click that called this: once more when
    // the click is done.
    QTimer::singleShot(0, ui->StartNrlineEdit,
                       [this] { ui->StartNrlineEdit->setFocus(Qt::OtherFocusReason); });
}

void MainWindow::showNotice(bool raised)
{
    const QVector<NoticeBoard::Notice> &all = m_notices->notices();
    const NoticeBoard::Notice &notice = m_notices->current();
    ui->noticeFrame->setVisible(!notice.isEmpty());
    // The newest on top, its lines side by side; how many more stand, and all of them as the tip.
    ui->noticeLabel->setText(
        QString(notice.text).replace(QLatin1Char('\n'), QStringLiteral(" · ")));
    m_noticeCount->setVisible(all.size() > 1);
    m_noticeCount->setText(tr("+%1 weitere").arg(all.size() - 1));
    QStringList texts;
    for (const NoticeBoard::Notice &each : all)
        texts << each.text;
    ui->noticeFrame->setToolTip(texts.isEmpty() ? QString()
                                                : plainToolTip(texts.join(QLatin1Char('\n'))));
    const bool alert = notice.kind == NoticeBoard::Kind::Alert;
    ui->noticeFrame->setStyleSheet(alert ? QStringLiteral("QFrame#noticeFrame { background-color: "
                                                          "#ffd0d0; } QLabel { color: #b00000; }")
                                         : QString());
    // The operator's eyes are on the strip or the car: a sound says to look.
    if (raised && alert)
        QApplication::beep();
}

void MainWindow::showStatusLine(const QString &text)
{
    ui->statuslistWidget->insertItem(0, text);
}

void MainWindow::on_actionHilfe_triggered()
{
    HelpDialog dialog;
    dialog.exec();
    focusStartNumber();
}

void MainWindow::on_actionUeber_Zeitlotse_triggered()
{
    ueberDialog dialog;
    dialog.exec();
    focusStartNumber();
}
