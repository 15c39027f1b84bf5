/*
 * Decides whether an address may be used and, if not, gives the operator the reason in German; an
 * empty text means there is no objection. The check of a composed address first compares its
 * server with that of the base, then hands it to the check for a single address. Each refusal
 * quotes the address only after its user info has been taken out and its length cut.
 */
#include "net/addresspolicy.h"

#include "app/outsidetext.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("::1"))
        return true;
    const QStringList octets = host.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return false;
    // All four parts must be numbers from 0 to 255: a name such as 127.0.0.example also has four
    // parts and starts with 127, but can resolve to another machine.
    for (const QString &octet : octets) {
        bool number = false;
        const int value = octet.toInt(&number);
        if (!number || value < 0 || value > 255)
            return false;
    }
    return octets.first() == QLatin1String("127");
}

// An address as a refusal quotes it: without password, and cut, since a file may hold any text.
QString shownAddress(const QString &address)
{
    // The order matters: cutting first could drop the "@" by which the user info is recognised,
    // and the password would stay in the text.
    return excerpt(withoutCredentials(address), 200);
}

} // namespace

QString clearTextRefusal(const QString &address)
{
    if (address.trimmed().isEmpty())
        return QString();
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && scheme == QLatin1String("https") && !url.host().isEmpty())
        return QString();
    if (url.isValid() && scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return QString();
    // Say what is wrong: an address without a host is no address, whatever its scheme.
    if (!url.isValid() || url.host().isEmpty())
        return QCoreApplication::translate(
                   "Addresses", "\"%1\" ist keine Webadresse: es fehlt ein Server (wie in "
                                "\"https://online.beispiel.de/\"), oder sie enthält Zeichen, die "
                                "in einer Adresse nicht stehen dürfen. Sie wird nicht verwendet.")
            .arg(shownAddress(address));
    if (scheme != QLatin1String("http"))
        return QCoreApplication::translate("Addresses",
                                           "Die Adresse \"%1\" beginnt nicht mit \"https://\"; "
                                           "sie wird nicht verwendet.")
            .arg(shownAddress(address));
    return QCoreApplication::translate(
               "Addresses", "Die Adresse \"%1\" ist nicht verschlüsselt (kein https). Der API-Key "
                            "würde im Klartext übertragen; sie wird nicht verwendet.")
        .arg(shownAddress(address));
}

QString compositionRefusal(const QString &base, const QString &composed)
{
    const QUrl from(base.trimmed(), QUrl::StrictMode);
    const QUrl to(composed.trimmed(), QUrl::StrictMode);
    const bool sameServer = from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
                            from.host().compare(to.host(), Qt::CaseInsensitive) == 0 &&
                            from.port(-1) == to.port(-1);
    // Without a readable host there is no server to compare, so the call below names the reason.
    if (to.isValid() && !to.host().isEmpty() && !sameServer)
        return QCoreApplication::translate(
                   "Addresses", "Die Adresse \"%1\" führt zu einem anderen Server als \"%2\"; "
                                "sie wird nicht verwendet.")
            .arg(shownAddress(composed), shownAddress(base));
    return clearTextRefusal(composed);
}

QString withoutCredentials(const QString &address)
{
    QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.userInfo().isEmpty())
        return address;
    url.setUserInfo(QString());
    return url.toString();
}
