#include "net/addresspolicy.h"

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
    for (const QString &octet : octets) {
        bool number = false;
        const int value = octet.toInt(&number);
        if (!number || value < 0 || value > 255)
            return false;
    }
    return octets.first() == QLatin1String("127");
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
    return QCoreApplication::translate(
               "Addresses", "Die Adresse \"%1\" ist nicht verschlüsselt (kein https). Der API-Key "
                            "würde im Klartext übertragen; sie wird nicht verwendet.")
        .arg(withoutCredentials(address));
}

QString withoutCredentials(const QString &address)
{
    QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.userInfo().isEmpty())
        return address;
    url.setUserInfo(QString());
    return url.toString();
}
