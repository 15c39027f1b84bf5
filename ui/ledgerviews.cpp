#include "ui/ledgerviews.h"

#include "dispatch/listmarks.h"
#include "dispatch/portalrecords.h"
#include "dispatch/timeledger.h"
#include "ui/listrowlayout.h"

#include <QBrush>
#include <QFont>
#include <QListWidget>

LedgerViews::LedgerViews(const TimeLedger &ledger, QListWidget *clockList, QListWidget *sentList,
                         QListWidget *failList, QObject *parent)
    : QObject(parent), m_ledger(ledger), m_clockList(clockList), m_sentList(sentList),
      m_failList(failList)
{
    // The marks are read at the top row, which is also the selected one.
    frameSelectedRow(clockList);
    connect(&ledger, &TimeLedger::clockTimeInserted, this, [this](int row) {
        auto *item = new QListWidgetItem;
        showClockTime(item, row);
        m_clockList->insertItem(row, item);
        markTop(row == 0 ? 1 : -1);
    });
    connect(&ledger, &TimeLedger::clockTimeRemoved, this, [this](int row) {
        delete m_clockList->takeItem(row);
        markTop(-1);
    });
    connect(&ledger, &TimeLedger::clockTimeMoved, this, [this](int from, int to) {
        m_clockList->insertItem(to, m_clockList->takeItem(from));
        markTop(from == 0 ? to : to == 0 ? 1 : -1);
    });
    connect(&ledger, &TimeLedger::clockTimeChanged, this,
            [this](int row) { showClockTime(m_clockList->item(row), row); });
    connect(&ledger, &TimeLedger::sentEntryInserted, this, [this](int row) {
        auto *item = new QListWidgetItem;
        m_sentList->insertItem(row, item);
        showSentEntry(item, row);
    });
    connect(&ledger, &TimeLedger::sentEntryRemoved, this,
            [this](int row) { delete m_sentList->takeItem(row); });
    connect(&ledger, &TimeLedger::sentEntryChanged, this,
            [this](int row) { showSentEntry(m_sentList->item(row), row); });
    connect(&ledger, &TimeLedger::failureInserted, this,
            [this](int row) { m_failList->insertItem(row, failureItem(row)); });
    connect(&ledger, &TimeLedger::failureRemoved, this,
            [this](int row) { delete m_failList->takeItem(row); });
    connect(&ledger, &TimeLedger::reset, this, &LedgerViews::rebuild);
    rebuild();
}

namespace {

// Changes an item's role only where it differs: every change repaints and relays the row.
void put(QListWidgetItem *item, int role, const QVariant &value)
{
    if (item->data(role) != value)
        item->setData(role, value);
}

} // namespace

void LedgerViews::showClockTime(QListWidgetItem *item, int row) const
{
    if (!item)
        return;
    const OpenClockTime &time = m_ledger.clockTimes().at(row);
    QString shown = time.clockLine;
    if (time.earlierDay.isValid())
        shown += QStringLiteral("   ") + earlierDayText(time.earlierDay);
    // The portal still holds it: whoever sends it again must know under which number.
    if (!time.storedUnder.isEmpty())
        shown +=
            QStringLiteral("   ") + tr("gespeichert unter Startnummer %1").arg(time.storedUnder);
    put(item, Qt::DisplayRole, shown);
    QVariant recordId, held, checksumWrong, foreground, toolTip;
    bool italic = false;
    if (time.inFlight()) {
        recordId = time.recordId;
        italic = true;
        foreground = QBrush(Qt::darkGray);
    } else if (time.held) {
        const QString why =
            time.heldStartNumber.isEmpty()
                ? time.heldMessage
                : tr("Startnummer %1: %2").arg(time.heldStartNumber, time.heldMessage);
        held = why;
        foreground = QBrush(Qt::red);
        toolTip = plainToolTip(why);
    } else if (time.checksumWrong) {
        checksumWrong = true;
        foreground = QBrush(Qt::red);
        toolTip = tr("Prüfsumme falsch");
    } else if (m_ledger.timesIn(row) > 1) {
        foreground = QBrush(Qt::red);
        toolTip = tr("mehrere Zeiten in einer Zeile");
    } else if (m_ledger.timesIn(row) == 0) {
        foreground = QBrush(Qt::gray);
        toolTip = tr("keine Zeit in dieser Zeile");
    }
    put(item, RecordIdRole, recordId);
    put(item, HeldRole, held);
    put(item, ChecksumWrongRole, checksumWrong);
    put(item, Qt::ForegroundRole, foreground);
    put(item, Qt::ToolTipRole, toolTip);
    if (item->font().italic() != italic) {
        QFont font = item->font();
        font.setItalic(italic);
        item->setFont(font);
    }
}

void LedgerViews::markTop(int formerTop) const
{
    if (QListWidgetItem *former = formerTop > 0 ? m_clockList->item(formerTop) : nullptr)
        put(former, Qt::BackgroundRole, QVariant());
    if (QListWidgetItem *top = m_clockList->item(0))
        put(top, Qt::BackgroundRole, QBrush(Qt::lightGray));
}

void LedgerViews::showSentEntry(QListWidgetItem *item, int row) const
{
    if (!item)
        return;
    const SentEntry &entry = m_ledger.sentEntry(row);
    put(item, Qt::DisplayRole, entry.text);
    put(item, RecordIdRole, entry.recordId != 0 ? QVariant(entry.recordId) : QVariant());
    switch (entry.look) {
    case SentEntry::Plain:
        break;
    case SentEntry::Confirmed:
        item->setBackground(QBrush(Qt::green));
        break;
    case SentEntry::NotStored:
        markNotStored(item, entry.message);
        break;
    }
}

QListWidgetItem *LedgerViews::failureItem(int row) const
{
    const FailureEntry &entry = m_ledger.failures().at(row);
    QString text =
        failureEntry(PortalRecord{entry.startNumber, entry.stage, entry.timeType, entry.clockLine});
    // Held like an earlier day's clock time: it goes to today's event only when asked.
    const QString foreign = foreignEntryText(entry, QDate::currentDate(), m_ledger.currentEvent());
    auto *item =
        new QListWidgetItem(foreign.isEmpty() ? text : text + QStringLiteral("   ") + foreign);
    if (!foreign.isEmpty())
        item->setForeground(QBrush(Qt::red));
    item->setToolTip(plainToolTip(entry.reason)); // it may be what a portal answered
    return item;
}

void LedgerViews::rebuild()
{
    m_clockList->clear();
    for (int row = 0; row < m_ledger.clockTimes().size(); ++row) {
        auto *item = new QListWidgetItem;
        showClockTime(item, row);
        m_clockList->addItem(item);
    }
    markTop(-1);
    m_sentList->clear();
    for (int row = 0; row < m_ledger.sentCount(); ++row) {
        auto *item = new QListWidgetItem;
        m_sentList->addItem(item);
        showSentEntry(item, row);
    }
    m_failList->clear();
    for (int row = 0; row < m_ledger.failures().size(); ++row)
        m_failList->addItem(failureItem(row));
}
