#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// The time read from a clock line: the ten characters from two before its first ":".
struct ClockTime
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    QString fraction;
    // True only for hh:mm:ss.f in digits and in range (the hour may be one digit after a blank
    // or at the start of the line). Any other line holds no time that could be sent.
    bool complete = false;
};

ClockTime readClockTime(const QString &clockLine);

// How many times of day (h:mm:ss.f or hh:mm:ss.f, in digits) a clock line holds: 0 for noise,
// 2 or more for records the line has merged, neither of which can be sent.
int timesInClockLine(const QString &clockLine);

// The clock's running number of the time a clock line holds: the number just before the
// channel that precedes the time, 3 in "AN  700    3 M4 19:20:15.83400" and in
// "T+    1    3  1 11:11:11.11100" (a channel of digits). None for a line without one (clocks set
// to print none, typed times) or with more than one time.
std::optional<int> clockRunningNumber(const QString &clockLine);

// The records of a clock line, one for each time of day it holds, in order. A line into which
// the clock's records ran together (a record end lost on the line) is cut after each time and
// its fraction digits, so that each piece holds one time with what the clock printed before it,
// its running number included. A line with fewer than two times is the one record.
QStringList clockRecordsInLine(const QString &clockLine);

// "START Rundkurs" and "START A-B" give "START"; "ZIEL" and "FAHRZEIT" stay.
QString reducedTimeType(const QString &timeType);

// A clock time with the rule of its time type applied.
struct TimeValue
{
    QString nettozeit;       // seconds since midnight, ".", fraction
    bool earlyStart = false; // START A-B from second 50 on
};

// START A-B times go on a full minute: their own below second 50, the next one from 50 on.
TimeValue timeValue(const ClockTime &time, const QString &timeType);

// The line the manual time entry puts into the clock time list.
QString manualEntryLine(const QTime &time);

// The time of day a clock line holds, to the millisecond (the digits after the point, as many
// as the line has up to three); none for a line that holds no complete time. What the manual
// time entry opens with: a missed time is read from the strip next to the last one taken.
std::optional<QTime> clockTimeOfDay(const QString &clockLine);

// The stage number of a stage item: "WP 7" gives "7".
QString stageNumber(const QString &stageItem);
