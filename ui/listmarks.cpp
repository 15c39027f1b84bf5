#include "ui/listmarks.h"

#include "dispatch/portalrecords.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"

#include <QDate>
#include <QFont>
#include <QListWidgetItem>
#include <QStringList>
#include <QTextDocument>

namespace {

// Changes an item's role only where it differs: every change repaints and lays out the row.
void put(QListWidgetItem *item, int role, const QVariant &value)
{
    if (item->data(role) != value)
        item->setData(role, value);
}

// No brush leaves the role unset: a brush without a style would paint nothing at all.
QVariant brushValue(const QBrush &brush)
{
    return brush.style() == Qt::NoBrush ? QVariant() : QVariant(brush);
}

// The parts of a row, apart enough to be told at a glance.
QString joined(const QStringList &parts)
{
    return parts.join(QStringLiteral("   "));
}

// A reason on the first lines of a tip, the clock's record as it came on the last.
QString tipWithRecord(const QString &reason, const QString &clockLine)
{
    return plainToolTip(reason.isEmpty() ? clockLine : reason + QLatin1Char('\n') + clockLine);
}

} // namespace

// A tool tip that looks like HTML is rendered as HTML; the portal's message is shown as the
// text it is, its lines kept.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") +
           text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</qt>");
}

QString shownTimeOfDay(const QString &clockLine)
{
    if (timesInClockLine(clockLine) != 1 || !clockTimeOfDay(clockLine))
        return QString();
    // A complete time: its hour ends at the first colon, its point comes six characters later.
    const int colon = clockLine.indexOf(QLatin1Char(':'));
    int end = colon + 7;
    while (end < clockLine.size() && clockLine.at(end) >= QLatin1Char('0') &&
           clockLine.at(end) <= QLatin1Char('9'))
        ++end;
    const int start = qMax(0, colon - 2);
    return clockLine.mid(start, end - start).trimmed();
}

QStringList ListMarks::clockLineParts(const QString &clockLine)
{
    const QString time = shownTimeOfDay(clockLine);
    // Without a time there is nothing to arrange: the line shows as it came.
    if (time.isEmpty())
        return {clockLine};
    QStringList parts{time};
    const std::optional<QTime> timeOfDay = clockTimeOfDay(clockLine);
    if (const std::optional<int> number = clockRunningNumber(clockLine))
        parts << tr("Uhr-Nr. %1").arg(*number);
    else if (clockLine == manualEntryLine(*timeOfDay))
        parts << tr("Zeiteingabe");
    return parts;
}

ListLook ListMarks::clockTime(const TimeLedger &ledger, int row)
{
    const OpenClockTime &time = ledger.state().clockTimes().at(row);
    ListLook look;
    QStringList parts = clockLineParts(time.clockLine);
    if (time.earlierDay.isValid())
        parts << earlierDayText(time.earlierDay);
    // The portal still holds it: whoever sends it again must know under which number.
    if (!time.storedUnder.isEmpty())
        parts << tr("gespeichert unter Startnummer %1").arg(time.storedUnder);
    look.text = joined(parts);
    QString why;
    if (time.inFlight()) {
        look.italic = true;
        look.foreground = QBrush(Qt::darkGray);
    } else if (time.held) {
        why = time.heldStartNumber.isEmpty()
                  ? time.heldMessage
                  : tr("Startnummer %1: %2").arg(time.heldStartNumber, time.heldMessage);
        look.foreground = QBrush(Qt::red);
    } else if (time.checksumWrong) {
        look.foreground = QBrush(Qt::red);
        why = tr("Prüfsumme falsch");
    } else if (ledger.state().timesIn(row) > 1) {
        look.foreground = QBrush(Qt::red);
        why = tr("mehrere Zeiten in einer Zeile");
    } else if (ledger.state().timesIn(row) == 0) {
        look.foreground = QBrush(Qt::gray);
        why = tr("keine Zeit in dieser Zeile");
    }
    look.toolTip = tipWithRecord(why, time.clockLine);
    if (row == 0)
        look.background = QBrush(Qt::lightGray);
    return look;
}

ListLook ListMarks::sentEntry(const TimeLedger &ledger, int row)
{
    const SentEntry &entry = ledger.state().sentEntry(row);
    ListLook look;
    const QString clockLine = ledger.state().clockLineOf(entry.clockId);
    // What became of it, from the entry's own fields: never read back from its text.
    QString what;
    if (entry.deletion)
        what = tr("gelöscht");
    else if (!entry.timeType.isEmpty())
        what = entry.timeType + QStringLiteral("   ") + tr("Startnr. %1").arg(entry.startNumber);
    if (what.isEmpty() || clockLine.isEmpty()) {
        look.text = entry.text;
    } else {
        QStringList parts = clockLineParts(clockLine);
        parts.insert(1, what);
        look.text = joined(parts);
    }
    QString why;
    switch (entry.look) {
    case SentEntry::Plain:
        break;
    case SentEntry::Confirmed:
        look.background = QBrush(Qt::green);
        break;
    case SentEntry::NotStored:
        look.background = QBrush(Qt::red);
        why = entry.message;
        break;
    }
    look.toolTip = tipWithRecord(why, clockLine);
    return look;
}

ListLook ListMarks::failure(const TimeLedger &ledger, int row, const QDate &today)
{
    const FailureEntry &entry = ledger.state().failures().at(row);
    ListLook look;
    QStringList parts = clockLineParts(entry.clockLine);
    parts.insert(1, tr("WP %1").arg(entry.stage));
    parts.insert(2, entry.timeType);
    parts.insert(3, tr("Startnr. %1").arg(entry.startNumber));
    // Held like an earlier day's clock time: it goes to today's event only when asked.
    const QString foreign = foreignEntryText(entry, today, ledger.currentEvent());
    if (!foreign.isEmpty()) {
        parts << foreign;
        look.foreground = QBrush(Qt::red);
    }
    look.text = joined(parts);
    look.toolTip = tipWithRecord(entry.reason, entry.clockLine); // it may be what a portal answered
    return look;
}

void showLook(QListWidgetItem *item, const ListLook &look)
{
    if (!item)
        return;
    put(item, Qt::DisplayRole, look.text);
    put(item, Qt::ForegroundRole, brushValue(look.foreground));
    put(item, Qt::BackgroundRole, brushValue(look.background));
    put(item, Qt::ToolTipRole, look.toolTip.isEmpty() ? QVariant() : QVariant(look.toolTip));
    if (item->font().italic() != look.italic) {
        QFont font = item->font();
        font.setItalic(look.italic);
        item->setFont(font);
    }
}
