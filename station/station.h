#pragma once

#include "app/timings.h"
#include "net/worker.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class ClockLink;
class JournalReserve;
class JournalWriter;
class NoticeBoard;
class SendDesk;
class TimeLedger;
class QTimerEvent;
struct ClockLine;
struct RecoveredJournal;

// One timekeeping station below the window: the clock link, the time ledger, the journal it
// writes, the send desk with its parts, and the notices. Clock lines go from the link to the
// ledger here, and the clock's and the journal's notices are raised here; the window shows what
// the parts announce and asks what only the operator can answer.
class Station : public QObject
{
    Q_OBJECT

public:
    explicit Station(QObject *parent = nullptr);
    ~Station() override;

    Worker &worker() { return m_worker; }
    ClockLink &clockLink() { return *m_clockLink; }
    TimeLedger &ledger() { return *m_ledger; }
    NoticeBoard &notices() { return *m_notices; }
    SendDesk &desk() { return *m_desk; }

    // The day begins in `folder`: its journal is opened and what it holds open comes back, the
    // event kept there with it, and the tick starts.
    void start(const QString &folder);
    // What the start said of the journal and the times it brought back, again, for the log file
    // once it is written: the start itself runs before it is.
    void logStart();
    // The operator's "disconnect": the port closes and is not opened again at the next start.
    void disconnectClock();
    // The clock's count goes on from the last record of today in the folder's journals, also
    // across restarts: a record printed while the program was down is a skipped number too.
    void continueRunningNumbers();
    // A time typed in from the clock's strip, on top of the clock time list; its id.
    quint64 enterTime(const QString &clockLine);
    // The tick, the clock link's retry and the request timeouts.
    void setTimings(const Timings &timings);

    // Times not yet stored: they stay in the journal, and the next start brings them back.
    int unconfirmedTimes() const;
    // Why the window does not close while the journal is not whole; empty when nothing waits.
    QString journalNotWhole() const;
    // Events that wait in memory for the disk.
    int waitingJournalEvents() const;
    // Writes what waits for the disk now, if it can.
    void catchUpJournal();
    void syncJournal();
    // At the end: what the journal could not write yet is written now if it can be, the
    // reserve's room included, and put onto the disk. False when some of it could not be
    // written.
    bool finishJournal();

Q_SIGNALS:
    // A line for the top of the status list.
    void statusLine(const QString &text);
    // The journal is not whole: one red line while it lasts, which journalWhole() replaces.
    void journalProblem(const QString &text);
    void journalWhole(const QString &text);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void takeClockLines(const QVector<ClockLine> &lines);
    // The clock port of the folder: the one kept there is chosen, and opened again when the last
    // run left it open; from then on the port chosen and whether it is open are kept.
    void startClockPort();
    void reopenClockPort();
    void keepClockPort(const QString &portName, bool open);
    void restore(const RecoveredJournal &recovered);
    void startMessage(const QString &text, bool warning = false);
    void showJournalFailure();
    void journalFailed();
    bool writeWaitingEvents();
    bool diskFull() const;
    void remakeReserve();

    QString m_folder;
    Worker m_worker;
    ClockLink *m_clockLink;
    TimeLedger *m_ledger;
    NoticeBoard *m_notices;
    SendDesk *m_desk;
    QString m_keptClockPortPath;
    QString m_keptPortName;
    bool m_keptPortOpen = false;
    std::unique_ptr<JournalWriter> m_journal;
    std::unique_ptr<JournalReserve> m_reserve;
    QElapsedTimer m_reserveGivenUp; // valid while the reserve waits to be made again
    bool m_journalProblem = false;
    QVector<QPair<QString, bool>> m_startMessages; // for the log file; true: a warning
    QBasicTimer m_tick;
};
