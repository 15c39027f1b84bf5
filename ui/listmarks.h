#pragma once

#include <QBrush>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

class QDate;
class QListWidgetItem;
class TimeLedger;
struct FailureEntry;
struct SentEntry;

// How an entry of the clock time, sent times or failure list looks. Each look is decided here,
// from the ledger's state alone, in one place; the lists keep no mark of their own, and nothing
// reads one back.
struct ListLook
{
    QString text;
    QBrush foreground; // none: the list's own
    QBrush background; // none: the list's own
    QString toolTip;
    bool italic = false;
};

// The looks of the ledger's entries, each decided in one place. A row reads as the operator
// looks for it: the time of day first, then what was sent (time type and start number), then
// the clock's running number ("Uhr-Nr. 9"); the clock's record as it came is in the tip, after
// the reason for a mark. The journal and the export keep the records' own texts.
class ListMarks
{
    Q_DECLARE_TR_FUNCTIONS(ListMarks)

public:
    // The parts of a clock line as rows show them: its time of day, then "Uhr-Nr. 9" or
    // "Zeiteingabe"; a line that holds no single complete time as it came.
    static QStringList clockLineParts(const QString &clockLine);
    // The clock time in `row`: in flight grey and italic, held red with the reason, damaged
    // red, two times in a line red, a line without a time grey; the top row, the one Enter acts
    // on, on light grey, whatever else it shows.
    static ListLook clockTime(const TimeLedger &ledger, int row);
    // The sent times entry in `row`: green once stored, red with the portal's message when not.
    static ListLook sentEntry(const TimeLedger &ledger, int row);
    // The failure entry in `row`, red with its day or event when it belongs to another one; its
    // reason as the tip.
    static ListLook failure(const TimeLedger &ledger, int row, const QDate &today);
};

// Shows `look` on `item`, changing only what differs: every change repaints and lays out the
// row again.
void showLook(QListWidgetItem *item, const ListLook &look);

// A tool tip that shows outside text as the text it is, never as HTML.
QString plainToolTip(const QString &text);

// The time of day of a clock line as the clock printed it ("03:58:39.90000"); empty for a line
// that holds no single complete time.
QString shownTimeOfDay(const QString &clockLine);
