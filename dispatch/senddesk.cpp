#include "dispatch/senddesk.h"

#include "app/builtintimingservice.h"
#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "app/secrets.h"
#include "config/keptevent.h"
#include "dispatch/sendplan.h"
#include "dispatch/sendrules.h"
#include "net/addresspolicy.h"
#include "net/replyanswer.h"
#include "net/worker.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkReply>

namespace {

int httpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The error's name, not its text: Qt's texts can hold the whole address, password included.
QString networkErrorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

// Why a request failed, as the failure list and the notices say it.
QString failureReason(QNetworkReply *reply)
{
    // Only an error status is the reason; a cut answer may carry a 200 that says nothing.
    const int status = httpStatus(reply);
    return status >= 400 ? QStringLiteral("Status %1").arg(status)
                         : networkErrorName(reply->error());
}

QString builtInTimingServiceBase()
{
    return QString::fromLatin1(builtInTimingService);
}

} // namespace

SendDesk::SendDesk(TimeLedger &ledger, Worker &worker, NoticeBoard &notices, QObject *parent)
    : QObject(parent), m_ledger(ledger), m_worker(worker), m_notices(notices)
{
    connect(&m_worker, &Worker::isFinished, this, &SendDesk::takeAnswer);
    connect(&m_worker, &Worker::postFailed, this, &SendDesk::takeFailure);
    connect(&m_worker, &Worker::checkFinished, this, &SendDesk::takeCheckAnswer);
    connect(&m_worker, &Worker::checkFailed, this, &SendDesk::takeCheckFailure);
    connect(&m_worker, &Worker::timeRequestFinished, this, &SendDesk::takeFinishTimeAnswer);
    setTimingService(QString());
}

// ---- The event.

void SendDesk::takeEventData(const EventData &entered)
{
    // What is checked, and in which order, is what the operator set.
    releaseChecks();
    setTimingService(entered.timingServiceBase);
    m_event.portalBase = storedPortalBase(entered);
    // Without a portal the event stays as it was: its address, its label, its checks.
    if (entered.transmit) {
        m_event.eventDirectory = entered.eventDirectory;
        m_event.apiKey = entered.apiKey;
        registerSecret(m_event.apiKey);
        useEventAddress();
    }
    storeEvent();
    Q_EMIT eventChanged();
}

QString SendDesk::takeConfiguration(const Configuration &configuration)
{
    releaseChecks();
    return applyConfiguration(configuration, Checks::Now);
}

QString SendDesk::applyConfiguration(const Configuration &configuration, Checks checks)
{
    // Checked as they will be used: what the file leaves out stays as it was.
    const auto loaded = [](const QString &value, const QString &current) {
        return value.isEmpty() ? current : value;
    };
    const QString refusal =
        addressRefusal(loaded(configuration.onlinePortal, m_event.portalBase),
                       loaded(configuration.eventDirectory, m_event.eventDirectory),
                       loaded(configuration.timingService, m_event.timingServiceBase));
    if (!refusal.isEmpty())
        return refusal;
    if (!configuration.onlinePortal.isEmpty())
        m_event.portalBase = configuration.onlinePortal;
    if (!configuration.eventDirectory.isEmpty())
        m_event.eventDirectory = configuration.eventDirectory;
    if (!configuration.apiKey.isEmpty())
        m_event.apiKey = configuration.apiKey;
    registerSecret(m_event.apiKey);
    if (!configuration.timingService.isEmpty())
        setTimingService(configuration.timingService);
    useEventAddress(checks);
    if (!configuration.stage.isEmpty())
        m_event.stage = configuration.stage;
    if (!configuration.timeType.isEmpty())
        m_event.timeType = configuration.timeType;
    storeEvent();
    Q_EMIT eventChanged();
    return QString();
}

void SendDesk::setTimingService(const QString &chosen)
{
    const QString address = timingServiceInUse(chosen, builtInTimingServiceBase());
    // Whoever passes an address that would carry the key in clear has told the operator why;
    // it is never used.
    m_event.timingServiceBase = timingServiceRefusal(address).isEmpty() ? address : QString();
    if (m_event.timingServiceBase.isEmpty() && m_stageWatch) {
        m_stageWatch = false;
        Q_EMIT stageWatchChanged(false);
    }
}

void SendDesk::chooseStage(const QString &stage)
{
    if (stage == m_event.stage)
        return;
    m_event.stage = stage;
    storeEvent();
}

void SendDesk::chooseTimeType(const QString &timeType)
{
    if (timeType == m_event.timeType)
        return;
    m_event.timeType = timeType;
    storeEvent();
}

void SendDesk::setEarlyStartReports(bool on)
{
    if (on == m_event.earlyStartReports)
        return;
    m_event.earlyStartReports = on;
    storeEvent();
}

Configuration SendDesk::configuration() const
{
    return {m_event.portalBase,
            m_event.eventDirectory,
            m_event.apiKey,
            m_event.stage,
            m_event.timeType,
            timingServiceToStore(m_event.timingServiceBase, builtInTimingServiceBase())};
}

void SendDesk::keepEventAt(const QString &path)
{
    // What is read from the file is not written back into it.
    m_keptAt.clear();
    QString problem;
    const std::optional<KeptEvent> kept = readKeptEvent(path, &problem);
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
    if (kept) {
        const QString refusal = applyConfiguration(kept->configuration, Checks::AtRelease);
        if (refusal.isEmpty()) {
            m_event.earlyStartReports = kept->earlyStartReports;
            Q_EMIT eventChanged();
        } else {
            qWarning().noquote() << refusal;
        }
    }
    m_keptAt = path;
}

void SendDesk::releaseChecks()
{
    if (!m_checksDue)
        return;
    m_checksDue = false;
    startChecks();
}

void SendDesk::storeEvent()
{
    if (m_keptAt.isEmpty())
        return;
    const QString problem = ::keepEvent(m_keptAt, {configuration(), m_event.earlyStartReports});
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
}

void SendDesk::useEventAddress(Checks checks)
{
    // Whoever set the event data has refused such an address and said why; it is never used.
    const QString refusal = eventAddressRefusal(m_event.portalBase, m_event.eventDirectory);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << refusal;
        m_eventAddress.clear();
        m_ledger.setCurrentEvent(QString());
        setReachability(Reachability::NoEvent, QString());
        return;
    }
    m_eventAddress = ::eventAddress(m_event.portalBase, m_event.eventDirectory);
    m_ledger.setCurrentEvent(withoutCredentials(m_eventAddress));
    // A new address begins unchecked; an answer about the old one says nothing about it, and
    // a check still open for it does not hold back the first check of the new one.
    setReachability(Reachability::Unchecked, QString());
    m_addressCheck = nullptr;
    if (checks == Checks::AtRelease) {
        m_checksDue = true;
        return;
    }
    startChecks();
}

void SendDesk::startChecks()
{
    checkAddress();
    if (!m_event.timingServiceBase.isEmpty())
        track(m_worker.accesscheck(m_event.timingServiceBase + QStringLiteral("/api/check"),
                                   accessCheckBody(m_event.eventDirectory)),
              {Purpose::AccessCheck, 0, {}, {}, false});
}

void SendDesk::setReachability(Reachability reachability, const QString &reason)
{
    if (reachability == m_reachability && reason == m_reachabilityReason)
        return;
    m_reachability = reachability;
    m_reachabilityReason = reason;
    Q_EMIT reachabilityChanged();
}

bool SendDesk::setStageWatch(bool on)
{
    const bool refused = on && m_event.timingServiceBase.isEmpty();
    if (refused) {
        m_notices.alert(tr("Kein Zeitnahmedienst eingestellt: WP Status braucht seine Adresse. "
                           "Sie wird unter \"Veranstaltungsdaten\" eingetragen oder mit einer "
                           "Konfiguration (\"Zeitnahmedienst\") geladen."));
        on = false;
    }
    if (on != m_stageWatch) {
        m_stageWatch = on;
        qInfo(on ? "checked" : "not checked");
    }
    Q_EMIT stageWatchChanged(m_stageWatch);
    return !refused;
}

// ---- What the operator does.

SendDesk::Outcome SendDesk::confirm(const QString &startNumber, const HeldQuestion &askHeld)
{
    const bool deletion = startNumber == QLatin1String("0");
    const LedgerState &state = m_ledger.state();
    const quint64 clockId = deletion ? state.topmostEntry() : state.topmostTime();
    const QString stageItem =
        m_event.stage.isEmpty() ? QString() : QStringLiteral("WP ") + m_event.stage;
    const QString problems =
        confirmationProblems({!m_eventAddress.isEmpty(), startNumber, clockId != 0, stageItem,
                              m_event.timeType, state.hasStartNumberInFlight(startNumber)});
    if (!problems.isEmpty()) {
        m_notices.alert(shownOutsideText(problems.trimmed()));
        return Outcome::Refused;
    }
    OutgoingTime outgoing{startNumber, m_event.stage, m_event.timeType, clockId, 0};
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
    return send(outgoing);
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
    const QString foreign = m_eventAddress.isEmpty() ? QString()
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
    if (m_eventAddress.isEmpty()) {
        Q_EMIT statusLine(entries == 1
                              ? tr("Sendepuffer: 1 Eintrag nicht gesendet, keine Veranstaltung "
                                   "gewählt")
                              : tr("Sendepuffer: %1 Einträge nicht gesendet, keine Veranstaltung "
                                   "gewählt")
                                    .arg(entries));
        return;
    }
    if ((m_reachability == Reachability::Unreachable || m_reachability == Reachability::Refused) &&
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
    releaseChecks();
    // An address without a portal ("- keine Übertragung -") was checked once when it was set;
    // asking it every second would say nothing new.
    const bool portalAddress = m_eventAddress.startsWith(QLatin1String("http"));
    if (portalAddress && m_reachability != Reachability::NoEvent &&
        m_reachability != Reachability::Refused)
        checkAddress();
    if (m_stageWatch)
        pollStageState();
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
        const OpenClockTime &open = state.clockTimes().at(row);
        clockLine = open.clockLine;
        clockId = open.clockId;
        // A record that failed its checksum may hold a wrong time: only "0" (delete) takes it.
        request.clockLineDamaged = open.checksumWrong;
        request.timesInLine = state.timesIn(row);
        request.reportedBefore = open.reported;
    }
    request.clockLine = clockLine;
    request.earlyStartReports = m_event.earlyStartReports;
    request.stageWatchOn = m_stageWatch;
    const SendPlan plan = planSend(request);

    switch (plan.action) {
    case SendPlan::Refuse:
        m_notices.alert(shownOutsideText(plan.refusal));
        return Outcome::Refused;
    case SendPlan::Delete:
        if (resend)
            return Outcome::Refused;
        m_ledger.deleteTime(time.clockId);
        return Outcome::Deleted;
    case SendPlan::Send:
        break;
    }
    if (m_eventAddress.isEmpty())
        return Outcome::NotSent;

    const PortalRecord record{time.startNumber, time.stage, time.timeType, clockLine};
    if (plan.earlyStartReport) {
        m_ledger.noteReport(clockId, record, plan.nettozeit);
        track(m_worker.mypost(m_eventAddress,
                              earlyStartReportBody(m_event.apiKey, time.stage, time.startNumber)),
              {Purpose::EarlyStartReport, 0, time.startNumber, {}, false});
    }
    if (plan.timingServiceRecord)
        sendTimingServiceRecord(time.startNumber, plan.nettozeit, time.stage, plan.reducedTimeType);
    // Journaled before it leaves, so a kill in between leaves the time open, not lost; handed
    // over before the lists show it, so that the request leaves at once.
    const auto handOver = [&](quint64 id) {
        track(m_worker.post(m_eventAddress,
                            portalTimeRecordBody(m_event.apiKey, time.stage, plan.reducedTimeType,
                                                 plan.nettozeit, time.startNumber)),
              {Purpose::TimeRecord, id, time.startNumber, {}, false});
    };
    if (resend)
        m_ledger.resendFailure(time.failureId, plan.nettozeit, handOver, plan.earlyStartReport);
    else
        m_ledger.sendTime(time.clockId, record, plan.nettozeit, handOver, plan.earlyStartReport);
    return Outcome::Sent;
}

QNetworkReply *SendDesk::track(QNetworkReply *reply, Request request)
{
    if (!reply)
        return nullptr;
    m_requests.insert(reply, request);
    // The Worker releases every reply once it has been reported.
    connect(reply, &QObject::destroyed, this,
            [this, reply] { m_requests.remove(static_cast<QNetworkReply *>(reply)); });
    if (request.purpose == Purpose::EarlyStartReport) {
        // A report that never arrived is no report: the operator tells the control room.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // An answer, even an error page, is judged as an answer.
            if (isAnswer(reply->error(), reply->bytesAvailable() > 0))
                return;
            const Request sent = m_requests.value(reply);
            const QString reason = failureReason(reply);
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
            const Request sent = m_requests.value(reply);
            m_notices.alert(tr("Zeitnahmedienst: Startnummer %1 nicht gespeichert (%2)")
                                .arg(shownOutsideText(sent.startNumber), failureReason(reply)));
        });
    }
    return reply;
}

void SendDesk::sendTimingServiceRecord(const QString &startNumber, const QString &nettozeit,
                                       const QString &stage, const QString &reducedType)
{
    if (m_event.timingServiceBase.isEmpty())
        return;
    const QString store = m_event.timingServiceBase + QStringLiteral("/api/store");
    const QString &directory = m_event.eventDirectory;
    if (reducedType == QLatin1String("START")) {
        track(m_worker.mypost(
                  store, startTimeBody(directory, m_event.apiKey, stage, startNumber, nettozeit)),
              {Purpose::StartTime, 0, startNumber, {}, false});
    } else if (reducedType == QLatin1String("ZIEL")) {
        qInfo() << loggedOutsideText(
            QString::fromUtf8(finishTimeLogBody(directory, stage, startNumber, nettozeit)));
        track(m_worker.put(
                  store, finishTimeBody(directory, m_event.apiKey, stage, startNumber, nettozeit)),
              {Purpose::FinishTime, 0, startNumber, {}, false});
    }
}

void SendDesk::checkAddress()
{
    // One check at a time: on a slow link, checks that pile up would hold every connection
    // to the portal, and the times would wait behind them.
    if (m_addressCheck || m_eventAddress.isEmpty())
        return;
    m_addressCheck = track(m_worker.urlcheck(m_eventAddress, addressCheckBody(m_event.apiKey)),
                           {Purpose::AddressCheck, 0, {}, m_eventAddress, false});
}

void SendDesk::pollStageState()
{
    // One poll at a time, like the address check.
    if (m_event.timingServiceBase.isEmpty() || m_stagePoll)
        return;
    if (m_stageCursor)
        qInfo() << loggedOutsideText(*m_stageCursor);
    m_stagePoll = track(m_worker.poll(m_event.timingServiceBase + QStringLiteral("/api/state"),
                                      stageStatePollBody(m_event.eventDirectory, m_event.apiKey,
                                                         m_event.stage, m_stageCursor)),
                        {Purpose::StagePoll, 0, {}, {}, false});
}

// ---- The answers.

void SendDesk::takeAnswer(QNetworkReply *reply)
{
    const auto found = m_requests.constFind(reply);
    if (found == m_requests.constEnd())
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
    case Purpose::StagePoll:
        takeTimingServiceAnswer(reply);
        break;
    case Purpose::FinishTime:
    case Purpose::AddressCheck:
    case Purpose::AccessCheck:
        break;
    }
}

void SendDesk::takePortalAnswer(QNetworkReply *reply, const Request &request)
{
    const int status = httpStatus(reply);
    const PortalVerdict verdict = judgePortalReply(status, reply->readAll());
    // The portal's words are outside text: shown cut, and logged cut and masked.
    QString message = shownOutsideText(verdict.message);
    if (verdict.outcome == PortalVerdict::Rejected)
        message = QStringLiteral("Status: %1 ").arg(status) + message;
    const VerdictEffects effects = portalVerdictEffects(verdict.outcome);
    const auto &inFlight = m_ledger.state().recordsInFlight();
    const auto found = inFlight.find(request.recordId);
    if (found == inFlight.end()) {
        // Its failure came first (an HTTP error with a page): the record is in the failure list
        // already, and this is what the portal said.
        if (request.failed)
            m_notices.alert(tr("Startnummer %1 im Sendepuffer: %2")
                                .arg(shownOutsideText(request.startNumber), message));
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
        m_notices.recordStored();
        return;
    }
    if (record.resent) {
        // A resent record keeps its fields until it is stored; the status list says why not.
        Q_EMIT statusLine(tr("Sendepuffer: Startnummer %1 nicht gespeichert (Status %2): %3")
                              .arg(number)
                              .arg(status)
                              .arg(message));
    }
    if (effects.result == RecordResult::Failed)
        m_notices.alert(
            tr("Startnummer %1 nicht gespeichert, im Sendepuffer: %2").arg(number, message));
    else
        m_notices.alert(tr("Startnummer %1 nicht gespeichert: %2").arg(number, message));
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
        return;
    }
    const QString why = answer.msg.isEmpty() ? QStringLiteral("Status: %1 ").arg(status) +
                                                   shownOutsideText(QString::fromUtf8(body))
                                             : shownOutsideText(answer.msg);
    qWarning().noquote() << QStringLiteral("Frühstartmeldung Startnummer %1 nicht gespeichert: %2")
                                .arg(number, loggedOutsideText(why));
    m_notices.alert(
        tr("Frühstartmeldung für Startnummer %1 nicht gespeichert: %2").arg(number, why));
}

void SendDesk::takeFailure(QNetworkReply *reply)
{
    const auto found = m_requests.find(reply);
    if (found == m_requests.end() || found->purpose != Purpose::TimeRecord)
        return;
    found->failed = true;
    const Request request = *found;
    const auto &inFlight = m_ledger.state().recordsInFlight();
    const auto record = inFlight.find(request.recordId);
    if (record == inFlight.end())
        return;
    const FailureEntry entry = record->second.entry;
    const QString reason = failureReason(reply);
    m_ledger.settle(request.recordId, RecordResult::Failed, networkErrorName(reply->error()));
    qWarning().noquote()
        << QStringLiteral("Zeit nicht gesendet, im Sendepuffer: Startnummer %1, WP %2, %3: %4")
               .arg(entry.startNumber, entry.stage, entry.timeType,
                    networkErrorName(reply->error()));
    m_notices.alert(tr("Startnummer %1 nicht gesendet, im Sendepuffer: %2")
                        .arg(shownOutsideText(entry.startNumber), reason));
}

void SendDesk::takeTimingServiceAnswer(QNetworkReply *reply)
{
    if (httpStatus(reply) != 200)
        return;
    const QByteArray body = reply->readAll();
    const TimingReply answer = readTimingReply(body);
    if (answer.isEmpty())
        return;
    qInfo() << loggedOutsideText(QString::fromUtf8(body));
    qInfo() << loggedOutsideText(answer.updatedAt);
    const QString row = shownOutsideText(::drivingTimeRow(answer, false));
    qInfo() << loggedOutsideText(row);
    if (!answer.status.isEmpty()) {
        m_stageCursor = answer.updatedAt;
        Q_EMIT drivingTimeShown(row);
    }
}

void SendDesk::takeFinishTimeAnswer(QNetworkReply *reply)
{
    if (!m_stageWatch || httpStatus(reply) != 200)
        return;
    const TimingReply answer = readTimingReply(reply->readAll());
    if (answer.isEmpty())
        return;
    // A finish row carries no cursor: the next poll asks with an empty one.
    m_stageCursor = QString();
    Q_EMIT drivingTimeShown(shownOutsideText(::drivingTimeRow(answer, true)));
}

void SendDesk::takeCheckAnswer(QNetworkReply *reply)
{
    const auto found = m_requests.constFind(reply);
    if (found == m_requests.constEnd())
        return;
    const Request request = *found;
    const QByteArray body = reply->readAll();
    if (request.purpose == Purpose::AddressCheck)
        takeAddressCheckVerdict(request, httpStatus(reply), body, QString());
    else if (request.purpose == Purpose::AccessCheck)
        takeAccessCheckVerdict(httpStatus(reply), body, QString());
}

void SendDesk::takeCheckFailure(QNetworkReply *reply)
{
    const auto found = m_requests.find(reply);
    if (found == m_requests.end())
        return;
    found->failed = true;
    // An HTTP error with a page is judged with its page when the answer follows.
    if (httpStatus(reply) > 0 && reply->bytesAvailable() > 0)
        return;
    if (found->purpose == Purpose::AddressCheck)
        takeAddressCheckVerdict(*found, httpStatus(reply), QByteArray(),
                                networkErrorName(reply->error()));
    else if (found->purpose == Purpose::AccessCheck)
        takeAccessCheckVerdict(httpStatus(reply), QByteArray(), networkErrorName(reply->error()));
}

void SendDesk::takeAddressCheckVerdict(const Request &request, int status, const QByteArray &body,
                                       const QString &networkError)
{
    // An answer about an address that has been replaced since says nothing about the event.
    if (request.address != m_eventAddress)
        return;
    const AddressCheckVerdict verdict = judgeAddressCheck(status, body, networkError);
    const QString reason = shownOutsideText(verdict.reason);
    switch (verdict.outcome) {
    case AddressCheckVerdict::Passed:
        setReachability(Reachability::Reachable, QString());
        return;
    case AddressCheckVerdict::Unreachable:
        // Said once when it goes, not every second while it stays away.
        if (m_reachability != Reachability::Unreachable)
            m_notices.alert(tr("Portal nicht erreichbar: %1").arg(reason));
        setReachability(Reachability::Unreachable, reason);
        return;
    case AddressCheckVerdict::Refused:
        // Ends the checks until the event data are set again.
        m_notices.alert(tr("Fehler: %1 (Veranstaltungsdaten prüfen)").arg(reason));
        setReachability(Reachability::Refused, reason);
        return;
    }
}

void SendDesk::takeAccessCheckVerdict(int status, const QByteArray &body,
                                      const QString &networkError)
{
    const AddressCheckVerdict verdict = judgeAddressCheck(status, body, networkError);
    if (verdict.outcome == AddressCheckVerdict::Passed)
        return;
    m_notices.alert(tr("Zeitnahmedienst: %1").arg(shownOutsideText(verdict.reason)));
}
