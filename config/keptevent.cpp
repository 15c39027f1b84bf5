#include "config/keptevent.h"

#include "app/regularfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

using namespace ConfigurationKeys;
// The one key a ".konf" file does not hold.
const QString earlyStartKey = QStringLiteral("Fruehstartmeldung");
const QString dayKey = QStringLiteral("Tag");
const QString portNameKey = QStringLiteral("Schnittstelle");
const QString portOpenKey = QStringLiteral("Offen");

QString said(const char *text, const QString &path)
{
    return QCoreApplication::translate("Veranstaltung", text).arg(QDir::toNativeSeparators(path));
}

QString notKept(const QString &path, const QString &why)
{
    return said(QT_TRANSLATE_NOOP("Veranstaltung",
                                  "Die Veranstaltungsdaten können nicht in \"%1\" aufbewahrt "
                                  "werden: %2"),
                path)
        .arg(why);
}

QString notRead(const QString &path, const QString &why)
{
    return said(QT_TRANSLATE_NOOP("Veranstaltung",
                                  "Die aufbewahrten Veranstaltungsdaten in \"%1\" werden nicht "
                                  "gelesen: %2"),
                path)
        .arg(why);
}

QString tooLarge()
{
    return QCoreApplication::translate("Veranstaltung", "sie wären größer als %1 kB")
        .arg(MaxKeptEventBytes / 1024);
}

// INI text as QSettings writes it, made by `write` in a file of a folder that only the owner can
// enter (a kept event holds the key). Empty with `why` set when it cannot be made.
QByteArray stagedIni(const QString &folder, const std::function<QString(const QString &)> &write,
                     QString *why)
{
    QTemporaryDir staging(folder + QStringLiteral("/.ereignis-XXXXXX"));
    if (!staging.isValid()) {
        *why = staging.errorString();
        return QByteArray();
    }
    const QString file = staging.filePath(QStringLiteral("ereignis.konf"));
    *why = write(file);
    if (!why->isEmpty())
        return QByteArray();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return QByteArray();
    }
    const QByteArray content = in.read(MaxKeptEventBytes + 1);
    if (content.size() > MaxKeptEventBytes) {
        *why = tooLarge();
        return QByteArray();
    }
    return content;
}

// Sets `values` in the INI file `file`; why not, or empty.
QString setIniValues(const QString &file, const QList<QPair<QString, QString>> &values)
{
    QSettings settings(file, QSettings::IniFormat);
    for (const auto &value : values)
        settings.setValue(value.first, value.second);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QCoreApplication::translate("Veranstaltung",
                                           "eine Zwischendatei kann nicht geschrieben werden");
    return QString();
}

// The event in the INI form of a ".konf" file, as writeConfiguration writes one, with the
// early-start key and the day added.
QByteArray iniText(const QString &folder, const KeptEvent &event, QString *why)
{
    return stagedIni(
        folder,
        [&event](const QString &file) {
            const QString notWritten = writeConfiguration(file, event.configuration);
            if (!notWritten.isEmpty())
                return notWritten;
            QList<QPair<QString, QString>> values{{earlyStartKey, event.earlyStartReports
                                                                      ? QStringLiteral("1")
                                                                      : QStringLiteral("0")}};
            if (event.day.isValid())
                values.append({dayKey, event.day.toString(Qt::ISODate)});
            return setIniValues(file, values);
        },
        why);
}

// `content` in place of the file at `path`, made the owner's alone before anything is in it;
// `notWritten` turns the reason into the operator's sentence. Empty when it is there.
QString replaceKeptFile(const QString &path, const QByteArray &content,
                        const std::function<QString(const QString &)> &notWritten)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return notWritten(out.errorString());
    // Before the key is in it: the file it replaces may have been readable by others.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return notWritten(QCoreApplication::translate(
            "Veranstaltung", "die Rechte der Datei können nicht auf den Besitzer beschränkt "
                             "werden"));
    }
    if (out.write(content) != content.size() || !out.commit())
        return notWritten(out.errorString());
    return QString();
}

// The file kept for `workingDirectory` in the user's configuration folder: `prefix`, a hash of
// the folder's path, `suffix`.
QString keptFilePath(const QString &workingDirectory, const QString &prefix, const QString &suffix)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        return QString();
    const QFileInfo info(workingDirectory);
    // One folder reached through a link or as "a/../b" is still the same event.
    QString where = info.canonicalFilePath();
    if (where.isEmpty())
        where = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    // "C:\Zeit" and "c:\zeit" are one folder there.
    where = where.toLower();
#endif
    const QByteArray hash =
        QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QLatin1Char('/') + prefix + QString::fromLatin1(hash) + suffix;
}

// What a kept file at `path` holds, read no further than a kept event may be; the reason in
// `why` when it is not a regular file, cannot be read or is larger. Null when there is none.
QByteArray keptFileContent(const QString &path, QString *why)
{
    why->clear();
    // Asked before it is opened: a FIFO would hold the program until someone writes into it.
    const QString notRegular = notARegularFile(path);
    if (!notRegular.isEmpty()) {
        *why = QCoreApplication::translate("Veranstaltung", "die Datei ist %1").arg(notRegular);
        return QByteArray();
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QByteArray();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return QByteArray();
    }
    QByteArray content = in.read(MaxKeptEventBytes + 1);
    if (content.size() > MaxKeptEventBytes) {
        *why = QCoreApplication::translate("Veranstaltung", "die Datei ist größer als %1 kB")
                   .arg(MaxKeptEventBytes / 1024);
        return QByteArray();
    }
    // Read, even when empty: not the null of no file.
    if (content.isNull())
        content = QByteArray("");
    return content;
}

// The values of the kept file at `path`: none, with the reason in `why`, when it cannot be
// read; none, `why` empty, when there is no file.
std::optional<QHash<QString, QString>> keptFileValues(const QString &path, QString *why)
{
    const QByteArray content = keptFileContent(path, why);
    if (!why->isEmpty() || content.isNull())
        return std::nullopt;
    return readIniValues(content);
}

} // namespace

KeptEventUse keptEventUse(const QDate &keptDay, const QDate &today)
{
    return keptDay.isValid() && keptDay == today ? KeptEventUse::Use : KeptEventUse::Ask;
}

QString keptEventPath(const QString &workingDirectory)
{
    return keptFilePath(workingDirectory, QStringLiteral("ereignis-"), QStringLiteral(".konf"));
}

QString keepEvent(const QString &path, const KeptEvent &event)
{
    if (path.isEmpty())
        return QCoreApplication::translate("Veranstaltung",
                                           "Die Veranstaltungsdaten können nicht aufbewahrt "
                                           "werden: das System nennt keinen Ordner für die "
                                           "Einstellungen des Benutzers.");
    // QSaveFile would write through a link into its target.
    const QString notRegular = notARegularFile(path);
    if (!notRegular.isEmpty())
        return notKept(
            path, QCoreApplication::translate("Veranstaltung", "die Datei ist %1").arg(notRegular));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return notKept(path, QCoreApplication::translate("Veranstaltung",
                                                         "der Ordner kann nicht angelegt werden"));
    QString why;
    const QByteArray content = iniText(folder, event, &why);
    if (!why.isEmpty())
        return notKept(path, why);
    return replaceKeptFile(path, content,
                           [&path](const QString &reason) { return notKept(path, reason); });
}

std::optional<KeptEvent> readKeptEvent(const QString &path, QString *problem)
{
    const auto refuse = [&](const QString &why) -> std::optional<KeptEvent> {
        if (problem)
            *problem = notRead(path, why);
        return std::nullopt;
    };
    if (problem)
        problem->clear();
    QString why;
    const std::optional<QHash<QString, QString>> read = keptFileValues(path, &why);
    if (!why.isEmpty())
        return refuse(why);
    if (!read)
        return std::nullopt;
    const QHash<QString, QString> &values = *read;
    // Every key but the timing service is always written: a file without one is not ours or
    // is damaged, and an event with a part missing must not go out as if it were whole.
    const QStringList written = {
        onlinePortalKey, eventDirectoryKey, apiKeyKey, stageKey, timeTypeKey, earlyStartKey,
    };
    for (const QString &key : written)
        if (!values.contains(key))
            return refuse(
                QCoreApplication::translate("Veranstaltung", "der Eintrag \"%1\" fehlt").arg(key));
    const QString earlyStart = values.value(earlyStartKey);
    if (earlyStart != QLatin1String("0") && earlyStart != QLatin1String("1"))
        return refuse(
            QCoreApplication::translate("Veranstaltung", "der Eintrag \"%1\" ist weder 0 noch 1")
                .arg(earlyStartKey));
    KeptEvent event;
    event.configuration.onlinePortal = values.value(onlinePortalKey);
    event.configuration.eventDirectory = values.value(eventDirectoryKey);
    event.configuration.apiKey = values.value(apiKeyKey);
    event.configuration.stage = values.value(stageKey);
    event.configuration.timeType = values.value(timeTypeKey);
    event.configuration.timingService = values.value(timingServiceKey);
    event.earlyStartReports = earlyStart == QLatin1String("1");
    event.day = QDate::fromString(values.value(dayKey), Qt::ISODate);
#ifndef Q_OS_WIN
    // It holds the key: a mode widened since it was written is narrowed to the owner again.
    // (Qt reports no such modes on Windows, where the user's AppData is the user's alone.)
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QFile::permissions(path) & others)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    return event;
}

QString keptClockPortPath(const QString &workingDirectory)
{
    return keptFilePath(workingDirectory, QStringLiteral("uhr-"), QStringLiteral(".ini"));
}

QString keepClockPort(const QString &path, const KeptClockPort &port)
{
    const auto notWritten = [&path](const QString &why) {
        return said(QT_TRANSLATE_NOOP("Veranstaltung",
                                      "Die Schnittstelle der Uhr kann nicht in \"%1\" aufbewahrt "
                                      "werden: %2"),
                    path)
            .arg(why);
    };
    if (path.isEmpty())
        return notWritten(QCoreApplication::translate(
            "Veranstaltung", "das System nennt keinen Ordner für die Einstellungen des Benutzers"));
    const QString notRegular = notARegularFile(path);
    if (!notRegular.isEmpty())
        return notWritten(
            QCoreApplication::translate("Veranstaltung", "die Datei ist %1").arg(notRegular));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return notWritten(
            QCoreApplication::translate("Veranstaltung", "der Ordner kann nicht angelegt werden"));
    QString why;
    const QByteArray content = stagedIni(
        folder,
        [&port](const QString &file) {
            return setIniValues(
                file, {{portNameKey, port.portName},
                       {portOpenKey, port.open ? QStringLiteral("1") : QStringLiteral("0")}});
        },
        &why);
    if (!why.isEmpty())
        return notWritten(why);
    return replaceKeptFile(path, content, notWritten);
}

std::optional<KeptClockPort> readKeptClockPort(const QString &path, QString *problem)
{
    const auto refuse = [&](const QString &why) -> std::optional<KeptClockPort> {
        if (problem)
            *problem = said(QT_TRANSLATE_NOOP("Veranstaltung",
                                              "Die aufbewahrte Schnittstelle der Uhr in \"%1\" "
                                              "wird nicht gelesen: %2"),
                            path)
                           .arg(why);
        return std::nullopt;
    };
    if (problem)
        problem->clear();
    QString why;
    const std::optional<QHash<QString, QString>> read = keptFileValues(path, &why);
    if (!why.isEmpty())
        return refuse(why);
    if (!read)
        return std::nullopt;
    const QHash<QString, QString> &values = *read;
    const QString name = values.value(portNameKey);
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (name.trimmed().isEmpty() || name.size() > MaxPortNameLength || control)
        return refuse(QCoreApplication::translate("Veranstaltung",
                                                  "der Eintrag \"%1\" nennt keine Schnittstelle")
                          .arg(portNameKey));
    const QString open = values.value(portOpenKey);
    if (open != QLatin1String("0") && open != QLatin1String("1"))
        return refuse(
            QCoreApplication::translate("Veranstaltung", "der Eintrag \"%1\" ist weder 0 noch 1")
                .arg(portOpenKey));
    return KeptClockPort{name, open == QLatin1String("1")};
}
