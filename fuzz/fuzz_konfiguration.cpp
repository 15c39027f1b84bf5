// Loading a configuration file of any content.
#include "config/konfiguration.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both statics live across calls, so each input overwrites the same file in one temporary
    // directory.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.konf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    // Closing flushes the buffered bytes before the path is opened again for reading.
    file.close();
    readKonfiguration(path);
    return 0;
}
