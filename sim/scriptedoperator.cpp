#include "scriptedoperator.h"

#include "clock/clockrecords.h"
#include "demonstration.h"
#include "dispatch/portalrecords.h"
#include "dispatch/senddesk.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

// Gives up on a demonstration that cannot finish (a portal that never comes back).
constexpr int runLimitMs = 180000;

// A clock time is known by its time to the tenth: a record whose CR LF was split across two
// reads keeps a leading byte more and loses its last digit, but still stands for its time.
QString timeKey(const QString &line)
{
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d"));
    return time.match(line).captured(0);
}

} // namespace

ScriptedOperator::ScriptedOperator(Demonstration &demo, int times, int clockIntervalMs)
    : m_demo(demo)
{
    const int cars = qMax(1, times / 2);
    for (int k = 0; k < times; ++k) {
        Planned planned;
        const int car = k % cars;
        const bool start = k < cars;
        // Cars start a minute apart; the finishes follow, a little over a minute apart.
        const QTime first(10, 0, 0);
        planned.time =
            start ? first.addSecs(60 * car) : first.addSecs(60 * cars + 300).addMSecs(61370 * car);
        planned.timeType = start ? QStringLiteral("START Rundkurs") : QStringLiteral("ZIEL");
        planned.startNumber = QString::number(car + 1);
        planned.line = clockLineFromRecord(ClockSimulator::record(k + 1, planned.time), true);
        m_byLine.insert(timeKey(planned.line), m_plan.size());
        m_plan << planned;
    }
    m_clockTimer.setInterval(clockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &ScriptedOperator::takeNextTime);
    m_stepTimer.setInterval(120);
    connect(&m_stepTimer, &QTimer::timeout, this, &ScriptedOperator::step);
    m_boxTimer.setInterval(120);
    connect(&m_boxTimer, &QTimer::timeout, this, &ScriptedOperator::closeMessageBox);
    connect(
        m_demo.window.findChild<QListWidget *>(QStringLiteral("failListWidget"))->model(),
        &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { m_counts.failed += last - first + 1; });
}

void ScriptedOperator::start()
{
    m_running.start();
    m_clockTimer.start();
    m_stepTimer.start();
    m_boxTimer.start();
}

void ScriptedOperator::takeNextTime()
{
    if (m_taken >= m_plan.size()) {
        m_clockTimer.stop();
        return;
    }
    m_demo.clock.take(m_plan[m_taken++].time);
}

void ScriptedOperator::step()
{
    if (closeMessageBox() || setEventAgain())
        return;
    auto *clockList = m_demo.window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
    auto *failList = m_demo.window.findChild<QListWidget *>(QStringLiteral("failListWidget"));

    if (const std::optional<QString> clockLine = topmostFreeClockTime()) {
        confirm(*clockLine);
        return;
    }
    const bool clockDone = m_taken == m_plan.size() && m_demo.clock.recordsWaiting() == 0;
    const bool settled = clockDone && clockList->count() == 0;
    if (settled && failList->count() > 0 && m_demo.standIn.mode() == PortalStandIn::Mode::Normal) {
        // Once the clock is done and nothing is in flight: send the failures again.
        ++m_counts.resent;
        Q_EMIT failList->itemDoubleClicked(failList->item(0));
        return;
    }
    if ((settled && failList->count() == 0) || m_running.elapsed() > runLimitMs) {
        m_stepTimer.stop();
        m_clockTimer.stop();
        m_boxTimer.stop();
        Q_EMIT finished();
    }
}

std::optional<QString> ScriptedOperator::topmostFreeClockTime() const
{
    const auto *ledger = m_demo.window.findChild<const TimeLedger *>(QStringLiteral("timeLedger"));
    for (const OpenClockTime &time : ledger->state().clockTimes())
        if (!time.inFlight())
            return time.clockLine;
    return std::nullopt;
}

void ScriptedOperator::confirm(const QString &clockLine)
{
    auto *stages = m_demo.window.findChild<QComboBox *>(QStringLiteral("WPcomboBox"));
    auto *timeTypes = m_demo.window.findChild<QComboBox *>(QStringLiteral("ZeitartcomboBox"));
    auto *startNumber = m_demo.window.findChild<QLineEdit *>(QStringLiteral("StartNrlineEdit"));
    stages->setCurrentText(QStringLiteral("WP ") + Demonstration::stage);
    const auto planned = m_byLine.find(timeKey(clockLine));
    if (planned == m_byLine.end()) {
        // Noise on the line, no time of the clock: the timekeeper deletes it.
        ++m_counts.noiseDeleted;
        startNumber->setText(QStringLiteral("0"));
    } else {
        timeTypes->setCurrentText(m_plan[planned.value()].timeType);
        startNumber->setText(m_plan[planned.value()].startNumber);
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(startNumber, &press);
    QApplication::sendEvent(startNumber, &release);
}

// A portal that refuses the address check (the event or the key wrong) ends the periodic check
// until the event data are set again: the address turns red and a notice says so. Once the
// portal answers right again the timekeeper loads the event's file again. A portal that is only
// out of reach needs nothing: the checks go on and the address turns green by itself.
bool ScriptedOperator::setEventAgain()
{
    const auto *desk = m_demo.window.findChild<SendDesk *>(QStringLiteral("sendDesk"));
    if (desk->reachability() != SendDesk::Reachability::Refused ||
        m_demo.standIn.mode() != PortalStandIn::Mode::Normal)
        return false;
    ++m_counts.eventLoadedAgain;
    m_demo.loadEvent();
    return true;
}

// The window asks only real questions; what it reports goes to its notice area, which takes
// neither the keyboard nor an answer. In the timekeeper's path the one question is about a held
// time: the timekeeper typed that time's own number, so it goes.
bool ScriptedOperator::closeMessageBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return false;
    ++m_counts.messageBoxes;
    box->done(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    return true;
}

ScriptedOperator::Summary ScriptedOperator::summary() const
{
    Summary summary = m_counts;
    summary.taken = m_demo.clock.recordsSent();

    QHash<QString, int> stored; // "number|type|time" -> how often
    for (const PortalStandIn::StoredTime &time : m_demo.standIn.storedTimes())
        ++stored[time.startNumber + '|' + time.type + '|' + time.time];
    auto *clockList = m_demo.window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
    auto *failList = m_demo.window.findChild<QListWidget *>(QStringLiteral("failListWidget"));
    auto listed = [](QListWidget *list, const QString &line) {
        for (int row = 0; row < list->count(); ++row)
            if (timeKey(list->item(row)->text()) == timeKey(line))
                return true;
        return false;
    };

    for (int k = 0; k < qMin(summary.taken, m_plan.size()); ++k) {
        const Planned &record = m_plan[k];
        const QString type = reducedTimeType(record.timeType);
        const QString time = timeValue(readClockTime(record.line), record.timeType).nettozeit;
        const int count = stored.value(record.startNumber + '|' + type + '|' + time);
        if (count > 0) {
            ++summary.confirmed;
            summary.storedTwice += count > 1 ? 1 : 0;
        } else if (listed(clockList, record.line) || listed(failList, record.line)) {
            ++summary.waiting;
        } else {
            ++summary.lost;
        }
    }
    auto *drivingTimes = m_demo.window.findChild<QListWidget *>(QStringLiteral("returnListWidget"));
    for (int row = 0; row < drivingTimes->count(); ++row)
        summary.drivingTimes +=
            drivingTimes->item(row)->text().contains(QLatin1String(" Zeit: ")) ? 1 : 0;
    return summary;
}
