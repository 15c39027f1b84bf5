#pragma once

#include "app/timings.h"
#include "clock/clockrecords.h"
#include "net/worker.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class JournalWriter;
class LedgerViews;
class TimeLedger;
class QCloseEvent;
class QListWidgetItem;
struct JournalEvent;
struct RecoveredJournal;

class ClockLink;
class QTimerEvent;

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

    // The tick and the request timeouts; the program keeps the defaults, tests shorten them.
    void setTimings(const Timings &timings);

protected:
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void on_connectButton_clicked();
    void openSerialPort();
    void closeSerialPort();
    void readData();
    void on_actionUeber_Zeitlotse_triggered();
    void on_actionCOMselect_triggered();
    void on_actionexit_triggered();
    void sendTime(QString Startnummer, QString nettozeit, QString WP, QString Zeitart);
    void put_success(QNetworkReply *reply);
    // Posts a portal time record; the reply, or none without an event address.
    QNetworkReply *sendData(QString Startnummer, QString nettozeit, QString WP, QString Zeitart,
                            QString Zeitstring);
    void sendMessage(QString Startnummer, QString WP, QString Zeitstring);
    void on_sendButton_clicked();
    void on_actionVeranstaltung_triggered();
    void checkurl();
    void checkaccess();
    void checkurl_success(QNetworkReply *reply);
    void checkurl_failed(QNetworkReply *reply);
    void post_success(QNetworkReply *reply);
    void post_failed(QNetworkReply *reply);
    void on_StartNrlineEdit_returnPressed();
    void loadSettings(QString file);
    void on_UhrlistWidget_itemDoubleClicked(QListWidgetItem *listWidgetItem);
    void on_SendlistWidget_itemDoubleClicked(QListWidgetItem *item);
    void on_actionKonfiguration_laden_triggered();
    void on_actionKonfiguration_speichern_triggered();
    void on_actionHilfe_triggered();
    void on_pushButton_clicked();
    void prepare_to_send(QString Startnummer, QString Zeitstring, QString WP, QString Zeitart);
    void on_failListWidget_itemDoubleClicked(QListWidgetItem *item);
    void updateWpState();
    void on_WPStateButton_toggled(bool checked);
    void on_actionSendepuffer_senden_triggered();
    void on_actionZeiten_exportieren_triggered();
    void on_actionZeilen_ohne_Zeit_entfernen_triggered();

private:
    // One send: a clock time of the ledger under a start number, or a failure entry again
    // with its own fields.
    struct OutgoingTime
    {
        QString startNumber;
        QString stage;
        QString timeType;
        int clockRow = -1;   // the ledger's clock time
        int failureRow = -1; // or the ledger's failure entry
    };
    enum class SendResult {
        Sent,
        Deleted, // start number "0"
        Refused, // the line holds no time that can be sent; the operator was told
        NotSent, // no event address; the time stays where it was
    };
    SendResult send(const OutgoingTime &time);
    void confirmStartNumber();
    bool askToSendHeld(int row, const QString &startNumber);
    void resendFailure(int row);
    std::optional<quint64> recordIdOf(QNetworkReply *reply) const;
    // The two kinds of answer that post_success receives.
    void takePortalAnswer(QNetworkReply *reply);
    void takeTimingServiceAnswer(QNetworkReply *reply);
    void showPortalStatusBox(int status, const QString &body);
    bool isStaleAddressCheck(QNetworkReply *reply) const;
    void updateResendAllAction();
    // The clock link as the window shows it: its state on the button and the label, its
    // lines in the clock time list.
    void connectClockLink();
    void showClockConnected(bool connected);
    void showClockLines(const QVector<ClockLine> &lines);
    void showClockLinkLost(const QString &reason);
    void showClockLinkBack();
    // Composes the event address, shows it and starts both checks.
    void useEventAddress();

    // The journal on disk (journal/mainwindow_journal.cpp).
    void openJournal();
    void restoreFromJournal(const RecoveredJournal &recovered);
    void showJournalFailure();
    void catchUpJournal();
    int unconfirmedTimes() const;

    int m_timerId = 0;
    Ui::MainWindow *ui;
    ClockLink *m_clockLink;
    bool m_portLossBoxOpen = false;
    QString m_eventAddress;
    QString m_apiKey;
    QString m_eventDirectory;
    QString m_portalBase;
    QString m_currentStage;
    QString m_currentTimeType;
    Worker m_worker;
    QString m_timingServiceBase;
    // The times and their fate; the lists are its views.
    TimeLedger *m_ledger;
    LedgerViews *m_views = nullptr;
    // The periodic requests still open: a tick sends no second one.
    QPointer<QNetworkReply> m_addressCheck;
    QPointer<QNetworkReply> m_stagePoll;
    std::unique_ptr<JournalWriter> m_journal;
    // The red status line of a journal that is not whole; it says so when it is again.
    QPersistentModelIndex m_journalProblemLine;
};
