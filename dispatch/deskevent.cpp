#include "dispatch/deskevent.h"

#include "app/secrets.h"
#include "config/keptevent.h"
#include "net/addresspolicy.h"

#include <QDebug>

DeskEvent::DeskEvent(const QString &builtInTimingService, QObject *parent)
    : QObject(parent), m_builtInTimingService(builtInTimingService)
{
    setTimingService(QString());
}

void DeskEvent::takeEventData(const EventData &entered)
{
    const bool confirming = m_awaitsConfirmation;
    takeAsToday();
    setTimingService(entered.timingServiceBase);
    m_event.portalBase = storedPortalBase(entered);
    // Without a portal the event stays as it was: its address, its label, its checks; a kept
    // one that waited is taken as it is.
    if (confirming && !entered.transmit)
        useEventAddress(Checks::Now);
    if (entered.transmit) {
        m_event.eventDirectory = entered.eventDirectory;
        m_event.apiKey = entered.apiKey;
        registerSecret(m_event.apiKey);
        useEventAddress(Checks::Now);
    }
    store();
    Q_EMIT changed();
}

QString DeskEvent::takeConfiguration(const Configuration &configuration, Checks checks)
{
    return takeConfiguration(configuration, checks, true);
}

QString DeskEvent::takeConfiguration(const Configuration &configuration, Checks checks,
                                     bool asToday)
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
    if (asToday)
        takeAsToday();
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
    store();
    Q_EMIT changed();
    return QString();
}

void DeskEvent::setTimingService(const QString &chosen)
{
    const QString address = timingServiceInUse(chosen, m_builtInTimingService);
    // Whoever passes an address that would carry the key in clear has told the operator why;
    // it is never used.
    const QString inUse = timingServiceRefusal(address).isEmpty() ? address : QString();
    if (inUse == m_event.timingServiceBase)
        return;
    m_event.timingServiceBase = inUse;
    Q_EMIT timingServiceChanged();
}

void DeskEvent::chooseStage(const QString &stage)
{
    if (stage == m_event.stage)
        return;
    m_event.stage = stage;
    store();
}

void DeskEvent::chooseTimeType(const QString &timeType)
{
    if (timeType == m_event.timeType)
        return;
    m_event.timeType = timeType;
    store();
}

void DeskEvent::setEarlyStartReports(bool on)
{
    if (on == m_event.earlyStartReports)
        return;
    m_event.earlyStartReports = on;
    store();
}

Configuration DeskEvent::configuration() const
{
    return {m_event.portalBase,
            m_event.eventDirectory,
            m_event.apiKey,
            m_event.stage,
            m_event.timeType,
            timingServiceToStore(m_event.timingServiceBase, m_builtInTimingService)};
}

void DeskEvent::keepAt(const QString &path, const QDate &today)
{
    // What is read from the file is not written back into it.
    m_keptAt.clear();
    QString problem;
    const std::optional<KeptEvent> kept = readKeptEvent(path, &problem);
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
    if (kept) {
        // Decided before its address is taken: one that waits never reaches the portal watch.
        // Only an event that sends to a portal can send a time to the wrong rally.
        const bool toAPortal =
            eventDataOf(kept->configuration.onlinePortal, QString(), QString(), QString()).transmit;
        m_awaitsConfirmation = toAPortal && keptEventUse(kept->day, today) == KeptEventUse::Ask;
        const QDate before = m_day;
        m_day = kept->day;
        const QString refusal = takeConfiguration(kept->configuration, Checks::AtRelease, false);
        if (refusal.isEmpty()) {
            m_event.earlyStartReports = kept->earlyStartReports;
            Q_EMIT changed();
        } else {
            m_awaitsConfirmation = false;
            m_day = before;
            qWarning().noquote() << refusal;
        }
    }
    m_keptAt = path;
}

void DeskEvent::confirmKeptEvent()
{
    if (!m_awaitsConfirmation)
        return;
    takeAsToday();
    useEventAddress(Checks::Now);
    store();
    Q_EMIT changed();
}

void DeskEvent::takeAsToday()
{
    m_awaitsConfirmation = false;
    m_day = QDate::currentDate();
}

void DeskEvent::store()
{
    if (m_keptAt.isEmpty())
        return;
    // One that waits keeps its own day: a stage chosen meanwhile confirms nothing.
    const QString problem =
        ::keepEvent(m_keptAt, {configuration(), m_event.earlyStartReports, m_day});
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
}

void DeskEvent::useEventAddress(Checks checks)
{
    // Whoever set the event data has refused such an address and said why; it is never used.
    const QString refusal = eventAddressRefusal(m_event.portalBase, m_event.eventDirectory);
    QString address;
    if (!refusal.isEmpty())
        qWarning().noquote() << refusal;
    else
        address = ::eventAddress(m_event.portalBase, m_event.eventDirectory);
    m_waitingAddress = m_awaitsConfirmation ? address : QString();
    m_eventAddress = m_awaitsConfirmation ? QString() : address;
    Q_EMIT addressChanged(checks);
}
