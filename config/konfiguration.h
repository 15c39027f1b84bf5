#pragma once

#include <QString>

// The contents of a ".konf" file, an INI file written by QSettings. A missing key reads as
// an empty text.
struct Konfiguration
{
    QString onlinePortal;
    QString verzeichnisName;
    QString apiKey;
    QString wp;
    QString zeitart;
    // "Zeitnahmedienst": scheme and host of the timing service; written only when set.
    QString timingService;
};

Konfiguration readKonfiguration(const QString &file);
// Keys of an existing file that are not written here stay in it; "Zeitnahmedienst" always
// follows `timingService`.
void writeKonfiguration(const QString &file, const Konfiguration &konfiguration);
