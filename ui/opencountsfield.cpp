/*
 * Turns the ledger's change signals into one refresh per event loop round, through a zero-interval
 * single-shot timer that ends in showCounts().
 */
#include "ui/opencountsfield.h"

#include "dispatch/timeledger.h"

OpenCountsField::OpenCountsField(const TimeLedger &ledger, QWidget *parent)
    : QLabel(parent), m_ledger(ledger)
{
    setObjectName(QStringLiteral("openCountsField"));
    setTextFormat(Qt::PlainText);
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &OpenCountsField::showCounts);
    connect(&ledger.notifier(), &LedgerNotifier::countsChanged, &m_pending,
            qOverload<>(&QTimer::start));
    // Without this call the field would stay empty until the counts first change.
    showCounts();
}

void OpenCountsField::showCounts()
{
    const OpenCounts counts = m_ledger.state().openCounts();
    setText(counts.text());
    // A new palette repaints and relays the whole status bar: only when the colour changes.
    if (counts.alert() == m_red)
        return;
    m_red = counts.alert();
    // A fresh palette sets no colour of its own, so leaving red restores the inherited one.
    QPalette look;
    if (m_red)
        look.setColor(QPalette::WindowText, Qt::red);
    setPalette(look);
}
