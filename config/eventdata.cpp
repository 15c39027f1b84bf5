#include "config/eventdata.h"

#include "net/addresspolicy.h"

#include <QCoreApplication>

const char noTransmissionText[] =
    QT_TRANSLATE_NOOP("veranstaltungsdialog", "- keine Übertragung -");

namespace {

bool transmitsTo(const QString &portalBase)
{
    return !portalBase.isEmpty() && portalBase != QString::fromUtf8(noTransmissionText);
}

} // namespace

bool operator==(const EventData &a, const EventData &b)
{
    return a.portalBase == b.portalBase && a.eventDirectory == b.eventDirectory &&
           a.apiKey == b.apiKey && a.timingServiceBase == b.timingServiceBase &&
           a.transmit == b.transmit;
}

EventData eventDataOf(const QString &portalBase, const QString &eventDirectory,
                      const QString &apiKey, const QString &timingServiceBase)
{
    const bool transmit = transmitsTo(portalBase);
    return {transmit ? portalBase : QString(), eventDirectory, apiKey, timingServiceBase, transmit};
}

QString storedPortalBase(const EventData &data)
{
    return data.transmit ? data.portalBase : QString::fromUtf8(noTransmissionText);
}

QString eventAddress(const QString &portalBase, const QString &eventDirectory)
{
    return portalBase + eventDirectory + QStringLiteral("/api.php");
}

QString timingServiceBaseOf(const QString &address)
{
    QString base = address.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString addressRefusal(const QString &portalBase, const QString &timingServiceBase)
{
    if (transmitsTo(portalBase)) {
        const QString refusal = clearTextRefusal(portalBase);
        if (!refusal.isEmpty())
            return refusal;
    }
    return clearTextRefusal(timingServiceBase);
}

QString timingServiceInUse(const QString &chosen, const QString &builtIn)
{
    const QString address = timingServiceBaseOf(chosen);
    return address.isEmpty() ? timingServiceBaseOf(builtIn) : address;
}

QString timingServiceToStore(const QString &inUse, const QString &builtIn)
{
    const QString address = timingServiceBaseOf(inUse);
    return address == timingServiceBaseOf(builtIn) ? QString() : address;
}
