#include "config/konfiguration.h"

#include <QSettings>

namespace {

QString readText(const QSettings &settings, const char *key)
{
    return settings.value(QLatin1String(key), QString()).toString();
}

} // namespace

Konfiguration readKonfiguration(const QString &file)
{
    const QSettings settings(file, QSettings::IniFormat);
    Konfiguration konfiguration;
    konfiguration.onlinePortal = readText(settings, "OnlinePortal");
    konfiguration.verzeichnisName = readText(settings, "VerzeichnisName");
    konfiguration.apiKey = readText(settings, "ApiKey");
    konfiguration.wp = readText(settings, "WP");
    konfiguration.zeitart = readText(settings, "Zeitart");
    konfiguration.timingService = readText(settings, "Zeitnahmedienst");
    return konfiguration;
}

void writeKonfiguration(const QString &file, const Konfiguration &konfiguration)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("OnlinePortal"), konfiguration.onlinePortal);
    settings.setValue(QStringLiteral("VerzeichnisName"), konfiguration.verzeichnisName);
    settings.setValue(QStringLiteral("ApiKey"), konfiguration.apiKey);
    settings.setValue(QStringLiteral("WP"), konfiguration.wp);
    settings.setValue(QStringLiteral("Zeitart"), konfiguration.zeitart);
    // Written only when set, so files stay as older installations write them; a key left from
    // an earlier save would bring back an address the operator has since cleared.
    if (konfiguration.timingService.isEmpty())
        settings.remove(QStringLiteral("Zeitnahmedienst"));
    else
        settings.setValue(QStringLiteral("Zeitnahmedienst"), konfiguration.timingService);
    settings.sync();
}
