/*
 * Turns stored or typed event settings into the values requests use, and decides whether the
 * addresses made from them are acceptable. Portal base and event directory are joined by plain
 * concatenation, so the finished address is examined as well as its parts. The refusal functions
 * return a message for the operator, or an empty text when nothing is refused, and stop at the
 * first objection. Timing service addresses are first brought to one form, so that comparing and
 * extending them works on equal spellings.
 */
#include "config/eventdata.h"

#include "app/outsidetext.h"
#include "net/addresspolicy.h"

#include <QCoreApplication>
#include <QUrl>

const char noTransmissionText[] =
    QT_TRANSLATE_NOOP("veranstaltungsdialog", "- keine Übertragung -");

namespace {

bool transmitsTo(const QString &portalBase)
{
    // Compared with the untranslated text: a translated label passed in here would count as a
    // portal.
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
    // The no-transmission text is dropped here, so `portalBase` is empty exactly when `transmit`
    // is false; storedPortalBase puts the text back, even where the stored base was empty.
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

QString eventDirectoryRefusal(const QString &eventDirectory)
{
    const auto refuse = [&](const QString &what) {
        // Both values go into one arg() call, so a "%2" typed in the directory name is not taken
        // for a placeholder.
        return QCoreApplication::translate("veranstaltungsdialog",
                                           "Der Veranstaltungsname \"%1\" %2: er ist ein Teil "
                                           "der Adresse. Es wird nichts gesendet.")
            .arg(excerpt(eventDirectory, 80), what);
    };
    // Only these two whole names are path steps; "..." or "a..b" passes. An empty name passes too.
    if (eventDirectory == QLatin1String(".") || eventDirectory == QLatin1String(".."))
        return refuse(QCoreApplication::translate("veranstaltungsdialog",
                                                  "darf nicht \".\" oder \"..\" sein"));
    for (const QChar ch : eventDirectory) {
        // After a base without a final slash, "@other" would turn the host into user information;
        // a "?" or "#" would push "/api.php" out of the path.
        if (QStringLiteral("@/\\?#:").contains(ch))
            return refuse(
                QCoreApplication::translate("veranstaltungsdialog", "darf kein \"%1\" enthalten")
                    .arg(ch));
        if (ch.isSpace())
            return refuse(QCoreApplication::translate("veranstaltungsdialog",
                                                      "darf keine Leerzeichen enthalten"));
        if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            return refuse(QCoreApplication::translate("veranstaltungsdialog",
                                                      "darf keine Steuerzeichen enthalten"));
    }
    return QString();
}

QString eventAddressRefusal(const QString &portalBase, const QString &eventDirectory)
{
    if (!transmitsTo(portalBase)) {
        // Without a portal the address made leads nowhere ("/api.php", or the no-transmission
        // text and the directory), unless the directory alone makes it one of another machine.
        const QString composed = eventAddress(portalBase, eventDirectory);
        const QUrl url(composed, QUrl::TolerantMode);
        // An empty base with "//other" gives "//other/api.php", which has a host though no scheme,
        // so both are tested.
        if (url.scheme().isEmpty() && url.host().isEmpty())
            return QString();
        const QString refusal = eventDirectoryRefusal(eventDirectory);
        return refusal.isEmpty() ? compositionRefusal(portalBase, composed) : refusal;
    }
    QString refusal = clearTextRefusal(portalBase);
    if (refusal.isEmpty())
        refusal = eventDirectoryRefusal(eventDirectory);
    if (refusal.isEmpty())
        refusal = compositionRefusal(portalBase, eventAddress(portalBase, eventDirectory));
    return refusal;
}

QString timingServiceRefusal(const QString &timingServiceBase)
{
    const QString base = timingServiceBaseOf(timingServiceBase);
    if (base.isEmpty())
        return QString();
    QString refusal = clearTextRefusal(base);
    // Every path the requests add must stay on the same server.
    for (const char *path : {"/api/store", "/api/check", "/api/state"})
        if (refusal.isEmpty())
            refusal = compositionRefusal(base, base + QLatin1String(path));
    return refusal;
}

QString addressRefusal(const QString &portalBase, const QString &eventDirectory,
                       const QString &timingServiceBase)
{
    const QString refusal = eventAddressRefusal(portalBase, eventDirectory);
    return refusal.isEmpty() ? timingServiceRefusal(timingServiceBase) : refusal;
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
