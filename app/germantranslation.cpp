#include "app/germantranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QStringList loadGermanTranslation()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    const QStringList folders{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
    // Not qt_de: it only names qtbase_de beside catalogs of modules the program does not use,
    // and fails to load without all of them.
    const QStringList catalogs{QStringLiteral("qtbase_de.qm"),
                               QStringLiteral("qtserialport_de.qm")};
    QStringList missing;
    for (const QString &catalog : catalogs) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        bool loaded = false;
        for (const QString &folder : folders) {
            // The full name of a file that is there: QTranslator would otherwise try other names
            // ("qtbase.qm") in its place.
            const QString path = QDir(folder).filePath(catalog);
            if (QFileInfo(path).isFile() && translator->load(path)) {
                loaded = true;
                break;
            }
        }
        if (loaded) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            missing << catalog;
        }
    }
    return missing;
}
