#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTime>
#include <QTimer>

#include <optional>

class Demonstration;

// Plays the timekeeper for a headless demonstration: the clock takes `times` times (first the
// starts, then the finishes of the same cars); for every clock time that comes in, the operator
// picks the time type, types the car's number and presses Enter; the questions the window asks
// are answered (the notices it shows need no answer); once the clock is done, every failure is
// sent again by double-click. The summary then accounts for every time the clock took.
class ScriptedOperator : public QObject
{
    Q_OBJECT
public:
    struct Summary
    {
        int taken = 0;
        int confirmed = 0;
        int failed = 0;
        int resent = 0;
        int messageBoxes = 0;
        int eventLoadedAgain = 0;
        int noiseDeleted = 0; // lines of noise the timekeeper deleted
        int storedTwice = 0;
        int waiting = 0;      // still in the clock list or the failure list
        int drivingTimes = 0; // finish rows in the driving time list
        int lost = 0;
    };

    ScriptedOperator(Demonstration &demo, int times, int clockIntervalMs = 300);

    void start();
    Summary summary() const;

Q_SIGNALS:
    void finished();

private:
    struct Planned
    {
        QTime time;
        QString line;
        QString timeType;
        QString startNumber;
    };

    void takeNextTime();
    void step();
    // The clock line of the topmost clock time not in flight, as the ledger keeps it.
    std::optional<QString> topmostFreeClockTime() const;
    void confirm(const QString &clockLine);
    bool closeMessageBox();
    bool setEventAgain();

    Demonstration &m_demo;
    QList<Planned> m_plan;
    QHash<QString, int> m_byLine;
    QTimer m_clockTimer;
    QTimer m_stepTimer;
    // Answers questions on its own: a question that a step opens runs its own event loop inside
    // that step, where the step timer does not fire again.
    QTimer m_boxTimer;
    QElapsedTimer m_running;
    int m_taken = 0;
    Summary m_counts; // what the timekeeper counted while working
};
