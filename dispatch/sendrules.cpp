#include "dispatch/sendrules.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTime>
#include <QVector>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Two ASCII digits from `at` on, as a number; -1 otherwise.
int twoDigits(const QString &text, int at)
{
    if (at + 1 >= text.size() || !isAsciiDigit(text.at(at)) || !isAsciiDigit(text.at(at + 1)))
        return -1;
    return (text.at(at).unicode() - '0') * 10 + (text.at(at + 1).unicode() - '0');
}

// The hour field before the first ":": two digits, one digit after a blank, or one digit at
// the start of the line; -1 otherwise.
int hourField(const QString &field)
{
    if (field.size() == 2 && field.at(0) == QLatin1Char(' ') && isAsciiDigit(field.at(1)))
        return field.at(1).unicode() - '0';
    if (field.size() == 1 && isAsciiDigit(field.at(0)))
        return field.at(0).unicode() - '0';
    return twoDigits(field, 0);
}

} // namespace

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

    // Only digits in range make a time: line noise must not turn into a plausible one.
    const int at = window.indexOf(QLatin1Char(':'));
    if (colon < 0 || at < 0 || window.size() < at + 8)
        return time;
    const int hours = hourField(window.left(at));
    const int minutes = twoDigits(window, at + 1);
    const int seconds = twoDigits(window, at + 4);
    time.complete = hours >= 0 && hours <= 23 && window.at(at + 3) == QLatin1Char(':') &&
                    minutes >= 0 && minutes <= 59 && seconds >= 0 && seconds <= 59 &&
                    window.at(at + 6) == QLatin1Char('.') && isAsciiDigit(window.at(at + 7));
    if (time.complete) {
        time.hours = hours;
        time.minutes = minutes;
        time.seconds = seconds;
    }
    return time;
}

int timesInClockLine(const QString &clockLine)
{
    // Digits on either side would make it part of something longer.
    static const QRegularExpression time(
        QStringLiteral("(?<![0-9])[0-9]{1,2}:[0-9]{2}:[0-9]{2}\\.[0-9]"));
    int count = 0;
    for (auto match = time.globalMatch(clockLine); match.hasNext(); match.next())
        ++count;
    return count;
}

std::optional<int> clockRunningNumber(const QString &clockLine)
{
    // A number, a channel ("M4", "C1", or digits alone: "1"), then the time; each a word of its
    // own.
    static const QRegularExpression numbered(
        QStringLiteral("(?:^|\\s)([0-9]{1,6})\\s+(?:[A-Za-z]{1,3}[0-9]{0,3}|[0-9]{1,3})\\s+"
                       "[0-9]{1,2}:[0-9]{2}:[0-9]{2}\\.[0-9]"));
    if (timesInClockLine(clockLine) != 1)
        return std::nullopt;
    const QRegularExpressionMatch match = numbered.match(clockLine);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QStringList clockRecordsInLine(const QString &clockLine)
{
    // The times as timesInClockLine counts them, each with all its fraction digits.
    static const QRegularExpression time(
        QStringLiteral("(?<![0-9])[0-9]{1,2}:[0-9]{2}:[0-9]{2}\\.[0-9]+"));
    // Two times have four colons at least: most lines are one record, and need no search.
    if (clockLine.count(QLatin1Char(':')) < 4)
        return {clockLine};
    QVector<int> ends;
    for (auto match = time.globalMatch(clockLine); match.hasNext();)
        ends << match.next().capturedEnd();
    if (ends.size() < 2)
        return {clockLine};
    QStringList records;
    int from = 0;
    for (int at = 0; at + 1 < ends.size(); ++at) {
        records << clockLine.mid(from, ends[at] - from);
        from = ends[at];
    }
    // What follows the last time belongs to the last record.
    records << clockLine.mid(from);
    return records;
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
    value.nettozeit =
        QString::number(3600LL * hours + 60LL * minutes + seconds) + QLatin1Char('.') + fraction;
    return value;
}

QString manualEntryLine(const QTime &time)
{
    return QStringLiteral("Zeiteingabe    ") + time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

std::optional<QTime> clockTimeOfDay(const QString &clockLine)
{
    const ClockTime time = readClockTime(clockLine);
    if (!time.complete)
        return std::nullopt;
    // A complete time has its point six characters after the first colon, and a digit after it.
    int milliseconds = 0;
    int at = clockLine.indexOf(QLatin1Char(':')) + 7;
    for (int scale = 100; scale > 0 && at < clockLine.size() && isAsciiDigit(clockLine.at(at));
         scale /= 10, ++at)
        milliseconds += scale * (clockLine.at(at).unicode() - '0');
    return QTime(time.hours, time.minutes, time.seconds, milliseconds);
}

QString stageNumber(const QString &stageItem)
{
    return stageItem.mid(3);
}
