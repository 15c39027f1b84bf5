// A time record on a slow link: the portal answers every request only after 10 s, while the
// address check and the stage poll tick every second. Measures Enter to the record's arrival
// at the portal right after loading the event and again after a minute of this.
#include "eventwindow.h"
#include "measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

namespace {

double enterToArrival(EventWindow &ew, const QString &clockLine, const QString &number)
{
    const int before = ew.timeRecords().size();
    ew.addClockLine(clockLine);
    QElapsedTimer clock;
    clock.start();
    ew.confirm(number);
    if (!waitUntil([&] { return ew.timeRecords().size() > before; }, 60000))
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int slowSeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    EventWindow ew;
    // Measured at the program's own tick and timeouts, not the tests' shortened ones.
    ew.window.setTimings(Timings());
    ew.answerEverythingAfter(10000);
    ew.setEvent();
    ew.select(3, "ZIEL");
    ew.stageWatch->setChecked(true);
    const double fresh = enterToArrival(ew, "14:03:27.41", "17");
    QTest::qWait(slowSeconds * 1000);
    const double slow = enterToArrival(ew, "14:04:27.41", "18");

    const bool met = slow >= 0 && slow < 1000;
    Measure::row(QStringLiteral("Slow link: Enter to the time record at the portal, after the "
                                "portal has answered every request after 10 s for %1 s")
                     .arg(slowSeconds),
                 Measure::ms(slow),
                 QStringLiteral("the same right after loading the event ") + Measure::ms(fresh),
                 QString::number(fresh > 0 ? slow / fresh : 0, 'f', 2),
                 QStringLiteral("within 1 s of Enter"), met ? "met" : "not met");
    return met ? 0 : 1;
}
