#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The end-of-stage account: every time the clock took, and what became of it, read from the
// journal files alone, so that it is the same after a crash and a restart.

// What became of one clock time.
struct AccountRow
{
    enum Fate {
        Stored,    // the portal stored it
        Deleted,   // deleted with "0"
        Refused,   // the portal answered without storing it; the time waits
        Failure,   // in the failure list
        Underway,  // sent, no answer yet
        Open,      // in the clock time list
        EarlierDay // held: taken on an earlier day
    };
    // A time the portal stored.
    struct Storing
    {
        QString startNumber;
        QString stage;
        QString timeType;
        QString message;
        QDateTime at;
    };

    // The clock's, when its records carry one; none for a damaged record, whose number may be
    // wrong too.
    std::optional<int> runningNumber;
    QString clockLine;
    bool damaged = false; // the record failed its checksum
    QDateTime arrived;
    bool manual = false; // typed in, not taken by the clock
    // What it was last sent with; empty for a time never sent.
    QString stage;
    QString timeType;
    QString startNumber;
    Fate fate = Open;
    QString message;   // the portal's message, or why it failed
    QDateTime decided; // when its fate was decided; invalid while open
    // Every time the portal stored it: brought back and stored again under another number, the
    // portal holds it twice.
    QVector<Storing> storings;

    bool settled() const { return fate == Stored || fate == Deleted; }
    // The time as the clock printed it: "19:20:15.83400".
    QString timeOfDay() const;
    // What became of it, in a few words: "gespeichert: Zeit gespeichert".
    QString fateText() const;
    // Earlier storings under another number than the one that stands: "WP 3 ZIEL Startnummer 21
    // gespeichert um 10:15:03 – beim Veranstalter löschen lassen". Empty when there is none.
    QStringList corrections() const;
};

Q_DECLARE_TYPEINFO(AccountRow::Storing, Q_MOVABLE_TYPE);
Q_DECLARE_TYPEINFO(AccountRow, Q_MOVABLE_TYPE);

struct StageAccount
{
    QDate day;
    QString stage;            // the stage number; empty: the whole day
    QDateTime readAt;         // when the journals were read: what the sheet stands for
    QVector<AccountRow> rows; // in clock order
    // What the clerk of the course must look at: skipped running numbers, a start number stored
    // twice, a start without a finish.
    QStringList warnings;

    // "36 Zeiten von der Uhr: 33 gespeichert, 2 gelöscht, 1 offen"
    QString summary() const;
    // Nothing open, refused, in the failure list or on its way.
    bool settled() const;
    // The title of a printout: "WP 3 am 17.12.2026" or "Alle WP am 17.12.2026".
    QString title() const;
};

// The account of `day` from the journal files given oldest first, of the stage numbered `stage`
// or, empty, of the whole day. Times of an earlier day that are not settled, or were settled on
// `day`, are part of it.
StageAccount buildStageAccount(const QVector<QByteArray> &journals, const QDate &day,
                               const QString &stage = QString());

// The stage numbers the times of an account were sent with, in number order.
QStringList accountStages(const StageAccount &account);

// As CSV for a spreadsheet: UTF-8 with a byte order mark, ";" between fields, CR LF, a header row:
//   Uhr-Nr.;Uhrzeit;WP;Zeitart;Startnummer;Verbleib;Zeitpunkt;Hinweis
QByteArray accountCsv(const StageAccount &account);

// As an HTML page for printing: the title with `event`, the summary, the warnings and the table.
// Every text from outside is escaped.
QString accountHtml(const StageAccount &account, const QString &event);

// The running number of the last time the clock delivered on `day`, in the order the times came;
// none when its records carry none. Where this run goes on from.
std::optional<int> lastRunningNumber(const QVector<QByteArray> &journals, const QDate &day);

// Skipped running numbers, for the account and the notice while the stage runs: "Uhr-Nr. 17 nicht
// empfangen — vom Streifen eingeben", or for several "Uhr-Nr. 17 bis 19 nicht empfangen — …".
QString skippedRunningNumbersText(int first, int last);
