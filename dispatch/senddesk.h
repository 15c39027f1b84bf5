#pragma once

#include "config/configuration.h"
#include "config/eventdata.h"
#include "dispatch/deskevent.h"
#include "dispatch/portalwatch.h"
#include "dispatch/sendplan.h"
#include "dispatch/stagewatch.h"
#include "dispatch/timeledger.h"
#include "net/requestbook.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class NoticeBoard;
class QNetworkReply;
class Worker;

// Everything between the operator's Enter and the portal's answer. Its parts: the event kept
// for the folder (DeskEvent), the portal watch (the address check), the stage watch, and the
// book of which reply answers which request; the desk itself sends the records and takes their
// answers, and raises the notices they call for. The window shows what it announces and hands
// it what the operator does; it reads nothing back from a widget.
class SendDesk : public QObject
{
    Q_OBJECT

public:
    using Reachability = PortalWatch::Reachability;
    enum class Outcome {
        Sent,     // handed over: the number went with its record
        Deleted,  // "0"
        Refused,  // a notice says why; nothing changed
        NotSent,  // no event address
        Declined, // the operator answered a question with no
        Gone,     // what the question was about has gone meanwhile; a notice says so
    };
    // Asks the operator before a held time goes out under `startNumber`, with the stage and
    // time type it keeps; `otherEvent` says why its event is not today's ("für …"), empty when
    // it is. True: send it.
    using HeldQuestion = std::function<bool(const OpenClockTime &time, const QString &startNumber,
                                            const QString &otherEvent)>;
    // Asks before a time the portal holds comes back; true: bring it back.
    using StoredQuestion = std::function<bool(const SentEntry &entry, const QString &clockLine)>;
    // Asks before every failure entry goes to a portal that did not answer the last check.
    using UnreachableQuestion = std::function<bool(int entries)>;
    // Asks before failure entries of an earlier day or another event go to today's event:
    // the entries and why each is foreign ("vom 15.12.2026", "für …"). True: send them.
    using ForeignQuestion =
        std::function<bool(const QVector<FailureEntry> &entries, const QStringList &why)>;

    SendDesk(TimeLedger &ledger, Worker &worker, NoticeBoard &notices, QObject *parent = nullptr);

    // ---- The event.
    const EventSettings &event() const { return m_event.settings(); }
    // Where the portal requests go; empty while no usable event is set.
    QString eventAddress() const { return m_event.eventAddress(); }
    // A kept event of another day, shown but not used until the operator confirms it (or sets
    // or loads an event): nothing is checked or sent meanwhile, as without an event.
    bool keptEventAwaitsConfirmation() const { return m_event.awaitsConfirmation(); }
    QString waitingEventAddress() const { return m_event.waitingAddress(); }
    // The day the event was last set or confirmed.
    QDate eventDay() const { return m_event.day(); }
    void confirmKeptEvent();
    // The event data dialog's answer. Without a portal only the timing service changes.
    void takeEventData(const EventData &entered);
    // A ".konf" file's values: what it leaves out stays. Why it was not taken, or empty.
    QString takeConfiguration(const Configuration &configuration);
    // The address the timing service requests go to: a chosen one, or empty for the one built
    // into the program. One that would carry the key in clear is never used.
    void setTimingService(const QString &chosen) { m_event.setTimingService(chosen); }
    void chooseStage(const QString &stage) { m_event.chooseStage(stage); }
    void chooseTimeType(const QString &timeType) { m_event.chooseTimeType(timeType); }
    void setEarlyStartReports(bool on) { m_event.setEarlyStartReports(on); }
    // What a ".konf" file stores of the event now.
    Configuration configuration() const { return m_event.configuration(); }
    // Keeps the event in `path` from now on, across a restart; takes what is kept there (and does
    // not write it back). Its checks wait for releaseChecks(), the next tick or the next event
    // the operator sets, whichever comes first: the first HTTPS request builds the network layer
    // and loads the TLS library, which the window's first frame at a start must not wait for.
    void keepEventAt(const QString &path);
    void releaseChecks();

    Reachability reachability() const { return m_portalWatch.reachability(); }
    // Why the portal is not reachable or refused the check; empty otherwise.
    QString reachabilityReason() const { return m_portalWatch.reason(); }

    bool stageWatchOn() const { return m_stageWatch.isOn(); }
    // False (and a notice why) when there is no timing service to watch.
    bool setStageWatch(bool on);

    // ---- What the operator does.
    // Enter (or "senden") with the number typed: the topmost time goes out under it, or "0"
    // deletes the topmost entry.
    Outcome confirm(const QString &startNumber, const HeldQuestion &askHeld);
    // The failure entry of the record `failureId` sent again with its own fields; one of an
    // earlier day or another event only after the question.
    Outcome resendFailure(quint64 failureId, const ForeignQuestion &askForeign = {});
    // "Sendepuffer senden": every failure entry again, oldest first; those of an earlier day or
    // another event only after one question for all of them. What comes while a question is
    // open waits for the next round: only what was asked about goes out.
    void resendAll(const UnreachableQuestion &askUnreachable,
                   const ForeignQuestion &askForeign = {});
    // The sent times entry `sentId` back on top of the clock time list; a stored one only after
    // the question. False if nothing came back.
    bool bringBack(quint64 sentId, const StoredQuestion &askStored);
    // The periodic work: the address check and the stage poll.
    void tick();

    // ---- The stage.
    const StageState &stageState() const { return m_stageWatch.state(); }
    // The events of the folder's journals read back at a start, oldest first: what this station
    // sent and what the timing service told on `day`, for the current event.
    void recallStages(const QVector<JournalEvent> &events, const QDate &day);

Q_SIGNALS:
    void eventChanged();
    void reachabilityChanged();
    void stageWatchChanged(bool on);
    // A line for the top of the status list.
    void statusLine(const QString &text);
    // A row for the top of the driving time list.
    void drivingTimeShown(const QString &row);
    // The stage state of `stage` changed (stageState()).
    void stageChanged(const QString &stage);

private:
    // What a reply answers.
    enum class Purpose {
        TimeRecord,
        EarlyStartReport,
        StartTime,
        FinishTime,
    };
    struct Request
    {
        Purpose purpose = Purpose::TimeRecord;
        quint64 recordId = 0; // a time record's
        QString startNumber;
        bool failed = false;
        QString stage; // a timing service record's
    };
    struct OutgoingTime
    {
        QString startNumber;
        QString stage;
        QString timeType;
        quint64 clockId = 0;   // the ledger's open clock time
        quint64 failureId = 0; // or the ledger's failure entry
    };

    Outcome send(const OutgoingTime &time);
    Outcome sendFailure(quint64 failureId);
    void noticeGone(const QString &what);
    QNetworkReply *track(QNetworkReply *reply, Request request);
    void sendTimingServiceRecord(const QString &startNumber, const QString &nettozeit,
                                 const QString &stage, const QString &reducedType);
    // After a record went out: the stage state learns it, and the checks at Enter, a correction
    // the timing service keeps and an early start's size are told. Nothing here changes what
    // was sent.
    void noteSent(const OutgoingTime &time, quint64 clockId, const QString &clockLine,
                  const SendPlan &plan);
    void tellStage(const QString &text);

    // The Worker's reports.
    void takeAnswer(QNetworkReply *reply);
    void takeFailure(QNetworkReply *reply);
    void takeFinishTimeAnswer(QNetworkReply *reply);
    void takePortalAnswer(QNetworkReply *reply, const Request &request);
    void takeReportAnswer(QNetworkReply *reply, const Request &request);

    TimeLedger &m_ledger;
    Worker &m_worker;
    NoticeBoard &m_notices;
    DeskEvent m_event;
    PortalWatch m_portalWatch;
    StageWatch m_stageWatch;
    RequestBook<Request> m_requests;
    // The stage warning of a record waiting for its answer: its confirmation, which ends the
    // notices before it, leaves this one standing.
};
