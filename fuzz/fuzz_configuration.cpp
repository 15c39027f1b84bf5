// Loading a configuration file of any content: never a crash, never more text than the file
// holds, and a file above the size limit refused unread.
#include "config/configuration.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    qint64 chars = 0;
    const QHash<QString, QString> values = readIniValues(content);
    for (const QString &value : values)
        chars += value.size();
    if (chars > qint64(size))
        abort();

    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.konf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(content);
    file.close();
    // Smaller files may be refused too (no key of the program, UTF-16): never a larger one read.
    QString refusal;
    readConfiguration(path, &refusal);
    if (refusal.isEmpty() && qint64(size) > MaxConfigurationBytes)
        abort();
    return 0;
}
