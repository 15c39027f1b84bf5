#include "app/regularfile.h"

#include <QCoreApplication>
#include <QFileInfo>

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
