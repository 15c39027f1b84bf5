#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The contents of a ".konf" file, an INI file as QSettings writes it. A missing key reads as
// an empty text.
struct Configuration
{
    QString onlinePortal;
    QString eventDirectory;
    QString apiKey;
    QString stage;
    QString timeType;
    // "Zeitnahmedienst": scheme and host of the timing service; written only when set.
    QString timingService;
};

// A configuration file holds a few lines; anything larger is refused unread.
constexpr qint64 MaxConfigurationBytes = 64 * 1024;

// The values of INI text as QSettings writes it, by key; keys outside [General] as
// "Section/Key". Each value is the text that stands in the file, with QSettings' quoting and
// escapes resolved: a comma is part of the text, and "@Variant(...)", "@ByteArray(...)" and
// the like stay as written. Only the forms QSettings uses for plain text are read back:
// "@@..." for a text that begins with '@', "@String(...)" for one that holds a NUL.
// Text is UTF-8 where the whole input is valid UTF-8, Latin-1 otherwise.
QHash<QString, QString> readIniValues(const QByteArray &content);

// A file that is not loaded at all leaves every value empty and, where the operator should
// know why (larger than a configuration file), says so in `refusal`.
Configuration readConfiguration(const QString &file, QString *refusal = nullptr);
// Keys of an existing file that are not written here stay in it ("Zeitnahmedienst" always
// follows `timingService`), unless that file is one
// QSettings must not read (larger than a configuration file, or holding a serialized value):
// such a file is replaced.
void writeConfiguration(const QString &file, const Configuration &configuration);
