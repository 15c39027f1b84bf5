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

// The keys of a configuration file, as QSettings writes them.
namespace ConfigurationKeys {
inline const QString onlinePortalKey = QStringLiteral("OnlinePortal");
inline const QString eventDirectoryKey = QStringLiteral("VerzeichnisName");
inline const QString apiKeyKey = QStringLiteral("ApiKey");
inline const QString stageKey = QStringLiteral("WP");
inline const QString timeTypeKey = QStringLiteral("Zeitart");
inline const QString timingServiceKey = QStringLiteral("Zeitnahmedienst");
} // namespace ConfigurationKeys

// A configuration file holds a few lines; anything larger is refused unread.
constexpr qint64 MaxConfigurationBytes = 64 * 1024;

// The values of INI text as QSettings writes it, by key; keys outside [General] as
// "Section/Key". Each value is the text that stands in the file, with QSettings' quoting and
// escapes resolved: a comma is part of the text, and "@Variant(...)", "@ByteArray(...)" and
// the like stay as written. Only the forms QSettings uses for plain text are read back:
// "@@..." for a text that begins with '@', "@String(...)" for one that holds a NUL.
// Text is UTF-8 where the whole input is valid UTF-8, Latin-1 otherwise. With
// Qt::CaseInsensitive every key is given in lower case, and of two spellings the later wins.
QHash<QString, QString> readIniValues(const QByteArray &content,
                                      Qt::CaseSensitivity keys = Qt::CaseSensitive);

// A file that is not loaded at all leaves every value empty and says why in `refusal`: not a
// regular file (never opened), unreadable, larger than a configuration file, UTF-16, or
// without a single key of this program. Keys are matched regardless of case, as QSettings on
// Windows reads them.
Configuration readConfiguration(const QString &file, QString *refusal = nullptr);
// Keys of an existing file that are not written here stay in it ("Zeitnahmedienst" always
// follows `timingService`), unless that file is one
// QSettings must not read (larger than a configuration file, or holding a serialized value):
// such a file is replaced. A key of this program in another spelling gives way to the one written.
// Returns why nothing was written (not a regular file, or it cannot be written), else empty.
QString writeConfiguration(const QString &file, const Configuration &configuration);
