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
    settings.sync();
}
