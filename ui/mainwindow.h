#pragma once

#include "app/timings.h"
#include "clock/clockrecords.h"
#include "net/worker.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>
#include <optional>

class NoticeBoard;
class SendDesk;
class Station;
struct FailureEntry;
struct OpenClockTime;
class LedgerViews;
class TimeLedger;
class QCloseEvent;
class QLabel;
class QListWidgetItem;

class AccountWindow;
class ClockLink;

namespace Ui {
class MainWindow;
}

// The program's only window. Its slots are implemented in the folder of the subsystem they
// belong to: clock/, dispatch/, online/, config/; the shell's own parts live in ui/.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Points the timing service requests at a base address (scheme and host), as the event
    // data dialog and ".konf" files give it. Empty: the one built into the program; without
    // one, no timing service, and nothing is sent to one.
    void setTimingServiceBase(const QString &base);

    // The tick, the clock link's retry and the request timeouts; the program keeps the
    // defaults, tests shorten them.
    void setTimings(const Timings &timings);

    // Called once the window is closed: what the journal could not write yet is written now if
    // it can be and put onto the disk. False when some of it could not be written.
    bool finishJournal();
    // What the start said, again for the log file once it is written.
    void logStart();
    // The session ends or the program is asked to end (`why`, for the log): the journal is
    // finished now and the window closes without a question.
    void endNow(const QString &why);
    // A line for the status list from the start (where the program keeps its files).
    void showStartNote(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void on_connectButton_clicked();
    void openSerialPort();
    void closeSerialPort();
    void readData();
    void on_actionUeber_Zeitlotse_triggered();
    void on_actionCOMselect_triggered();
    void on_actionexit_triggered();
    void on_sendButton_clicked();
    void on_actionVeranstaltung_triggered();
    void on_StartNrlineEdit_returnPressed();
    void loadSettings(QString file);
    void on_UhrlistWidget_itemDoubleClicked(QListWidgetItem *listWidgetItem);
    void on_SendlistWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_actionKonfiguration_laden_triggered();
    void on_actionKonfiguration_speichern_triggered();
    void on_actionHilfe_triggered();
    void on_pushButton_clicked();
    void on_failListWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_WPStateButton_toggled(bool checked);
    void on_actionSendepuffer_senden_triggered();
    void on_actionZeiten_exportieren_triggered();
    void on_actionZeilen_ohne_Zeit_entfernen_triggered();
    void on_actionWP_abschliessen_triggered();

private:
    // The operator's Enter: the number goes with its record, and the field is free at once.
    void confirmStartNumber();
    bool askToSendHeld(const OpenClockTime &time, const QString &startNumber,
                       const QString &otherEvent);
    void bringBackSentEntry(quint64 sentId);
    bool askToSendForeign(const QVector<FailureEntry> &entries, const QStringList &why);
    // The keyboard goes back to the start number field after every dialog and action.
    void focusStartNumber();
    void updateResendAllAction();
    // What the send desk announces, as the window shows it.
    void showEventSettings();
    void showReachability();
    // A kept event of another day: the one question whether to send to it today, and how the
    // address label names its day.
    void askToUseKeptEvent();
    QString keptEventDayText() const;
    void showNotice(bool raised);
    void showStatusLine(const QString &text);
    // The clock link as the window shows it: its state on the button and the label, its
    // lines in the clock time list.
    void connectClockLink();
    void showClockLink();
    void showClockLines(const QVector<ClockLine> &lines);

    // The journal's red status line while it is not whole (journal/mainwindow_journal.cpp).
    void showJournalProblem(const QString &text);
    void showJournalWhole(const QString &text);
    // The end-of-stage account of today and the stage chosen, in its own window.
    void showStageAccount();
    void placeBeside(QWidget *window) const;

    Ui::MainWindow *ui;
    // The clock link, the ledger, the journal, the send desk and the notices.
    Station *m_station;
    ClockLink *m_clockLink;
    Worker &m_worker;
    // The times and their fate; the lists are its views.
    TimeLedger *m_ledger;
    NoticeBoard *m_notices;
    // The event, the requests and their answers.
    SendDesk *m_desk;
    LedgerViews *m_views = nullptr;
    AccountWindow *m_account = nullptr;
    QLabel *m_noticeCount = nullptr;
    // The red status line of a journal that is not whole; it says so when it is again.
    QPersistentModelIndex m_journalProblemLine;
    bool m_ending = false;
};
