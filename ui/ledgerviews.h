#pragma once

#include <QObject>

class QListWidget;
class QListWidgetItem;
class TimeLedger;
struct OpenClockTime;
struct SentEntry;
struct FailureEntry;

// Keeps the clock time, sent times and failure lists in step with the ledger, row for row. The
// lists only show: every decision reads the ledger, never an item.
class LedgerViews : public QObject
{
    Q_OBJECT

public:
    LedgerViews(const TimeLedger &ledger, QListWidget *clockList, QListWidget *sentList,
                QListWidget *failList, QObject *parent = nullptr);

private:
    void showClockTime(QListWidgetItem *item, int row) const;
    // The top row of the clock time list is the only one on light grey, however rows come and
    // go; `formerTop` is the row the entry that was on top before has gone to (none: -1).
    void markTop(int formerTop) const;
    void showSentEntry(QListWidgetItem *item, int row) const;
    QListWidgetItem *failureItem(int row) const;
    void rebuild();

    const TimeLedger &m_ledger;
    QListWidget *m_clockList;
    QListWidget *m_sentList;
    QListWidget *m_failList;
};
