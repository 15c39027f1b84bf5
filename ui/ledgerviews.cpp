/*
 * Repeats each change the ledger signals in the matching list, so that a row has the same number
 * in both. The look of an item is worked out from the ledger by row number, so the ledger must
 * already hold the change when it signals it. rebuild fills all three lists afresh, at the start
 * and on a reset. The ledger is held by reference and has to outlive the signals handled here.
 */
#include "ui/ledgerviews.h"

#include "dispatch/listmarks.h"
#include "dispatch/timeledger.h"
#include "ui/listrowlayout.h"

#include <QDate>
#include <QListWidget>

LedgerViews::LedgerViews(const TimeLedger &ledger, QListWidget *clockList, QListWidget *sentList,
                         QListWidget *failList, QObject *parent)
    : QObject(parent), m_ledger(ledger), m_clockList(clockList), m_sentList(sentList),
      m_failList(failList)
{
    // The marks are read at the top row, which is also the selected one.
    frameSelectedRow(clockList);
    // A time inserted at row 0 pushes the former top to row 1, where it still has the look of the
    // top row until showTopRows renews both.
    connect(&ledger, &TimeLedger::clockTimeInserted, this, [this](int row) {
        m_clockList->insertItem(row, clockTimeItem(row));
        showTopRows();
    });
    // takeItem hands the item over to the caller, so it has to be deleted here.
    connect(&ledger, &TimeLedger::clockTimeRemoved, this, [this](int row) {
        delete m_clockList->takeItem(row);
        showTopRows();
    });
    // The item is taken out before it is put back, so the target row counts without it: moving row
    // 0 of A B C D to 2 leaves B C D and then gives B C A D. Its look is renewed because it can
    // depend on the row.
    connect(&ledger, &TimeLedger::clockTimeMoved, this, [this](int from, int to) {
        m_clockList->insertItem(to, m_clockList->takeItem(from));
        showClockTime(to);
        showTopRows();
    });
    connect(&ledger, &TimeLedger::clockTimeChanged, this, &LedgerViews::showClockTime);
    connect(&ledger, &TimeLedger::sentEntryInserted, this,
            [this](int row) { m_sentList->insertItem(row, sentEntryItem(row)); });
    connect(&ledger, &TimeLedger::sentEntryRemoved, this,
            [this](int row) { delete m_sentList->takeItem(row); });
    connect(&ledger, &TimeLedger::sentEntryChanged, this, [this](int row) {
        showLook(m_sentList->item(row), ListMarks::sentEntry(m_ledger, row));
    });
    connect(&ledger, &TimeLedger::failureInserted, this,
            [this](int row) { m_failList->insertItem(row, failureItem(row)); });
    connect(&ledger, &TimeLedger::failureRemoved, this,
            [this](int row) { delete m_failList->takeItem(row); });
    connect(&ledger, &TimeLedger::reset, this, &LedgerViews::rebuild);
    // The ledger may hold entries already, for which no signal will come.
    rebuild();
}

// A new item gets its look before it joins the list, which then lays it out once.
QListWidgetItem *LedgerViews::clockTimeItem(int row) const
{
    auto *item = new QListWidgetItem;
    showLook(item, ListMarks::clockTime(m_ledger, row));
    return item;
}

void LedgerViews::showClockTime(int row) const
{
    // showTopRows asks for rows 0 and 1 even when the list has fewer.
    if (row < m_clockList->count())
        showLook(m_clockList->item(row), ListMarks::clockTime(m_ledger, row));
}

void LedgerViews::showTopRows() const
{
    showClockTime(0);
    showClockTime(1);
}

QListWidgetItem *LedgerViews::sentEntryItem(int row) const
{
    auto *item = new QListWidgetItem;
    showLook(item, ListMarks::sentEntry(m_ledger, row));
    return item;
}

QListWidgetItem *LedgerViews::failureItem(int row) const
{
    auto *item = new QListWidgetItem;
    // The look is worked out against today's date when the item is made and stays so until the
    // next rebuild.
    showLook(item, ListMarks::failure(m_ledger, row, QDate::currentDate()));
    return item;
}

void LedgerViews::rebuild()
{
    m_clockList->clear();
    for (int row = 0; row < m_ledger.clockTimes().size(); ++row)
        m_clockList->addItem(clockTimeItem(row));
    m_sentList->clear();
    for (int row = 0; row < m_ledger.sentCount(); ++row)
        m_sentList->addItem(sentEntryItem(row));
    m_failList->clear();
    for (int row = 0; row < m_ledger.failures().size(); ++row)
        m_failList->addItem(failureItem(row));
}
