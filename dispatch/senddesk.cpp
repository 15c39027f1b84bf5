#include "dispatch/senddesk.h"

#include "app/builtintimingservice.h"
#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "dispatch/sendplan.h"
#include "dispatch/sendrules.h"
#include "dispatch/stagestate.h"
#include "net/addresspolicy.h"
#include "net/failurereason.h"
#include "net/replyanswer.h"
#include "net/worker.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"

#include <QDebug>
#include <QNetworkReply>

SendDesk::SendDesk(TimeLedger &ledger, Worker &worker, NoticeBoard &notices, QObject *parent)
    : QObject(parent), m_ledger(ledger), m_worker(worker), m_notices(notices),
      m_event(QString::fromLatin1(builtInTimingService), this),
      m_portalWatch(worker, notices, this), m_stageWatch(worker, notices, this), m_requests(this)
{
    connect(&m_worker, &Worker::isFinished, this, &SendDesk::takeAnswer);
    connect(&m_worker, &Worker::postFailed, this, &SendDesk::takeFailure);
    connect(&m_worker, &Worker::timeRequestFinished, this, &SendDesk::takeFinishTimeAnswer);
    connect(&m_event, &DeskEvent::changed, this, &SendDesk::eventChanged);
    connect(&m_event, &DeskEvent::addressChanged, this, [this](DeskEvent::Checks checks) {
        const QString &address = m_event.eventAddress();
        const EventSettings &event = m_event.settings();
        m_ledger.setCurrentEvent(address.isEmpty() ? QString() : withoutCredentials(address));
        m_portalWatch.watch(address, event.apiKey, event.timingServiceBase, event.eventDirectory,
                            checks == DeskEvent::Checks::AtRelease);
    });
    connect(&m_event, &DeskEvent::timingServiceChanged, this, [this] {
        if (m_event.settings().timingServiceBase.isEmpty())
            m_stageWatch.stop();
    });
    connect(&m_portalWatch, &PortalWatch::reachabilityChanged, this,
            &SendDesk::reachabilityChanged);
    connect(&m_stageWatch, &StageWatch::changed, this, &SendDesk::stageWatchChanged);
    connect(&m_stageWatch, &StageWatch::drivingTimeShown, this, &SendDesk::drivingTimeShown);
    connect(&m_stageWatch, &StageWatch::stageChanged, this, &SendDesk::stageChanged);
    // What the timing service told goes into the journal, so that a restart knows the stage.
    connect(&m_stageWatch, &StageWatch::learned, &m_ledger, &TimeLedger::noteStage);
    // A notice about a time or a failure entry stands until that is settled.
    const LedgerNotifier &notifier = m_ledger.notifier();
    connect(&notifier, &LedgerNotifier::failureRemoved, this, [this](quint64 recordId) {
        m_notices.settle({NoticeCause::FailureEntry, recordId});
    });
    connect(&notifier, &LedgerNotifier::clockTimeRemoved, this, [this](quint64 clockId) {
        m_notices.settle({NoticeCause::Time, clockId});
    });
    connect(&notifier, &LedgerNotifier::clockTimeChanged, this, [this](quint64 clockId) {
        const OpenClockTime *time = m_ledger.state().clockTime(clockId);
        if (time && time->inFlight())
            m_notices.settle({NoticeCause::Time, clockId});
    });
}

// ---- The event.

void SendDesk::takeEventData(const EventData &entered)
{
    // What is checked, and in which order, is what the operator set.
    releaseChecks();
    m_event.takeEventData(entered);
}

QString SendDesk::takeConfiguration(const Configuration &configuration)
{
    releaseChecks();
    return m_event.takeConfiguration(configuration);
}

void SendDesk::keepEventAt(const QString &path)
{
    m_event.keepAt(path);
}

void SendDesk::releaseChecks()
{
    m_portalWatch.release();
}

void SendDesk::confirmKeptEvent()
{
    releaseChecks();
    m_event.confirmKeptEvent();
}

bool SendDesk::setStageWatch(bool on)
{
    // Its polls carry the event's key, which goes nowhere before the event is confirmed.
    if (on && m_event.awaitsConfirmation()) {
        m_notices.alert(tr("Die aufbewahrte Veranstaltung ist noch nicht bestätigt: WP Status "
                           "fragt erst nach ihr, wenn sie bestätigt oder neu geladen ist."));
        m_stageWatch.turn(false, true);
        return false;
    }
    return m_stageWatch.turn(on, !m_event.settings().timingServiceBase.isEmpty());
}

// ---- What the operator does.

SendDesk::Outcome SendDesk::confirm(const QString &startNumber, const HeldQuestion &askHeld)
{
    const bool deletion = startNumber == QLatin1String("0");
    const LedgerState &state = m_ledger.state();
    const quint64 clockId = deletion ? state.topmostEntry() : state.topmostTime();
    const QString stageItem =
        event().stage.isEmpty() ? QString() : QStringLiteral("WP ") + event().stage;
    const QString problems =
        confirmationProblems({!eventAddress().isEmpty(), startNumber, clockId != 0, stageItem,
                              event().timeType, state.hasStartNumberInFlight(startNumber)});
    if (!problems.isEmpty()) {
        m_notices.alert(shownOutsideText(problems.trimmed()), {NoticeCause::Enter, 0});
        return Outcome::Refused;
    }
    OutgoingTime outgoing{startNumber, event().stage, event().timeType, clockId, 0};
    // A held time is never skipped: the operator decides on it before the next car's time.
    const OpenClockTime held = *state.clockTime(clockId);
    if (!deletion && held.held) {
        // Held by the portal, it goes out again as it was sent: its stage and time type.
        if (!held.heldStage.isEmpty() && !held.heldTimeType.isEmpty()) {
            outgoing.stage = held.heldStage;
            outgoing.timeType = held.heldTimeType;
        }
        const QString otherEvent = foreignEventText(held.heldEvent, m_ledger.currentEvent());
        if (!askHeld || !askHeld(held, startNumber, otherEvent))
            return Outcome::Declined;
        // Answers that arrived while the question was open may have moved it, or taken it.
        const OpenClockTime *still = m_ledger.state().clockTime(clockId);
        if (!still || still->inFlight() || !still->held) {
            noticeGone(tr("Die zurückgehaltene Zeit %1").arg(shownOutsideText(held.clockLine)));
            return Outcome::Gone;
        }
    }
    const Outcome outcome = send(outgoing);
    // What was said of an Enter refused before is settled by one that goes.
    if (outcome == Outcome::Sent || outcome == Outcome::Deleted)
        m_notices.settle({NoticeCause::Enter, 0});
    return outcome;
}

void SendDesk::noticeGone(const QString &what)
{
    m_notices.alert(
        tr("%1 ist inzwischen nicht mehr da: nichts gesendet, nichts geändert").arg(what));
}

SendDesk::Outcome SendDesk::resendFailure(quint64 failureId, const ForeignQuestion &askForeign)
{
    const FailureEntry *found = m_ledger.state().failure(failureId);
    if (!found)
        return Outcome::Refused;
    const FailureEntry entry = *found;
    // Without an event nothing goes anywhere, and the entry says so by itself.
    const QString foreign = eventAddress().isEmpty() ? QString()
                                                     : foreignEntryText(entry, QDate::currentDate(),
                                                                        m_ledger.currentEvent());
    if (!foreign.isEmpty()) {
        if (!askForeign || !askForeign({entry}, {foreign}))
            return Outcome::Declined;
        if (!m_ledger.state().failure(failureId)) {
            noticeGone(tr("Der Eintrag Startnummer %1 im Sendepuffer")
                           .arg(shownOutsideText(entry.startNumber)));
            return Outcome::Gone;
        }
    }
    return sendFailure(failureId);
}

SendDesk::Outcome SendDesk::sendFailure(quint64 failureId)
{
    const FailureEntry entry = *m_ledger.state().failure(failureId);
    // The entry keeps its fields until the portal stores it: what cannot go out stays.
    const Outcome outcome = send({entry.startNumber, entry.stage, entry.timeType, 0, failureId});
    if (outcome == Outcome::NotSent)
        Q_EMIT statusLine(tr("Sendepuffer: Startnummer %1 nicht gesendet, keine Veranstaltung "
                             "gewählt")
                              .arg(shownOutsideText(entry.startNumber)));
    return outcome;
}

void SendDesk::resendAll(const UnreachableQuestion &askUnreachable,
                         const ForeignQuestion &askForeign)
{
    const QVector<FailureEntry> asked = m_ledger.state().failures();
    const int entries = asked.size();
    if (entries == 0)
        return;
    if (eventAddress().isEmpty()) {
        Q_EMIT statusLine(entries == 1
                              ? tr("Sendepuffer: 1 Eintrag nicht gesendet, keine Veranstaltung "
                                   "gewählt")
                              : tr("Sendepuffer: %1 Einträge nicht gesendet, keine Veranstaltung "
                                   "gewählt")
                                    .arg(entries));
        return;
    }
    if ((reachability() == Reachability::Unreachable || reachability() == Reachability::Refused) &&
        (!askUnreachable || !askUnreachable(entries)))
        return;
    // Oldest first: the list has its newest entry on top. Only the entries the question was
    // about: those that failed while it was open, or fail again while this runs, are new
    // entries and wait for the next round.
    QVector<quint64> records;
    QVector<FailureEntry> foreign;
    QStringList why;
    for (int row = asked.size() - 1; row >= 0; --row) {
        const FailureEntry &entry = asked.at(row);
        if (!m_ledger.state().failure(entry.recordId))
            continue; // gone while the question was open
        const QString text = foreignEntryText(entry, QDate::currentDate(), m_ledger.currentEvent());
        if (text.isEmpty()) {
            records << entry.recordId;
        } else {
            foreign << entry;
            why << text;
        }
    }
    // Asked once for all of them; without a yes they stay where they are.
    if (!foreign.isEmpty() && askForeign && askForeign(foreign, why))
        for (const FailureEntry &entry : qAsConst(foreign))
            records << entry.recordId;
    for (const quint64 recordId : qAsConst(records))
        if (m_ledger.state().failure(recordId))
            sendFailure(recordId);
}

bool SendDesk::bringBack(quint64 sentId, const StoredQuestion &askStored)
{
    const SentEntry *found = m_ledger.state().sentEntryWithId(sentId);
    // An entry whose record waits for its answer stays: its time is in the clock time list.
    if (!found || found->recordId != 0)
        return false;
    const SentEntry entry = *found;
    const QString clockLine = m_ledger.state().clockLineOf(entry.clockId);
    const bool stored = entry.look == SentEntry::Confirmed;
    if (stored) {
        if (!askStored || !askStored(entry, clockLine))
            return false;
        // Answers that came while the question was open may have taken the entry.
        const SentEntry *still = m_ledger.state().sentEntryWithId(sentId);
        if (!still || still->recordId != 0) {
            noticeGone(tr("Die Zeit %1").arg(shownOutsideText(clockLine)));
            return false;
        }
    }
    if (!m_ledger.bringBack(sentId))
        return false;
    if (stored)
        Q_EMIT statusLine(
            tr("Zeit %1 zurückgeholt: das Portal hält sie noch unter Startnummer "
               "%2 (dort löschen lassen)")
                .arg(shownOutsideText(clockLine), shownOutsideText(entry.startNumber)));
    return true;
}

void SendDesk::tick()
{
    m_portalWatch.tick();
    const EventSettings &event = m_event.settings();
    m_stageWatch.poll(event.timingServiceBase, event.eventDirectory, event.apiKey, event.stage);
}

// ---- Sending.

SendDesk::Outcome SendDesk::send(const OutgoingTime &time)
{
    const bool resend = time.failureId != 0;
    const LedgerState &state = m_ledger.state();
    QString clockLine;
    quint64 clockId = 0;
    SendRequest request{time.startNumber, QString(), time.stage, time.timeType};
    if (resend) {
        const FailureEntry &entry = *state.failure(time.failureId);
        clockLine = entry.clockLine;
        clockId = entry.clockId;
        request.reportedBefore = entry.reported;
    } else {
        const int row = state.rowOf(time.clockId);
        if (row < 0)
            return Outcome::Gone; // its time has left the list: nothing goes out for it
        const OpenClockTime &open = state.clockTimes().at(row);
        clockLine = open.clockLine;
        clockId = open.clockId;
        // A record that failed its checksum may hold a wrong time: only "0" (delete) takes it.
        request.clockLineDamaged = open.checksumWrong;
        request.timesInLine = state.timesIn(row);
        request.reportedBefore = open.reported;
    }
    request.clockLine = clockLine;
    request.earlyStartReports = event().earlyStartReports;
    request.stageWatchOn = m_stageWatch.isOn();
    const SendPlan plan = planSend(request);

    switch (plan.action) {
    case SendPlan::Refuse:
        m_notices.alert(shownOutsideText(plan.refusal),
                        resend ? NoticeCause{} : NoticeCause{NoticeCause::Enter, 0});
        return Outcome::Refused;
    case SendPlan::Delete:
        if (resend)
            return Outcome::Refused;
        m_ledger.deleteTime(time.clockId);
        return Outcome::Deleted;
    case SendPlan::Send:
        break;
    }
    if (eventAddress().isEmpty())
        return Outcome::NotSent;

    const PortalRecord record{time.startNumber, time.stage, time.timeType, clockLine};
    if (plan.earlyStartReport) {
        m_ledger.noteReport(clockId, record, plan.nettozeit);
        track(m_worker.mypost(eventAddress(),
                              earlyStartReportBody(event().apiKey, time.stage, time.startNumber)),
              {Purpose::EarlyStartReport, 0, time.startNumber, false, QString()});
    }
    if (plan.timingServiceRecord)
        sendTimingServiceRecord(time.startNumber, plan.nettozeit, time.stage, plan.reducedTimeType);
    // Journaled before it leaves, so a kill in between leaves the time open, not lost; handed
    // over before the lists show it, so that the request leaves at once.
    quint64 recordId = 0;
    const auto handOver = [&](quint64 id) {
        recordId = id;
        track(m_worker.post(eventAddress(),
                            portalTimeRecordBody(event().apiKey, time.stage, plan.reducedTimeType,
                                                 plan.nettozeit, time.startNumber)),
              {Purpose::TimeRecord, id, time.startNumber, false, QString()});
    };
    if (resend)
        m_ledger.resendFailure(time.failureId, plan.nettozeit, handOver, plan.earlyStartReport);
    else
        m_ledger.sendTime(time.clockId, record, plan.nettozeit, handOver, plan.earlyStartReport);
    // The stage's checks and the early start's size are told once the request has left and the
    // field is free for the next car: they never hold up either.
    QMetaObject::invokeMethod(
        this, [this, time, clockId, clockLine, plan] { noteSent(time, clockId, clockLine, plan); },
        Qt::QueuedConnection);
    return Outcome::Sent;
}

QNetworkReply *SendDesk::track(QNetworkReply *reply, Request request)
{
    if (!m_requests.enter(reply, request))
        return nullptr;
    if (request.purpose == Purpose::EarlyStartReport) {
        // A report that never arrived is no report: the operator tells the control room.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // An answer, even an error page, is judged as an answer.
            if (isAnswer(reply->error(), reply->bytesAvailable() > 0))
                return;
            const Request sent = *m_requests.find(reply);
            const QString reason = failureReason(reply, FailurePeer::Portal);
            qWarning().noquote() << QStringLiteral(
                                        "Frühstartmeldung Startnummer %1 nicht gesendet: %2")
                                        .arg(sent.startNumber, reason);
            m_notices.alert(tr("Frühstartmeldung für Startnummer %1 nicht gesendet (%2)")
                                .arg(shownOutsideText(sent.startNumber), reason));
        });
    }
    if (request.purpose == Purpose::StartTime || request.purpose == Purpose::FinishTime) {
        // The Worker reports no failure of a timing service record; the operator hears of it.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            if (reply->error() == QNetworkReply::NoError)
                return;
            const Request sent = *m_requests.find(reply);
            m_notices.alert(tr("Zeitnahmedienst: Startnummer %1 nicht gespeichert (%2)")
                                .arg(shownOutsideText(sent.startNumber),
                                     failureReason(reply, FailurePeer::TimingService)));
        });
    }
    return reply;
}

void SendDesk::sendTimingServiceRecord(const QString &startNumber, const QString &nettozeit,
                                       const QString &stage, const QString &reducedType)
{
    if (event().timingServiceBase.isEmpty())
        return;
    const QString store = event().timingServiceBase + QStringLiteral("/api/store");
    const QString &directory = event().eventDirectory;
    if (reducedType == QLatin1String("START")) {
        track(m_worker.mypost(
                  store, startTimeBody(directory, event().apiKey, stage, startNumber, nettozeit)),
              {Purpose::StartTime, 0, startNumber, false, stage});
    } else if (reducedType == QLatin1String("ZIEL")) {
        qInfo() << loggedOutsideText(
            QString::fromUtf8(finishTimeLogBody(directory, stage, startNumber, nettozeit)));
        track(m_worker.put(
                  store, finishTimeBody(directory, event().apiKey, stage, startNumber, nettozeit)),
              {Purpose::FinishTime, 0, startNumber, false, stage});
    }
}

// ---- The answers.

void SendDesk::takeAnswer(QNetworkReply *reply)
{
    const Request *found = m_requests.find(reply);
    if (!found)
        return;
    const Request request = *found;
    switch (request.purpose) {
    case Purpose::TimeRecord:
        takePortalAnswer(reply, request);
        break;
    case Purpose::EarlyStartReport:
        takeReportAnswer(reply, request);
        break;
    case Purpose::StartTime:
        if (httpStatus(reply) == 200)
            m_stageWatch.takeTimingReply(request.stage, reply->readAll());
        break;
    case Purpose::FinishTime:
        break;
    }
}

void SendDesk::takePortalAnswer(QNetworkReply *reply, const Request &request)
{
    const int status = httpStatus(reply);
    const PortalVerdict verdict = judgePortalReply(status, reply->readAll());
    // The portal's words are outside text: shown cut, and logged cut and masked.
    const QString message = shownOutsideText(verdict.message);
    const VerdictEffects effects = portalVerdictEffects(verdict.outcome);
    const auto &inFlight = m_ledger.state().recordsInFlight();
    const auto found = inFlight.find(request.recordId);
    if (found == inFlight.end()) {
        // Its failure came first (an HTTP error with a page): the record is in the failure list
        // already, and this is what the portal said.
        if (request.failed)
            m_notices.alert(tr("Startnummer %1 im Sendepuffer: %2")
                                .arg(shownOutsideText(request.startNumber), message),
                            {NoticeCause::FailureEntry, request.recordId});
        return;
    }
    const RecordInFlight record = found->second;
    // Journaled before anything shows the answer: a kill in between leaves it in flight.
    m_ledger.settle(request.recordId, effects.result, message);
    if (effects.logRefusal)
        qWarning().noquote() << QStringLiteral("Zeit nicht gespeichert: Startnummer %1, WP %2: %3")
                                    .arg(record.entry.startNumber, record.entry.stage,
                                         loggedOutsideText(message));
    if (effects.listMessage)
        Q_EMIT statusLine(message);
    const QString number = shownOutsideText(record.entry.startNumber);
    if (effects.result == RecordResult::Confirmed) {
        qInfo().noquote() << QStringLiteral("Zeit gespeichert: Startnummer %1, WP %2 %3, %4")
                                 .arg(record.entry.startNumber, record.entry.stage,
                                      record.entry.timeType,
                                      loggedOutsideText(record.entry.clockLine));
        m_notices.recordStored();
        return;
    }
    // The notice ends when what it is about is settled: the time sent again, or the failure
    // entry sent again, never by another car's answer.
    const bool toFailures = effects.result == RecordResult::Failed ||
                            (record.resent && effects.result != RecordResult::NotStored);
    const NoticeCause cause = toFailures ? NoticeCause{NoticeCause::FailureEntry, request.recordId}
                                         : NoticeCause{NoticeCause::Time, record.clockId};
    if (!effects.logRefusal)
        qWarning().noquote() << QStringLiteral("Zeit nicht gespeichert: Startnummer %1, WP %2: %3")
                                    .arg(record.entry.startNumber, record.entry.stage,
                                         loggedOutsideText(message));
    if (record.resent) {
        // A resent record keeps its fields until it is stored; the status list says why not.
        Q_EMIT statusLine(
            tr("Sendepuffer: Startnummer %1 nicht gespeichert: %2").arg(number, message));
    }
    if (effects.result == RecordResult::Failed)
        m_notices.alert(
            tr("Startnummer %1 nicht gespeichert, im Sendepuffer: %2").arg(number, message), cause);
    else
        m_notices.alert(tr("Startnummer %1 nicht gespeichert: %2").arg(number, message), cause);
}

void SendDesk::takeReportAnswer(QNetworkReply *reply, const Request &request)
{
    const int status = httpStatus(reply);
    const QByteArray body = reply->readAll();
    const PortalReply answer = readPortalReply(body);
    const QString number = shownOutsideText(request.startNumber);
    // The control room's record of an early start: what the portal said goes to the log.
    if (status == 200 && answer.status == 201) {
        qInfo().noquote() << QStringLiteral("Frühstartmeldung Startnummer %1 gespeichert: %2")
                                 .arg(number, loggedOutsideText(answer.msg));
        Q_EMIT statusLine(tr("Frühstartmeldung Startnummer %1 gespeichert: %2")
                              .arg(number, shownOutsideText(answer.msg)));
        return;
    }
    const QString why = answer.msg.isEmpty() ? QStringLiteral("Status: %1 ").arg(status) +
                                                   shownOutsideText(QString::fromUtf8(body))
                                             : shownOutsideText(answer.msg);
    qWarning().noquote() << QStringLiteral("Frühstartmeldung Startnummer %1 nicht gespeichert: %2")
                                .arg(number, loggedOutsideText(why));
    m_notices.alert(
        tr("Frühstartmeldung für Startnummer %1 nicht gespeichert: %2").arg(number, why));
    Q_EMIT statusLine(
        tr("Frühstartmeldung für Startnummer %1 nicht gespeichert: %2").arg(number, why));
}

void SendDesk::takeFailure(QNetworkReply *reply)
{
    Request *found = m_requests.find(reply);
    if (!found || found->purpose != Purpose::TimeRecord)
        return;
    found->failed = true;
    const Request request = *found;
    const auto &inFlight = m_ledger.state().recordsInFlight();
    const auto record = inFlight.find(request.recordId);
    if (record == inFlight.end())
        return;
    const FailureEntry entry = record->second.entry;
    // The reason in German is what the failure list, the journal and the account keep.
    const QString reason = failureReason(reply, FailurePeer::Portal);
    m_ledger.settle(request.recordId, RecordResult::Failed, reason);
    qWarning().noquote()
        << QStringLiteral("Zeit nicht gesendet, im Sendepuffer: Startnummer %1, WP %2, %3: %4")
               .arg(entry.startNumber, entry.stage, entry.timeType, reason);
    m_notices.alert(tr("Startnummer %1 nicht gesendet, im Sendepuffer: %2")
                        .arg(shownOutsideText(entry.startNumber), reason),
                    {NoticeCause::FailureEntry, request.recordId});
}

void SendDesk::takeFinishTimeAnswer(QNetworkReply *reply)
{
    const Request *request = m_requests.find(reply);
    if (!request || httpStatus(reply) != 200)
        return;
    m_stageWatch.takeFinishReply(request->stage, reply->readAll());
}

// ---- The stage.

void SendDesk::noteSent(const OutgoingTime &time, quint64 clockId, const QString &clockLine,
                        const SendPlan &plan)
{
    bool number = false;
    const double value = plan.nettozeit.toDouble(&number);
    if (!number)
        return;
    const OwnRecord record{
        clockId,       time.stage,
        time.timeType, time.startNumber,
        value,         plan.timingServiceRecord && !event().timingServiceBase.isEmpty()};
    // Checked against what was known before this record, at Enter only: a resend is the same
    // record again.
    const QStringList warnings =
        time.failureId == 0 ? enterWarnings(m_stageWatch.state(), record) : QStringList();
    const std::optional<OwnRecord> corrected = m_stageWatch.takeOwnRecord(record);

    const QString early = earlyStartText(clockLine, time.timeType, plan.nettozeit);
    if (!early.isEmpty()) {
        const QString text =
            tr("Startnummer %1: %2").arg(shownOutsideText(time.startNumber), early);
        qInfo().noquote() << text;
        Q_EMIT statusLine(text);
    }
    if (corrected && corrected->toTimingService &&
        reducedTimeType(corrected->timeType) == QLatin1String("ZIEL"))
        tellStage(tr("Zeitnahmedienst: Ziel von Startnummer %1 um %2 dort löschen lassen (jetzt "
                     "unter Startnummer %3 gesendet)")
                      .arg(shownOutsideText(corrected->startNumber),
                           timeOfDayText(corrected->value), shownOutsideText(time.startNumber)));
    for (const QString &warning : warnings)
        tellStage(shownOutsideText(warning));
}

void SendDesk::tellStage(const QString &text)
{
    qWarning().noquote() << text;
    Q_EMIT statusLine(text);
    // It stands until the operator has looked: the record's own answer does not end it.
    m_notices.alert(text);
}

void SendDesk::recallStages(const QVector<JournalEvent> &events, const QDate &day)
{
    for (const JournalEvent &journaled : events)
        m_stageWatch.recall(journaled, day, m_ledger.currentEvent());
    Q_EMIT stageChanged(event().stage);
}
