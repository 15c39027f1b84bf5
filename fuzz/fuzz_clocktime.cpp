// Turning a clock line into the time value sent to the portal, for every time type.
#include "dispatch/sendrules.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const ClockTime time = readClockTime(line);
    static const QRegularExpression valueShape(QStringLiteral("^-?\\d+\\."));
    for (const char *type : {"START Rundkurs", "START A-B", "ZIEL", "FAHRZEIT"}) {
        const TimeValue value = timeValue(time, QString::fromLatin1(type));
        // Whatever the line, the value is a whole number of seconds, a point and a fraction.
        if (!valueShape.match(value.nettozeit).hasMatch())
            abort();
        if (qstrcmp(type, "START A-B") == 0 && !value.nettozeit.endsWith(QLatin1String(".0")))
            abort();
    }
    return 0;
}
