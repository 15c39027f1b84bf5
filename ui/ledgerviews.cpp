#include "ui/ledgerviews.h"

#include "dispatch/timeledger.h"
#include "ui/listmarks.h"
#include "ui/listrowlayout.h"

#include <QDate>
#include <QListWidget>

namespace {

constexpr int IdRole = Qt::UserRole + 1;

QListWidgetItem *itemFor(quint64 id)
{
    auto *item = new QListWidgetItem;
    item->setData(IdRole, id);
    return item;
}

} // namespace

int rowShowing(const QListWidget *list, quint64 id)
{
    for (int row = 0; row < list->count(); ++row)
        if (LedgerViews::idOf(list->item(row)) == id)
            return row;
    return -1;
}

quint64 LedgerViews::idOf(const QListWidgetItem *item)
{
    return item ? item->data(IdRole).toULongLong() : 0;
}

LedgerViews::LedgerViews(const TimeLedger &ledger, QListWidget *clockList, QListWidget *sentList,
                         QListWidget *failList, QObject *parent)
    : QObject(parent), m_ledger(ledger), m_clockList(clockList), m_sentList(sentList),
      m_failList(failList)
{
    // The marks are read at the top row, which is also the selected one.
    frameSelectedRow(clockList);
    const LedgerNotifier &notifier = ledger.notifier();
    connect(&notifier, &LedgerNotifier::clockTimeInserted, this, [this](quint64 clockId) {
        const int row = m_ledger.state().rowOf(clockId);
        if (row < 0)
            return;
        m_clockList->insertItem(row, clockTimeItem(row));
        showTopRows();
    });
    connect(&notifier, &LedgerNotifier::clockTimeRemoved, this, [this](quint64 clockId) {
        delete m_clockList->takeItem(rowShowing(m_clockList, clockId));
        showTopRows();
    });
    connect(&notifier, &LedgerNotifier::clockTimeMoved, this, [this](quint64 clockId) {
        const int from = rowShowing(m_clockList, clockId);
        const int to = m_ledger.state().rowOf(clockId);
        if (from < 0 || to < 0)
            return;
        m_clockList->insertItem(to, m_clockList->takeItem(from));
        showClockTime(to);
        showTopRows();
    });
    connect(&notifier, &LedgerNotifier::clockTimeChanged, this,
            [this](quint64 clockId) { showClockTime(m_ledger.state().rowOf(clockId)); });
    connect(&notifier, &LedgerNotifier::sentEntryInserted, this, [this](quint64 sentId) {
        const int row = m_ledger.state().sentRowOf(sentId);
        if (row >= 0)
            m_sentList->insertItem(row, sentEntryItem(row));
    });
    connect(&notifier, &LedgerNotifier::sentEntryRemoved, this, [this](quint64 sentId) {
        // The newest entries come and go most: the search begins on top.
        delete m_sentList->takeItem(rowShowing(m_sentList, sentId));
    });
    connect(&notifier, &LedgerNotifier::sentEntryChanged, this, [this](quint64 sentId) {
        const int row = m_ledger.state().sentRowOf(sentId);
        if (row >= 0 && row < m_sentList->count())
            showLook(m_sentList->item(row), ListMarks::sentEntry(m_ledger, row));
    });
    connect(&notifier, &LedgerNotifier::failureInserted, this, [this](quint64 recordId) {
        const int row = m_ledger.state().failureRowOf(recordId);
        if (row >= 0)
            m_failList->insertItem(row, failureItem(row));
    });
    connect(&notifier, &LedgerNotifier::failureRemoved, this, [this](quint64 recordId) {
        delete m_failList->takeItem(rowShowing(m_failList, recordId));
    });
    connect(&notifier, &LedgerNotifier::reset, this, &LedgerViews::rebuild);
    rebuild();
}

// A new item gets its look before it joins the list, which then lays it out once.
QListWidgetItem *LedgerViews::clockTimeItem(int row) const
{
    QListWidgetItem *item = itemFor(m_ledger.state().clockTimes().at(row).clockId);
    showLook(item, ListMarks::clockTime(m_ledger, row));
    return item;
}

void LedgerViews::showClockTime(int row) const
{
    if (row >= 0 && row < m_clockList->count())
        showLook(m_clockList->item(row), ListMarks::clockTime(m_ledger, row));
}

void LedgerViews::showTopRows() const
{
    showClockTime(0);
    showClockTime(1);
}

QListWidgetItem *LedgerViews::sentEntryItem(int row) const
{
    QListWidgetItem *item = itemFor(m_ledger.state().sentEntry(row).id);
    showLook(item, ListMarks::sentEntry(m_ledger, row));
    return item;
}

QListWidgetItem *LedgerViews::failureItem(int row) const
{
    QListWidgetItem *item = itemFor(m_ledger.state().failures().at(row).recordId);
    showLook(item, ListMarks::failure(m_ledger, row, QDate::currentDate()));
    return item;
}

void LedgerViews::rebuild()
{
    const LedgerState &state = m_ledger.state();
    m_clockList->clear();
    for (int row = 0; row < state.clockTimes().size(); ++row)
        m_clockList->addItem(clockTimeItem(row));
    m_sentList->clear();
    for (int row = 0; row < state.sentCount(); ++row)
        m_sentList->addItem(sentEntryItem(row));
    m_failList->clear();
    for (int row = 0; row < state.failures().size(); ++row)
        m_failList->addItem(failureItem(row));
}
