#pragma once

#include <QObject>

class QListWidget;
class QListWidgetItem;
class TimeLedger;

// Keeps the clock time, sent times and failure lists in step with the ledger, each entry showing
// the look ListMarks gives it. The ledger names its entries by id; here alone ids become rows,
// and an item tells the id of the entry it shows. The lists only show: every decision reads the
// ledger, never an item.
class LedgerViews : public QObject
{
    Q_OBJECT

public:
    LedgerViews(const TimeLedger &ledger, QListWidget *clockList, QListWidget *sentList,
                QListWidget *failList, QObject *parent = nullptr);

    // The id of the entry an item shows: a clock time's, a sent times entry's, a failure
    // entry's; 0 for none.
    static quint64 idOf(const QListWidgetItem *item);

private:
    QListWidgetItem *clockTimeItem(int row) const;
    void showClockTime(int row) const;
    // A row that comes, goes or moves changes which row is on top: the two that are or were
    // on top since are shown again.
    void showTopRows() const;
    QListWidgetItem *sentEntryItem(int row) const;
    QListWidgetItem *failureItem(int row) const;
    void rebuild();

    const TimeLedger &m_ledger;
    QListWidget *m_clockList;
    QListWidget *m_sentList;
    QListWidget *m_failList;
};

// The row of the item that shows `id` in `list`, -1 for none.
int rowShowing(const QListWidget *list, quint64 id);
