#pragma once

#include <QLabel>
#include <QTimer>

class TimeLedger;

// The status bar's permanent field: how many times are not yet at the portal, red while one is
// held or in the failure list. It reads the ledger; a burst of changes is shown once, when the
// event loop comes round, so a thousand clock lines do not lay out the status bar a thousand
// times.
class OpenCountsField : public QLabel
{
    Q_OBJECT

public:
    explicit OpenCountsField(const TimeLedger &ledger, QWidget *parent = nullptr);

private:
    void showCounts();

    const TimeLedger &m_ledger;
    QTimer m_pending;
    // Whether the field is red now: what it was last told to show, not read from its palette.
    bool m_red = false;
};
