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
};

Konfiguration readKonfiguration(const QString &file);
// Keys of an existing file that are not written here stay in it.
void writeKonfiguration(const QString &file, const Konfiguration &konfiguration);
