// Turning a clock line into the time value sent to the portal, for every time type.
#include "dispatch/sendrules.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

// Whole seconds (ASCII digits, perhaps a minus), then the point. Checked by hand: the fraction
// may end in half a surrogate pair cut off by the time window, which a regular expression
// refuses to look at.
bool hasValueShape(const QString &value)
{
    int at = value.startsWith(QLatin1Char('-')) ? 1 : 0;
    const int digits = at;
    while (at < value.size() && value.at(at) >= QLatin1Char('0') &&
           value.at(at) <= QLatin1Char('9'))
        ++at;
    return at > digits && at < value.size() && value.at(at) == QLatin1Char('.');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const ClockTime time = readClockTime(line);
    for (const char *type : {"START Rundkurs", "START A-B", "ZIEL", "FAHRZEIT"}) {
        const TimeValue value = timeValue(time, QString::fromLatin1(type));
        // Whatever the line, the value is a whole number of seconds, a point and a fraction.
        if (!hasValueShape(value.nettozeit))
            abort();
        if (qstrcmp(type, "START A-B") == 0 && !value.nettozeit.endsWith(QLatin1String(".0")))
            abort();
        // A time taken as complete is a time of the day, to the tenth.
        if (time.complete) {
            const QStringList parts = value.nettozeit.split(QLatin1Char('.'));
            bool whole = false;
            const int seconds = parts.value(0).toInt(&whole);
            if (!whole || seconds < 0 || seconds > 86399 || parts.size() != 2 ||
                parts[1].size() != 1 || parts[1].at(0) < QLatin1Char('0') ||
                parts[1].at(0) > QLatin1Char('9'))
                abort();
        }
    }
    return 0;
}
