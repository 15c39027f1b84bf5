#include "ui/listmarks.h"

#include "dispatch/portalrecords.h"
#include "dispatch/timeledger.h"

#include <QDate>
#include <QFont>
#include <QListWidgetItem>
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

} // namespace

// A tool tip that looks like HTML is rendered as HTML; the portal's message is shown as the
// text it is.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>")
               : text;
}

ListLook ListMarks::clockTime(const TimeLedger &ledger, int row)
{
    const OpenClockTime &time = ledger.state().clockTimes().at(row);
    ListLook look;
    look.text = time.clockLine;
    if (time.earlierDay.isValid())
        look.text += QStringLiteral("   ") + earlierDayText(time.earlierDay);
    // The portal still holds it: whoever sends it again must know under which number.
    if (!time.storedUnder.isEmpty())
        look.text +=
            QStringLiteral("   ") + tr("gespeichert unter Startnummer %1").arg(time.storedUnder);
    if (time.inFlight()) {
        look.italic = true;
        look.foreground = QBrush(Qt::darkGray);
    } else if (time.held) {
        const QString why =
            time.heldStartNumber.isEmpty()
                ? time.heldMessage
                : tr("Startnummer %1: %2").arg(time.heldStartNumber, time.heldMessage);
        look.foreground = QBrush(Qt::red);
        look.toolTip = plainToolTip(why);
    } else if (time.checksumWrong) {
        look.foreground = QBrush(Qt::red);
        look.toolTip = tr("Prüfsumme falsch");
    } else if (ledger.state().timesIn(row) > 1) {
        look.foreground = QBrush(Qt::red);
        look.toolTip = tr("mehrere Zeiten in einer Zeile");
    } else if (ledger.state().timesIn(row) == 0) {
        look.foreground = QBrush(Qt::gray);
        look.toolTip = tr("keine Zeit in dieser Zeile");
    }
    if (row == 0)
        look.background = QBrush(Qt::lightGray);
    return look;
}

ListLook ListMarks::sentEntry(const TimeLedger &ledger, int row)
{
    const SentEntry &entry = ledger.state().sentEntry(row);
    ListLook look;
    look.text = entry.text;
    switch (entry.look) {
    case SentEntry::Plain:
        break;
    case SentEntry::Confirmed:
        look.background = QBrush(Qt::green);
        break;
    case SentEntry::NotStored:
        look.background = QBrush(Qt::red);
        look.toolTip = plainToolTip(entry.message);
        break;
    }
    return look;
}

ListLook ListMarks::failure(const TimeLedger &ledger, int row, const QDate &today)
{
    const FailureEntry &entry = ledger.state().failures().at(row);
    ListLook look;
    look.text =
        failureEntry(PortalRecord{entry.startNumber, entry.stage, entry.timeType, entry.clockLine});
    // Held like an earlier day's clock time: it goes to today's event only when asked.
    const QString foreign = foreignEntryText(entry, today, ledger.currentEvent());
    if (!foreign.isEmpty()) {
        look.text += QStringLiteral("   ") + foreign;
        look.foreground = QBrush(Qt::red);
    }
    look.toolTip = plainToolTip(entry.reason); // it may be what a portal answered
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
