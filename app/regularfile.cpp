#include "app/regularfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

QString notARegularFile(const QString &path)
{
    const QFileInfo info(path);
    // Asked first: the other questions follow a link to its target.
    if (info.isSymLink())
        return QCoreApplication::translate("Dateien", "eine Verknüpfung, keine gewöhnliche Datei");
    if (!info.exists() || info.isFile())
        return QString();
    if (info.isDir())
        return QCoreApplication::translate("Dateien", "ein Verzeichnis, keine gewöhnliche Datei");
    return QCoreApplication::translate("Dateien",
                                       "keine gewöhnliche Datei (Gerät, FIFO oder Socket)");
}

bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

QString unusedDatedName(const QDir &directory, const QDateTime &now, const QString &ending)
{
    const QString base =
        QStringLiteral("zeitlotse-") + now.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
    QString path = directory.filePath(base + ending);
    for (int number = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path = directory.filePath(base + QStringLiteral("-%1").arg(number) + ending);
    return path;
}

QString fileWriteProblem(QFileDevice::FileError error, const QString &systemText)
{
    // Qt reports a full disk as a resource error; the system's text may be "Unknown error".
    if (error == QFileDevice::ResourceError ||
        systemText.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return QString::fromUtf8("Kein Platz auf dem Datenträger");
    if (error == QFileDevice::PermissionsError)
        return QStringLiteral("Keine Berechtigung zum Schreiben");
    if (systemText.isEmpty() || systemText == QLatin1String("Unknown error"))
        return QStringLiteral("Schreibfehler");
    return systemText;
}

bool saveWhole(const QString &path, const QByteArray &content, QString *problem)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *problem = fileWriteProblem(file.error(), file.errorString());
        return false;
    }
    // The rest is written again after a part, so that the system names what stopped it.
    qint64 written = 0;
    while (written < content.size()) {
        const qint64 part = file.write(content.constData() + written, content.size() - written);
        if (part <= 0)
            break;
        written += part;
    }
    if (written == content.size() && file.flush() && file.commit())
        return true;
    *problem = fileWriteProblem(file.error(), file.errorString());
    // Not committed: the temporary file goes, whatever stood there before stays.
    file.cancelWriting();
    return false;
}
