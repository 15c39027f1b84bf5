#include "dispatch/sendrules.h"

#include <QStringList>
#include <QTime>

ClockTime readClockTime(const QString &clockLine)
{
    // A line with a one-digit hour has its window start at the beginning and end earlier.
    const int colon = clockLine.indexOf(QLatin1Char(':'));
    const int start = colon - 2;
    const QString window =
        start >= 0 ? clockLine.mid(start, 10) : clockLine.left(qMax(0, 10 + start));

    const int point = window.indexOf(QLatin1Char('.'));
    const QString clockPart = point >= 0 ? window.left(point) : window;
    const QStringList fields = clockPart.split(QLatin1Char(':'));

    ClockTime time;
    time.fraction = point >= 0 ? window.section(QLatin1Char('.'), 1, 1) : QString();
    time.hours = fields.value(0).toInt();
    time.minutes = fields.value(1).toInt();
    time.seconds = fields.value(2).toInt();
    time.complete = colon >= 0 && point >= 0 && fields.size() >= 3 && !time.fraction.isEmpty() &&
                    time.fraction.at(0).isDigit();
    return time;
}

QString reducedTimeType(const QString &timeType)
{
    return timeType.split(QLatin1Char(' ')).first();
}

TimeValue timeValue(const ClockTime &time, const QString &timeType)
{
    int hours = time.hours;
    int minutes = time.minutes;
    int seconds = time.seconds;
    QString fraction = time.fraction;
    TimeValue value;
    if (timeType == QLatin1String("START A-B")) {
        if (seconds >= 50) {
            value.earlyStart = true;
            if (minutes == 59) {
                minutes = 0;
                hours = hours + 1 == 24 ? 0 : hours + 1;
            } else {
                minutes += 1;
            }
        }
        seconds = 0;
        fraction = QStringLiteral("0");
    }
    // 64 bits: a line without a colon can hold a seven-digit "hour".
    value.nettozeit = QString::number(3600LL * hours + 60LL * minutes + seconds) + QLatin1Char('.') + fraction;
    return value;
}

QString manualEntryLine(const QTime &time)
{
    return QStringLiteral("Zeiteingabe    ") + time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString stageNumber(const QString &stageItem)
{
    return stageItem.mid(3);
}
