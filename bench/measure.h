#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QVector>

#include <algorithm>
#include <functional>

#include <sys/resource.h>

// Small helpers for the benchmarks (Linux: memory is read from /proc).
namespace Measure {

inline double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median time of `runs` runs of `work`, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &work)
{
    QVector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    return median(times);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The processor time the process has used so far, in all its threads.
inline double processorMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const timeval total{usage.ru_utime.tv_sec + usage.ru_stime.tv_sec,
                        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec};
    return double(total.tv_sec) * 1000 + double(total.tv_usec) / 1000;
}

// One row of the results table.
inline void row(const QString &figure, const QString &value, const QString &baseline,
                const QString &ratio, const QString &goal, const QString &met)
{
    printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(figure), qPrintable(value),
           qPrintable(baseline), qPrintable(ratio), qPrintable(goal), qPrintable(met));
    fflush(stdout);
}

inline QString ms(double value, int decimals = 3)
{
    return QString::number(value, 'f', decimals) + QStringLiteral(" ms");
}

} // namespace Measure
