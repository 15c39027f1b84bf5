#include "config/keptevent.h"

#include "app/regularfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace {

using namespace ConfigurationKeys;
// The one key a ".konf" file does not hold.
const QString earlyStartKey = QStringLiteral("Fruehstartmeldung");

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

// The event in the INI form of a ".konf" file, as writeConfiguration writes one, with the
// early-start key added; written in a folder that only the owner can enter, since it holds the
// key. Empty with `why` set when it cannot be made.
QByteArray iniText(const QString &folder, const KeptEvent &event, QString *why)
{
    QTemporaryDir staging(folder + QStringLiteral("/.ereignis-XXXXXX"));
    if (!staging.isValid()) {
        *why = staging.errorString();
        return QByteArray();
    }
    const QString file = staging.filePath(QStringLiteral("ereignis.konf"));
    *why = writeConfiguration(file, event.configuration);
    if (!why->isEmpty())
        return QByteArray();
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(earlyStartKey,
                          event.earlyStartReports ? QStringLiteral("1") : QStringLiteral("0"));
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *why = QCoreApplication::translate("Veranstaltung",
                                               "eine Zwischendatei kann nicht geschrieben werden");
            return QByteArray();
        }
    }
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

} // namespace

QString keptEventPath(const QString &workingDirectory)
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
    return folder + QStringLiteral("/ereignis-") + QString::fromLatin1(hash) +
           QStringLiteral(".konf");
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
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return notKept(path, out.errorString());
    // Before the key is in it: the file it replaces may have been readable by others.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return notKept(path, QCoreApplication::translate(
                                 "Veranstaltung", "die Rechte der Datei können nicht auf den "
                                                  "Besitzer beschränkt werden"));
    }
    if (out.write(content) != content.size() || !out.commit())
        return notKept(path, out.errorString());
    return QString();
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
    // Asked before it is opened: a FIFO would hold the program until someone writes into it.
    const QString notRegular = notARegularFile(path);
    if (!notRegular.isEmpty())
        return refuse(
            QCoreApplication::translate("Veranstaltung", "die Datei ist %1").arg(notRegular));
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(in.errorString());
    const QByteArray content = in.read(MaxKeptEventBytes + 1);
    if (content.size() > MaxKeptEventBytes)
        return refuse(QCoreApplication::translate("Veranstaltung", "die Datei ist größer als %1 kB")
                          .arg(MaxKeptEventBytes / 1024));
    const QHash<QString, QString> values = readIniValues(content);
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
#ifndef Q_OS_WIN
    // It holds the key: a mode widened since it was written is narrowed to the owner again.
    // (Qt reports no such modes on Windows, where the user's AppData is the user's alone.)
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (in.permissions() & others)
        in.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    return event;
}
