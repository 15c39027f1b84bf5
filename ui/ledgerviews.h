#pragma once

#include <QObject>

class QListWidget;
class QListWidgetItem;
class TimeLedger;

// Keeps the clock time, sent times and failure lists in step with the ledger, row for row, each
// entry showing the look ListMarks gives it. The lists only show: every decision reads the
// ledger, never an item.
class LedgerViews : public QObject
{
    Q_OBJECT

public:
    LedgerViews(const TimeLedger &ledger, QListWidget *clockList, QListWidget *sentList,
                QListWidget *failList, QObject *parent = nullptr);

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
