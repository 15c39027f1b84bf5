/*
 * Builds small journals in memory from hand-made events and compares the account computed from
 * them with the rows, totals and warnings written beside them. Short helpers create one event
 * each, run() turns a list of them into the bytes of one program run, and buildStageAccount()
 * reads one or more such runs, oldest first. Other tests put a journal on disk, let startJournal()
 * take it over and demand the same account from the files left behind. The last group drives a
 * live ledger step by step and holds the account against its state after each step, so the two
 * views of a day cannot drift apart.
 */
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "journal/journalevent.h"
#include "journal/journalfiles.h"
#include "journal/stageaccount.h"
#include "support/ledgersteps.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Small journals, written through the journal's own lines, and the account they give.
namespace {

// A fixed date keeps the results independent of the day the tests run on. It is passed to the
// account as the day wanted, and it shows in expected texts such as "17.12.2026"; the day before
// it serves as the earlier day.
const QDate Day(2026, 12, 17);

// Gives a local time on the test day unless another day is passed. The default argument needs Day
// to be defined above it.
QDateTime at(int hour, int minute, int second = 0, const QDate &day = Day)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// A journal of one run: its header and the events.
QByteArray run(const QVector<JournalEvent> &events, const QDateTime &start = at(8, 0))
{
    // The header comes first and carries the start of the run. Several results of run() in one
    // list stand for several program starts, which matters for records without an answer: a later
    // run turns them from on their way into failures.
    QByteArray journal = journalHeader(start);
    for (const JournalEvent &event : events)
        journal += journalLine(event);
    return journal;
}

// The id is what later events use to name this time. The moment is passed separately from the text
// of the line, so a test can date a line to another day although the line itself holds a time of
// day and no date.
JournalEvent clock(quint64 id, const QString &line, const QDateTime &when)
{
    return JournalEvent::clockLineReceived(id, line, when);
}

// The record number ties a later answer to this event, and the id ties it to the clock time. An id
// of 0 names no time, which is how the older resends below are written; the time then has to be
// found by stage, type, number and line.
JournalEvent sent(quint64 record, quint64 id, const QString &number, const QString &line,
                  const QDateTime &when, const QString &type = QStringLiteral("ZIEL"),
                  const QString &stage = QStringLiteral("3"))
{
    // The time value is the same "0.0" in each record, so the expected rows cannot rest on it: the
    // time of day they show has to come from the clock line.
    return JournalEvent::recordSent(record, id, stage, type, number, QStringLiteral("0.0"), line,
                                    RequestKind::Portal, when);
}

// Names the record and not the clock time. The account reaches the time through the sent event
// with the same record number, so that event has to stand earlier in the journal.
JournalEvent answer(quint64 record, RecordResult result, const QString &message,
                    const QDateTime &when)
{
    return JournalEvent::outcome(record, result, message, when);
}

JournalEvent movedBack(quint64 id, const QString &storedUnder, const QDateTime &when)
{
    // The factory call takes just the id and the moment, so the number the time was stored under
    // is filled in afterwards. It is the old number, the one a correction warning has to name.
    JournalEvent event = JournalEvent::movedToTop(id, when);
    event.startNumber = storedUnder;
    return event;
}

// A row as one line: running number, time, stage, time type, start number, fate.
QString shown(const AccountRow &row)
{
    // A missing running number becomes "-" so that it can be told from an empty field. A time that
    // was never sent has empty stage, type and number, as in "17|10:01:02.30000||||offen".
    return QStringList{row.runningNumber ? QString::number(*row.runningNumber)
                                         : QStringLiteral("-"),
                       row.timeOfDay(),
                       row.stage,
                       row.timeType,
                       row.startNumber,
                       row.fateText()}
        .join(QLatin1Char('|'));
}

JournalEvent damaged(quint64 id, const QString &line, const QDateTime &when)
{
    // Differs from clock() by the last argument alone. The text may look perfectly readable, yet
    // the account must not take a running number from it.
    return JournalEvent::clockLineReceived(id, line, when, true);
}

// The clock's record of running number `number`, taken at 10:00:`second`.
QString numbered(int number, int second)
{
    // The running number is padded to four places and the second to two digits, so numbered(8, 4)
    // gives "AN  700    8 M4 10:00:04.10000". The second has to stay below 60 for the line to
    // remain a valid time.
    return QStringLiteral("AN  700 %1 M4 10:00:%2.10000")
        .arg(number, 4)
        .arg(second, 2, 10, QLatin1Char('0'));
}

// Clock times taken one a second from 10:00:01 on, with these running numbers, all left open.
QVector<JournalEvent> takenWith(const QList<int> &numbers)
{
    // Id and second both follow the position in the list, not the running number. A number may
    // therefore repeat or jump while each line keeps its own time: {5, 6, 6, 7} gives 10:00:01 to
    // 10:00:04, with two different lines numbered 6.
    QVector<JournalEvent> events;
    for (int index = 0; index < numbers.size(); ++index)
        events << clock(quint64(index + 1), numbered(numbers[index], index + 1),
                        at(10, 0, index + 1));
    return events;
}

QStringList openRows(const QList<int> &numbers)
{
    // The counterpart of takenWith(): the same position gives the same second, so both must be
    // changed together. For {2, 8} the second row is "8|10:00:02.10000||||offen", which also
    // demands that a misread number is shown as it was read and not corrected.
    QStringList rows;
    for (int index = 0; index < numbers.size(); ++index)
        rows << QStringLiteral("%1|10:00:%2.10000||||offen")
                    .arg(numbers[index])
                    .arg(index + 1, 2, 10, QLatin1Char('0'));
    return rows;
}

// The argument is the text for one number or for a range, as in "5" or "6 bis 7". Each gap has a
// warning of its own, so two separate gaps need two calls.
QString skipped(const char *numbers)
{
    return QString::fromUtf8("Uhr-Nr. %1 nicht empfangen — vom Streifen eingeben")
        .arg(QLatin1String(numbers));
}

// Three consecutive running numbers about a minute apart. Leaving out the middle line makes a gap
// of exactly one number, and a typed time of 10:01:02.300 falls into that gap. The three lines
// differ, so a line is enough to tell which time is meant.
const QString L16 = QStringLiteral("AN  700   16 M4 10:00:01.20000");
const QString L17 = QStringLiteral("AN  700   17 M4 10:01:02.30000");
const QString L18 = QStringLiteral("AN  700   18 M4 10:02:03.40000");
const QString Stored = QStringLiteral("Zeit gespeichert");

// The account of a day of steps against the ledger that ran it: every time the ledger still
// holds (open, held, on its way, in the failure list) is one row with a fate that says so, no
// other row is unsettled, and no time has two rows. Empty when they agree.
QString disagreement(const LedgerSteps &steps)
{
    // Reads the live state of the ledger that ran the steps. The account further down is built
    // from the journals alone, so agreement means that the journal says enough to rebuild this
    // state.
    const LedgerState &state = steps.ledger().state();
    // By clock line: each is a time of its own in a day of steps, a line of noise aside; a line
    // of records run together is a row for each of them.
    QHash<QString, QVector<AccountRow::Fate>> holds;
    // Filled by the lambda below, which cannot return from the function itself. It is looked at
    // once the whole state has been read.
    QString problem;
    // Notes which fates the account may give a line the ledger holds. A line with two records run
    // together is entered twice, once for each record, because the account has a row for each of
    // them. A record already entered means that one time sits in two places, such as the open list
    // and the failure list.
    const auto hold = [&](const QString &line, const QVector<AccountRow::Fate> &fits) {
        for (const QString &record : clockRecordsInLine(line)) {
            // Checked before the insert, since inserting into a QHash under an existing key
            // replaces the value and the double would vanish without a trace.
            if (holds.contains(record))
                problem = QStringLiteral("the ledger holds %1 twice").arg(record);
            holds.insert(record, fits);
        }
    };
    // Noise stays in the ledger's list until it is removed but is no time, so the account has no
    // row for it and it must not be expected here.
    for (int row = 0; row < state.clockTimes().size(); ++row) {
        const OpenClockTime &time = state.clockTimes().at(row);
        if (state.isNoise(row))
            continue;
        // The order of these cases matters, because a time can meet several conditions at once.
        // One on its way counts as that whatever else is set, and a time from an earlier day is
        // expected under that fate even if it is also held.
        if (time.inFlight())
            hold(time.clockLine, {AccountRow::Underway});
        else if (time.earlierDay.isValid())
            hold(time.clockLine, {AccountRow::EarlierDay});
        else if (time.held)
            hold(time.clockLine, {AccountRow::Refused});
        else // a notice or an error page left it free, and the account tells it was refused
            hold(time.clockLine, {AccountRow::Open, AccountRow::Refused});
    }
    // An entry in the failure list has left the open times. If it were still among them, hold()
    // would meet its record a second time and report it.
    for (const FailureEntry &entry : state.failures())
        hold(entry.clockLine, {AccountRow::Failure});
    // Returned before the account is built: with a time held twice the table has lost one of its
    // entries, and a comparison against it would mislead.
    if (!problem.isEmpty())
        return problem;

    // The day is asked of the steps and not taken from Day, since a run of steps may move on to
    // the next day. The account has to be made for the day the ledger is in.
    const StageAccount account = buildStageAccount(steps.journals(), steps.today());
    // Kept apart from the table of held times, whose entries are erased as they are matched. It
    // also covers settled rows, so a stored time that appears twice is found although the ledger
    // no longer holds it.
    QSet<QString> rows;
    for (const AccountRow &row : account.rows) {
        if (rows.contains(row.clockLine))
            return QStringLiteral("two rows for %1").arg(row.clockLine);
        rows.insert(row.clockLine);
        const auto held = holds.constFind(row.clockLine);
        // The ledger has let go of this time, so the row must be settled, for example stored or
        // deleted. An unsettled row here would ask the operator about a time that can no longer be
        // acted on.
        if (held == holds.constEnd()) {
            if (!row.settled())
                return QStringLiteral("%1 is \"%2\", the ledger holds it no longer")
                    .arg(row.clockLine, row.fateText());
            continue;
        }
        if (!held->contains(row.fate))
            return QStringLiteral("%1 is \"%2\" against the ledger")
                .arg(row.clockLine, row.fateText());
        // Erasing each matched time leaves behind those that got no row. The iterator is not used
        // again after this; the next row looks up its own.
        holds.erase(held);
    }
    // What remains is a time the ledger still holds but the account does not show, the case in
    // which a time would be overlooked. One of them is named, in no particular order, as the table
    // is a hash.
    if (!holds.isEmpty())
        return QStringLiteral("%1 is held by the ledger, no row of the account")
            .arg(holds.constBegin().key());
    return QString();
}

// Runs the steps, the account held against the ledger after each one.
QString stepsDisagree(const QByteArray &steps)
{
    // A fresh ledger for each string of steps. The state is compared after each step and not just
    // at the end, so a disagreement is reported at the step that causes it even if a later one
    // would cover it up.
    LedgerSteps day;
    for (int i = 0; i < steps.size(); ++i) {
        // A step that returns false brings its own description of the failure, and the comparison
        // is then left out. The index in the message counts from 0.
        QString problem = day.step(steps[i]) ? disagreement(day) : day.problem;
        // The last arg() call takes both texts at once, so they are filled in during a single pass
        // and a percent sign with a digit inside the first cannot be taken for the place of the
        // second.
        if (!problem.isEmpty())
            return QStringLiteral("after step %1 (%2) of %3: %4")
                .arg(i)
                .arg(QChar(steps[i]))
                .arg(QString::fromLatin1(steps), problem);
    }
    return QString();
}

} // namespace

// Each test builds its own journals or ledger and shares nothing but the constants above, so the
// tests can run singly and in any order.
class TestStageAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this slot by its name, the test's name with "_data" added, and calls it before
    // the test, which then runs once for each row. Renaming one of a pair means renaming both.
    void rowsAndSummary_data();
    void rowsAndSummary();
    void stageChosen();
    void printedFormsEscapeOutsideText();
    void sameAfterRestart();
    void sameAfterAKillAtAnyEvent();
    void runningNumbersWhileTheStageRuns_data();
    void runningNumbersWhileTheStageRuns();
    void agreesWithTheLedger_data();
    void agreesWithTheLedger();
    void randomDaysAgreeWithTheLedger();
};

void TestStageAccount::rowsAndSummary_data()
{
    // The values of a row have to follow in the order of these columns and with exactly these
    // types. QFETCH looks them up by the names given here.
    QTest::addColumn<QVector<QByteArray>>("journals");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QStringList>("warnings");

    // The plain path: received, sent as record 1, answered for record 1. The message of the answer
    // is carried into the text of the fate.
    QTest::newRow("stored")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5)),
                                    answer(1, RecordResult::Confirmed, Stored, at(10, 0, 6))})}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|21|gespeichert: Zeit gespeichert")}
        << QStringLiteral("1 Zeit von der Uhr: 1 gespeichert") << true << QStringList();

    // Three lines arrive but the total says two, since "##" is noise: it gets no row and is not
    // counted. The open time alone makes the account unsettled.
    QTest::newRow("deleted, open and noise")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)), clock(2, L17, at(10, 1, 2)),
                                    clock(3, QStringLiteral("##"), at(10, 1, 3)),
                                    JournalEvent::deleted(1, at(10, 1, 4)),
                                    JournalEvent::swept(3, at(10, 1, 5))})}
        << QStringList{QString::fromUtf8("16|10:00:01.20000||||gelöscht mit „0“"),
                       QStringLiteral("17|10:01:02.30000||||offen")}
        << QString::fromUtf8("2 Zeiten von der Uhr: 1 gelöscht, 1 offen") << false << QStringList();

    // Record 3 has no answer and no later run follows, so the program may still be waiting and the
    // time counts as on its way. The failed record and the refused one end in different fates,
    // each with the answer's message.
    QTest::newRow("refused, failed, on its way")
        << QVector<QByteArray>{run(
               {clock(1, L16, at(10, 0, 1)), clock(2, L17, at(10, 1, 2)),
                clock(3, L18, at(10, 2, 3)), sent(1, 1, QStringLiteral("21"), L16, at(10, 3)),
                answer(1, RecordResult::NotStored, QStringLiteral("Meldung: Startnummer unbekannt"),
                       at(10, 3, 1)),
                sent(2, 2, QStringLiteral("22"), L17, at(10, 4)),
                answer(2, RecordResult::Failed, QStringLiteral("Zeitüberschreitung"),
                       at(10, 4, 30)),
                sent(3, 3, QStringLiteral("23"), L18, at(10, 5))})}
        << QStringList{QStringLiteral(
                           "16|10:00:01.20000|3|ZIEL|21|abgelehnt: Meldung: Startnummer unbekannt"),
                       QStringLiteral(
                           "17|10:01:02.30000|3|ZIEL|22|im Sendepuffer: Zeitüberschreitung"),
                       QStringLiteral("18|10:02:03.40000|3|ZIEL|23|unterwegs, noch keine Antwort")}
        << QStringLiteral("3 Zeiten von der Uhr: 1 abgelehnt, 1 im Sendepuffer, 1 unterwegs")
        << false << QStringList();

    // A run that ended before the answer came: the record is a failure entry, the next run's
    // journal writes it again, and sent from there it is stored.
    QByteArray secondRun = journalHeader(at(11, 0), 1, 1);
    // The failure entry keeps the moment of the first sending, 10:00:05, although this run began
    // at 11:00. Neither it nor the resend below carries a clock id, so both are joined to time 1
    // of the first run by their fields.
    secondRun += journalLine(JournalEvent::failure(1, QStringLiteral("3"), QStringLiteral("ZIEL"),
                                                   QStringLiteral("21"), L16,
                                                   QStringLiteral("keine Antwort"), at(10, 0, 5)));
    secondRun += journalLine(JournalEvent::resent(2, QStringLiteral("3"), QStringLiteral("ZIEL"),
                                                  QStringLiteral("21"), L16, at(11, 1)));
    // Id 0 again: record 2 belongs to the time that the resent event just before it describes. The
    // answer to record 2 then settles the time from the first run, and the result is one row and
    // not two.
    secondRun += journalLine(sent(2, 0, QStringLiteral("21"), L16, at(11, 1)));
    QTest::newRow("unanswered, then resent and stored")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5))}),
                               secondRun + journalLine(answer(2, RecordResult::Confirmed, Stored,
                                                              at(11, 1, 1)))}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|21|gespeichert: Zeit gespeichert")}
        << QStringLiteral("1 Zeit von der Uhr: 1 gespeichert") << true << QStringList();
    // The second run holds a header and nothing else, and that is enough: the first run is over,
    // so no answer to record 1 can come any more. The fate changes to the failure list, with a
    // message that no answer has supplied.
    QTest::newRow("unanswered when the run ended")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5))}),
                               run({}, at(11, 0))}
        << QStringList{QStringLiteral(
               "16|10:00:01.20000|3|ZIEL|21|im Sendepuffer: keine Antwort vor dem Programmende")}
        << QStringLiteral("1 Zeit von der Uhr: 1 im Sendepuffer") << false << QStringList();

    // An older journal's resend names no time: it is the failure entry with its fields, here
    // the one below the other.
    const auto legacyResend = [](quint64 record, const QString &number, const QString &line,
                                 const QDateTime &when) {
        // Two journal lines for one record, first the resend and then the sending with id 0. The
        // explicit QByteArray fixes the return type, which would otherwise be an expression over
        // temporaries if Qt's string builder were switched on.
        return QByteArray(
            journalLine(JournalEvent::resent(record, QStringLiteral("3"), QStringLiteral("ZIEL"),
                                             number, line, when)) +
            journalLine(sent(record, 0, number, line, when)));
    };
    // Both times are in the failure list when record 3 goes out, the one for 22 being the newer.
    // Matching on the fields must pick the older entry for 21; taking the latest failure would
    // mark time 17 as stored and leave 16 unsettled.
    QTest::newRow("an older journal's resend, found by its fields")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)), clock(2, L17, at(10, 1, 2)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 2)),
                                    answer(1, RecordResult::Failed, QStringLiteral("Host weg"),
                                           at(10, 2, 1)),
                                    sent(2, 2, QStringLiteral("22"), L17, at(10, 3)),
                                    answer(2, RecordResult::Failed, QStringLiteral("Host weg"),
                                           at(10, 3, 1))}) +
                               legacyResend(3, QStringLiteral("21"), L16, at(10, 4)) +
                               journalLine(
                                   answer(3, RecordResult::Confirmed, Stored, at(10, 4, 1)))}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|21|gespeichert: Zeit gespeichert"),
                       QStringLiteral("17|10:01:02.30000|3|ZIEL|22|im Sendepuffer: Host weg")}
        << QStringLiteral("2 Zeiten von der Uhr: 1 gespeichert, 1 im Sendepuffer") << false
        << QStringList();
    // Its entry lies in a journal that is gone: the time gets an id of its own, and the one the
    // answer names once the portal holds it.
    JournalEvent heldUnder =
        answer(6, RecordResult::NotStored, QStringLiteral("Meldung: doppelt"), at(11, 0, 1));
    // The answer itself brings the id 9 under which the time is held from now on. The deletion
    // that follows names 9, so without this link it would find no time and the row would stay
    // unsettled.
    heldUnder.clockId = 9;
    QTest::newRow("an older journal's resend of a gone journal, held, deleted")
        << QVector<QByteArray>{journalHeader(at(11, 0), 5, 5) +
                               legacyResend(6, QStringLiteral("21"), L16, at(11, 0)) +
                               journalLine(heldUnder) +
                               journalLine(JournalEvent::deleted(9, at(11, 1)))}
        << QStringList{QString::fromUtf8("16|10:00:01.20000|3|ZIEL|21|gelöscht mit „0“")}
        << QString::fromUtf8("1 Zeit von der Uhr: 1 gelöscht") << true << QStringList();
    // The same resend, but the answer names no id. No later event could then refer to the time as
    // a held one, so the refusal is shown as an entry in the failure list, with the message kept.
    QTest::newRow("an older journal's resend of a gone journal, held without an id")
        << QVector<QByteArray>{journalHeader(at(11, 0), 5, 5) +
                               legacyResend(6, QStringLiteral("21"), L16, at(11, 0)) +
                               journalLine(answer(6, RecordResult::NotStored,
                                                  QStringLiteral("Meldung: doppelt"),
                                                  at(11, 0, 1)))}
        << QStringList{QStringLiteral(
               "16|10:00:01.20000|3|ZIEL|21|im Sendepuffer: Meldung: doppelt")}
        << QStringLiteral("1 Zeit von der Uhr: 1 im Sendepuffer") << false << QStringList();
    // A resent record answered with a notice or an error page goes back to the failure list.
    JournalEvent resentOnce = sent(2, 1, QStringLiteral("21"), L16, at(10, 1));
    // Unlike the older form, this resend names its time by id 1 and marks itself by the count. The
    // count is what sends a returned record back to the failure list rather than leaving the time
    // open.
    resentOnce.resends = 1;
    QTest::newRow("resent, then a notice")
        << QVector<QByteArray>{run(
               {clock(1, L16, at(10, 0, 1)), sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5)),
                answer(1, RecordResult::Failed, QStringLiteral("Host weg"), at(10, 0, 6)),
                resentOnce,
                answer(2, RecordResult::Returned, QStringLiteral("Meldung: gesperrt"),
                       at(10, 1, 1))})}
        << QStringList{QStringLiteral(
               "16|10:00:01.20000|3|ZIEL|21|im Sendepuffer: Meldung: gesperrt")}
        << QStringLiteral("1 Zeit von der Uhr: 1 im Sendepuffer") << false << QStringList();

    // The row shows the latest outcome, number 12, while the first storing under 21 at 10:00:06
    // still exists at the portal and becomes a warning. The account counts as settled all the
    // same: warnings do not enter into settled().
    QTest::newRow("corrected: brought back and stored under another number")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5)),
                                    answer(1, RecordResult::Confirmed, Stored, at(10, 0, 6)),
                                    movedBack(1, QStringLiteral("21"), at(10, 2)),
                                    sent(2, 1, QStringLiteral("12"), L16, at(10, 2, 5)),
                                    answer(2, RecordResult::Confirmed, Stored, at(10, 2, 6))})}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|12|gespeichert: Zeit gespeichert")}
        << QStringLiteral("1 Zeit von der Uhr: 1 gespeichert") << true
        << QStringList{
               QString::fromUtf8("Zeit 10:00:01.20000: WP 3 ZIEL Startnummer 21 gespeichert "
                                 "um 10:00:06 – beim Veranstalter löschen lassen")};

    // The time failed, is carried into the next run as a failure entry, resent, stored, brought
    // back and stored under another number: still the one time, with its correction.
    JournalEvent carried =
        JournalEvent::failure(1, QStringLiteral("3"), QStringLiteral("ZIEL"), QStringLiteral("21"),
                              L16, QStringLiteral("keine Verbindung"), at(10, 0, 5));
    // The id links the failure entry of the second run to the time received in the first. With it
    // the resend, the return to the top and the second storing all act on one time.
    carried.clockId = 1;
    JournalEvent resentRecord = sent(2, 1, QStringLiteral("21"), L16, at(11, 0, 5));
    resentRecord.resends = 1;
    // The warning gives 11:00:06, the moment record 2 was stored. Record 1 at 10:00:06 had failed,
    // so nothing from it needs to be deleted at the portal.
    QTest::newRow("resent, stored, brought back and stored under another number")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5)),
                                    answer(1, RecordResult::Failed,
                                           QStringLiteral("keine Verbindung"), at(10, 0, 6))}),
                               run({carried, resentRecord,
                                    answer(2, RecordResult::Confirmed, Stored, at(11, 0, 6)),
                                    movedBack(1, QStringLiteral("21"), at(11, 2)),
                                    sent(3, 1, QStringLiteral("12"), L16, at(11, 2, 5)),
                                    answer(3, RecordResult::Confirmed, Stored, at(11, 2, 6))},
                                   at(11, 0))}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|12|gespeichert: Zeit gespeichert")}
        << QStringLiteral("1 Zeit von der Uhr: 1 gespeichert") << true
        << QStringList{
               QString::fromUtf8("Zeit 10:00:01.20000: WP 3 ZIEL Startnummer 21 gespeichert "
                                 "um 11:00:06 – beim Veranstalter löschen lassen")};

    // Stored twice under the same number, so there is no stale entry to have deleted and no
    // warning. It must not count as a number stored several times either, since both records are
    // of one clock time.
    QTest::newRow("brought back and stored again under its number")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5)),
                                    answer(1, RecordResult::Confirmed, Stored, at(10, 0, 6)),
                                    movedBack(1, QStringLiteral("21"), at(10, 2)),
                                    sent(2, 1, QStringLiteral("21"), L16, at(10, 2, 5)),
                                    answer(2, RecordResult::Confirmed, Stored, at(10, 2, 6))})}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|21|gespeichert: Zeit gespeichert")}
        << QStringLiteral("1 Zeit von der Uhr: 1 gespeichert") << true << QStringList();

    // 17 never arrived: the warning names it until a time is typed in from the strip.
    const QVector<JournalEvent> gap = {clock(1, L16, at(10, 0, 1)), clock(3, L18, at(10, 2, 3)),
                                       JournalEvent::deleted(1, at(10, 3)),
                                       JournalEvent::deleted(3, at(10, 3))};
    // Both times are deleted and the account is settled, yet the gap is still reported: the
    // running numbers of deleted times count as received. With 16 and 18 present the missing
    // number is 17.
    QTest::newRow("skipped running number")
        << QVector<QByteArray>{run(gap)}
        << QStringList{QString::fromUtf8("16|10:00:01.20000||||gelöscht mit „0“"),
                       QString::fromUtf8("18|10:02:03.40000||||gelöscht mit „0“")}
        << QString::fromUtf8("2 Zeiten von der Uhr: 2 gelöscht") << true
        << QStringList{QString::fromUtf8("Uhr-Nr. 17 nicht empfangen — vom Streifen eingeben")};
    // Adds to the same events instead of repeating them, so the typed time is the one difference
    // from the row above. The warning can have gone for no other reason.
    QVector<JournalEvent> filled = gap;
    filled << JournalEvent::manualEntry(4, QStringLiteral("Zeiteingabe    10:01:02.300"), at(10, 4))
           << sent(1, 4, QStringLiteral("22"), QStringLiteral("Zeiteingabe    10:01:02.300"),
                   at(10, 4, 5))
           << answer(1, RecordResult::Confirmed, Stored, at(10, 4, 6));
    // The typed time has no running number but lies between 10:00:01.2 and 10:02:03.4, so it takes
    // the place of 17. It was entered last and still stands second, as rows follow the time of day
    // and not the order of entry.
    QTest::newRow("skipped running number typed in, in clock order")
        << QVector<QByteArray>{run(filled)}
        << QStringList{QString::fromUtf8("16|10:00:01.20000||||gelöscht mit „0“"),
                       QStringLiteral("-|10:01:02.300|3|ZIEL|22|gespeichert: Zeit gespeichert"),
                       QString::fromUtf8("18|10:02:03.40000||||gelöscht mit „0“")}
        << QString::fromUtf8("2 Zeiten von der Uhr und 1 von Hand: 1 gespeichert, 2 gelöscht")
        << true << QStringList();
    // Running numbers come from sound records alone: the 3 of a record that failed its checksum
    // may read 8, and its time is to be typed from the strip.
    QTest::newRow("damaged record: its number is not read")
        << QVector<QByteArray>{run(
               {clock(1, numbered(2, 1), at(10, 0, 1)), damaged(2, numbered(8, 2), at(10, 0, 2)),
                clock(3, numbered(4, 3), at(10, 0, 3)), clock(4, numbered(5, 4), at(10, 0, 4))})}
        << QStringList{QStringLiteral("2|10:00:01.10000||||offen"),
                       QStringLiteral("-|10:00:02.10000||||offen"),
                       QStringLiteral("4|10:00:03.10000||||offen"),
                       QStringLiteral("5|10:00:04.10000||||offen")}
        << QStringLiteral("4 Zeiten von der Uhr: 4 offen") << false << QStringList{skipped("3")};
    // A record end lost on the line: the two records are two times, each with its number, and
    // what became of the line.
    const QString merged = numbered(6, 2) + QStringLiteral("\x01\x02\x03") + numbered(7, 3);
    // Id 2 stands for the whole line, so deleting it deletes both 6 and 7. Counting goes by
    // records: three lines give four times, and as 5, 6, 7 and 8 are all there, no gap is
    // reported.
    QTest::newRow("two records on one line")
        << QVector<QByteArray>{run(
               {clock(1, numbered(5, 1), at(10, 0, 1)), clock(2, merged, at(10, 0, 3)),
                clock(3, numbered(8, 4), at(10, 0, 4)), JournalEvent::deleted(2, at(10, 0, 5))})}
        << QStringList{QStringLiteral("5|10:00:01.10000||||offen"),
                       QString::fromUtf8("6|10:00:02.10000||||gelöscht mit „0“"),
                       QString::fromUtf8("7|10:00:03.10000||||gelöscht mit „0“"),
                       QStringLiteral("8|10:00:04.10000||||offen")}
        << QString::fromUtf8("4 Zeiten von der Uhr: 2 gelöscht, 2 offen") << false << QStringList();
    // Damage applies to the line as a whole, so both records lose their number although they would
    // read as 6 and 7. Between 5 and 8 two numbers are then missing, and they share one warning as
    // a range.
    QTest::newRow("two records on one damaged line")
        << QVector<QByteArray>{run({clock(1, numbered(5, 1), at(10, 0, 1)),
                                    damaged(2, merged, at(10, 0, 3)),
                                    clock(3, numbered(8, 4), at(10, 0, 4))})}
        << QStringList{QStringLiteral("5|10:00:01.10000||||offen"),
                       QStringLiteral("-|10:00:02.10000||||offen"),
                       QStringLiteral("-|10:00:03.10000||||offen"),
                       QStringLiteral("8|10:00:04.10000||||offen")}
        << QStringLiteral("4 Zeiten von der Uhr: 4 offen") << false
        << QStringList{skipped("6 bis 7")};
    // Digits stand before and after the running number here, so the first or last number in the
    // line would be the wrong one. Reading 16 and 18 correctly is proved by the warning for 17.
    QTest::newRow("channel of digits")
        << QVector<QByteArray>{run(
               {clock(1, QStringLiteral("T+    1   16  1 10:00:01.20000"), at(10, 0, 1)),
                clock(2, QStringLiteral("T+    1   18  1 10:02:03.40000"), at(10, 2, 3))})}
        << QStringList{QStringLiteral("16|10:00:01.20000||||offen"),
                       QStringLiteral("18|10:02:03.40000||||offen")}
        << QStringLiteral("2 Zeiten von der Uhr: 2 offen") << false << QStringList{skipped("17")};
    // A number misread past the checksum (or of a clock without one): the count goes on from
    // before it, and the record stands for the number missing there.
    QTest::newRow("a number misread higher is no gap")
        << QVector<QByteArray>{run(takenWith({2, 8, 4, 5}))} << openRows({2, 8, 4, 5})
        << QStringLiteral("4 Zeiten von der Uhr: 4 offen") << false << QStringList();
    // The 2 stands where 12 is due. Because 13 follows and not 3, it is read as a misprint: no
    // restart is assumed and 12 is not reported as missing.
    QTest::newRow("a number misread lower is no gap, nor a clock started afresh")
        << QVector<QByteArray>{run(takenWith({10, 11, 2, 13, 14}))} << openRows({10, 11, 2, 13, 14})
        << QStringLiteral("5 Zeiten von der Uhr: 5 offen") << false << QStringList();
    // The 8 takes the place of 3, so 2, 8, 4 is complete. After 4 comes 6 with nothing in between,
    // and only 5 is reported.
    QTest::newRow("a misread number beside a record lost")
        << QVector<QByteArray>{run(takenWith({2, 8, 4, 6}))} << openRows({2, 8, 4, 6})
        << QStringLiteral("4 Zeiten von der Uhr: 4 offen") << false << QStringList{skipped("5")};
    // The early 8 was used up as the missing 3. When 7 is followed by 9, the real 8 is therefore
    // still missing and has to be reported, although a row showing 8 exists.
    QTest::newRow("the number a misread one showed, lost later")
        << QVector<QByteArray>{run(takenWith({2, 8, 4, 5, 6, 7, 9}))}
        << openRows({2, 8, 4, 5, 6, 7, 9}) << QStringLiteral("7 Zeiten von der Uhr: 7 offen")
        << false << QStringList{skipped("8")};
    // The drop from 40 to 1 is followed by 2, so it is a new count and not a misprint. Each count
    // is checked on its own: 38 is missing in the first, 3 in the second, and nothing between 40
    // and 1.
    QTest::newRow("clock started afresh, a record lost in each run")
        << QVector<QByteArray>{run(takenWith({37, 39, 40, 1, 2, 4}))}
        << openRows({37, 39, 40, 1, 2, 4}) << QStringLiteral("6 Zeiten von der Uhr: 6 offen")
        << false << QStringList{skipped("38"), skipped("3")};
    // The second 6 keeps its own row, as its time differs, but it is neither a gap nor a restart
    // of the count.
    QTest::newRow("a record printed again")
        << QVector<QByteArray>{run(takenWith({5, 6, 6, 7}))} << openRows({5, 6, 6, 7})
        << QStringLiteral("4 Zeiten von der Uhr: 4 offen") << false << QStringList();
    const auto typed = [](quint64 id, const char *time, const QDateTime &when) {
        return JournalEvent::manualEntry(id, QStringLiteral("Zeiteingabe    ") + time, when);
    };
    // The ids follow the order of typing and the expected rows follow the time of day. Times
    // before the first and after the last clock record are placed too. No warning for 17 appears,
    // because typed times lie between 16 and 18.
    QTest::newRow("times typed in stand where the strip has them, whatever the order typed")
        << QVector<QByteArray>{run(
               {clock(1, L16, at(10, 0, 1)), clock(2, L18, at(10, 2, 3)),
                typed(3, "10:01:50.000", at(10, 3)), typed(4, "09:59:00.000", at(10, 4)),
                typed(5, "10:01:02.300", at(10, 5)), typed(6, "10:03:00.000", at(10, 6))})}
        << QStringList{QStringLiteral("-|09:59:00.000||||offen"),
                       QStringLiteral("16|10:00:01.20000||||offen"),
                       QStringLiteral("-|10:01:02.300||||offen"),
                       QStringLiteral("-|10:01:50.000||||offen"),
                       QStringLiteral("18|10:02:03.40000||||offen"),
                       QStringLiteral("-|10:03:00.000||||offen")}
        << QStringLiteral("2 Zeiten von der Uhr und 4 von Hand: 6 offen") << false << QStringList();
    // A bare time is a full row with "-" for its number. With no numbers to compare there can be
    // no gap.
    QTest::newRow("clock without running numbers")
        << QVector<QByteArray>{run({clock(1, QStringLiteral("10:00:01.2"), at(10, 0, 1))})}
        << QStringList{QStringLiteral("-|10:00:01.2||||offen")}
        << QStringLiteral("1 Zeit von der Uhr: 1 offen") << false << QStringList();

    // Two different clock times carry finish number 21 on stage 3, so they share one warning that
    // lists both times. Number 7 has a start but no finish and is named; a finish without a start,
    // as 21 has, is not.
    QTest::newRow("start number stored twice, a start without a finish")
        << QVector<QByteArray>{run(
               {clock(1, L16, at(10, 0, 1)), clock(2, L17, at(10, 1, 2)),
                clock(3, L18, at(10, 2, 3)), sent(1, 1, QStringLiteral("21"), L16, at(10, 3)),
                answer(1, RecordResult::Confirmed, Stored, at(10, 3, 1)),
                sent(2, 2, QStringLiteral("21"), L17, at(10, 3, 2)),
                answer(2, RecordResult::Confirmed, Stored, at(10, 3, 3)),
                sent(3, 3, QStringLiteral("7"), L18, at(10, 3, 4), QStringLiteral("START A-B")),
                answer(3, RecordResult::Confirmed, Stored, at(10, 3, 5))})}
        << QStringList{QStringLiteral("16|10:00:01.20000|3|ZIEL|21|gespeichert: Zeit gespeichert"),
                       QStringLiteral("17|10:01:02.30000|3|ZIEL|21|gespeichert: Zeit gespeichert"),
                       QStringLiteral(
                           "18|10:02:03.40000|3|START A-B|7|gespeichert: Zeit gespeichert")}
        << QStringLiteral("3 Zeiten von der Uhr: 3 gespeichert") << true
        << QStringList{QStringLiteral("WP 3 ZIEL Startnummer 21 mehrfach gespeichert: "
                                      "10:00:01.20000, 10:01:02.30000"),
                       QStringLiteral("WP 3 Startnummer 7: Start ohne Ziel")};

    // Taken yesterday, held at today's start: part of today's account until it is decided.
    const QDate yesterday = Day.addDays(-1);
    // The clock line is the usual one and says 10:00:01; the day comes from the moment it was
    // received. The held event in today's run names that earlier day, which brings the time into
    // today's account and supplies the date in its fate.
    QTest::newRow("held from an earlier day")
        << QVector<QByteArray>{run({clock(1, L16, at(18, 0, 1, yesterday))},
                                   at(8, 0, 0, yesterday)),
                               run({JournalEvent::held(1, QString(), at(8, 0), yesterday)})}
        << QStringList{QString::fromUtf8("16|10:00:01.20000||||zurückgehalten, vom 16.12.2026")}
        << QString::fromUtf8("1 Zeit von der Uhr: 1 zurückgehalten") << false << QStringList();
    // Nothing was carried over, so the account for Day is empty. An empty account is settled and
    // still has a summary, with a count of 0.
    QTest::newRow("an earlier day's settled time is not today's")
        << QVector<QByteArray>{run({clock(1, L16, at(18, 0, 1, yesterday)),
                                    JournalEvent::deleted(1, at(18, 1, 0, yesterday))},
                                   at(8, 0, 0, yesterday))}
        << QStringList() << QStringLiteral("0 Zeiten von der Uhr") << true << QStringList();
}

void TestStageAccount::rowsAndSummary()
{
    QFETCH(QVector<QByteArray>, journals);
    QFETCH(QStringList, rows);
    QFETCH(QString, summary);
    QFETCH(bool, settled);
    QFETCH(QStringList, warnings);

    // No stage is passed, so times of all stages are wanted, along with those that have none.
    const StageAccount account = buildStageAccount(journals, Day);
    QStringList got;
    for (const AccountRow &row : account.rows)
        got << shown(row);
    // The rows are compared first because they show best what went wrong; a failed QCOMPARE leaves
    // the test, and the summary or a warning alone would say less.
    QCOMPARE(got, rows);
    QCOMPARE(account.summary(), summary);
    QCOMPARE(account.settled(), settled);
    QCOMPARE(account.warnings, warnings);
}

// A time that was never sent has no stage, so the account must decide where it belongs. The
// deleted 18 lies between 17 and 19, both of stage 3, and goes there; the open 21 appears under
// either stage, as it may still be sent for one of them.
void TestStageAccount::stageChosen()
{
    // Stage 2 in the morning, stage 3 after it; a deleted time between stage 3's times and one
    // still open at the end.
    const QVector<QByteArray> journals = {
        run({clock(1, L16, at(9, 0)),
             sent(1, 1, QStringLiteral("5"), L16, at(9, 0, 5), QStringLiteral("ZIEL"),
                  QStringLiteral("2")),
             answer(1, RecordResult::Confirmed, Stored, at(9, 0, 6)), clock(2, L17, at(10, 0)),
             sent(2, 2, QStringLiteral("6"), L17, at(10, 0, 5)),
             answer(2, RecordResult::Confirmed, Stored, at(10, 0, 6)), clock(3, L18, at(10, 5)),
             JournalEvent::deleted(3, at(10, 5, 5)),
             clock(4, QStringLiteral("AN  700   19 M4 10:10:00.10000"), at(10, 10)),
             sent(3, 4, QStringLiteral("7"), QStringLiteral("AN  700   19 M4 10:10:00.10000"),
                  at(10, 10, 5)),
             answer(3, RecordResult::Confirmed, Stored, at(10, 10, 6)),
             clock(5, QStringLiteral("AN  700   21 M4 10:20:00.10000"), at(10, 20))})};

    // The stages come from the unfiltered account, each once. The deleted and the open time have
    // none and must not add an empty entry to the list.
    QCOMPARE(accountStages(buildStageAccount(journals, Day)),
             (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    const StageAccount third = buildStageAccount(journals, Day, QStringLiteral("3"));
    QStringList numbers;
    // A missing number would show as -1, which no clock record gives, so it cannot pass for one of
    // the expected numbers.
    for (const AccountRow &row : third.rows)
        numbers << QString::number(row.runningNumber.value_or(-1));
    QCOMPARE(numbers, (QStringList{QStringLiteral("17"), QStringLiteral("18"), QStringLiteral("19"),
                                   QStringLiteral("21")}));
    QCOMPARE(third.summary(),
             QString::fromUtf8("4 Zeiten von der Uhr: 2 gespeichert, 1 gelöscht, 1 offen"));
    QCOMPARE(third.title(), QStringLiteral("WP 3 am 17.12.2026"));
    // 20 never came.
    QCOMPARE(third.warnings,
             QStringList{QString::fromUtf8("Uhr-Nr. 20 nicht empfangen — vom Streifen eingeben")});
    // For stage 2 the rows are 16 and the open 21. The deleted 18 must not appear here, since it
    // already belongs to stage 3.
    const StageAccount second = buildStageAccount(journals, Day, QStringLiteral("2"));
    QCOMPARE(second.rows.size(), 2); // its own time and the open one
    QCOMPARE(buildStageAccount(journals, Day).title(), QStringLiteral("Alle WP am 17.12.2026"));
}

void TestStageAccount::printedFormsEscapeOutsideText()
{
    // One message that strains both outputs: the angle brackets mean something in HTML, while the
    // semicolon and the quotes mean something in the CSV.
    const QString hostile = QStringLiteral("<b>=SUMME(A1)</b>;\"x\"");
    const StageAccount account = buildStageAccount(
        {run({clock(1, L16, at(10, 0, 1)), sent(1, 1, QStringLiteral("21"), L16, at(10, 0, 5)),
              answer(1, RecordResult::NotStored, hostile, at(10, 0, 6))})},
        Day);
    // The second argument is outside text for the page as well and must come out escaped like the
    // message.
    const QString html = accountHtml(account, QStringLiteral("<script>"));
    QVERIFY(!html.contains(QStringLiteral("<b>=SUMME")));
    QVERIFY(html.contains(QStringLiteral("&lt;b&gt;=SUMME(A1)&lt;/b&gt;")));
    QVERIFY(!html.contains(QStringLiteral("<script>")));
    QVERIFY(html.contains(account.summary().toHtmlEscaped()));

    const QString csv = QString::fromUtf8(accountCsv(account));
    // Each line ends with a line break, so the split leaves an empty piece at the end; skipping it
    // makes the count the header plus one row.
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString::fromUtf8("\xEF\xBB\xBF") +
                           QStringLiteral("Uhr-Nr.;Uhrzeit;WP;Zeitart;Startnummer;Verbleib;"
                                          "Zeitpunkt;Hinweis"));
    // The field with the semicolon and quotes is enclosed in quotes and its inner ones are
    // doubled, while plain fields stay bare. The moment is that of the answer, 10:00:06, not of
    // the sending a second earlier, and the last field is empty because there is no remark.
    QCOMPARE(lines[1], QStringLiteral("16;10:00:01.20000;3;ZIEL;21;\"abgelehnt: <b>=SUMME(A1)</b>;"
                                      "\"\"x\"\"\";17.12.2026 10:00:06;"));
}

// A journal left by a run that ended without warning, and the journal the next start makes of it
// (kept under its dated name, a fresh one with the open times): the same account.
void TestStageAccount::sameAfterRestart()
{
    // The directory and the journals in it are removed when this object goes out of scope, so it
    // has to outlive the last read.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray left =
        run({clock(1, L16, at(10, 0, 1)), clock(2, L17, at(10, 1, 2)), clock(3, L18, at(10, 2, 3)),
             sent(1, 1, QStringLiteral("21"), L16, at(10, 3)),
             answer(1, RecordResult::Confirmed, Stored, at(10, 3, 1)),
             movedBack(1, QStringLiteral("21"), at(10, 4)),
             sent(2, 2, QStringLiteral("22"), L17, at(10, 5)),
             answer(2, RecordResult::Failed, QStringLiteral("Zeitüberschreitung"), at(10, 5, 30)),
             sent(3, 3, QStringLiteral("23"), L18, at(10, 6)),
             answer(3, RecordResult::NotStored, QStringLiteral("Meldung: doppelt"), at(10, 6, 1))});
    // Closed before startJournal() runs, so that the data is written out and the file is free to
    // be moved to its archive name.
    QFile journal(folder.filePath(journalFileName()));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write(left);
    journal.close();

    // Computed from the bytes and not from the file, so it is the account before the restart
    // touches anything. Time 16 was stored and then brought back, which is why it counts as open
    // here.
    const StageAccount before = buildStageAccount({left}, Day);
    QCOMPARE(before.summary(),
             QStringLiteral("3 Zeiten von der Uhr: 1 abgelehnt, 1 im Sendepuffer, 1 offen"));
    // A non-empty archive path shows that the old journal was kept. The folder now holds the old
    // run and a fresh one that repeats the unsettled times, which the account must not count
    // twice.
    const JournalStart start = startJournal(folder.path(), at(11, 0));
    QVERIFY(!start.archivePath.isEmpty());
    QStringList problems;
    const StageAccount after = buildStageAccount(readJournalFiles(folder.path(), &problems), Day);
    QVERIFY(problems.isEmpty());
    QCOMPARE(after.summary(), before.summary());
    // The CSV covers each row with its fate and moment, so this also demands that entries carried
    // over keep the moment of the original event and do not take that of the restart.
    QCOMPARE(accountCsv(after), accountCsv(before));
    QCOMPARE(after.warnings, before.warnings);
}

// A day with every fate, cut after each of its events as a kill would leave it, and started again:
// the account reads the same, except that what was on its way is now in the failure list.
void TestStageAccount::sameAfterAKillAtAnyEvent()
{
    QVector<JournalEvent> day;
    const auto line = [](int number) {
        return QStringLiteral("AN  700 %1 M4 10:%2:00.50000")
            .arg(number, 4)
            .arg(number, 2, 10, QLatin1Char('0'));
    };
    // Raised before each sending and never reset, so a record number is used for one sending only,
    // across all cars. An older resend writes two events under the same new number.
    quint64 record = 0;
    // The car number decides the course: 6 and 12 are deleted; 4 and 8 fail and are resent in the
    // older form; 5 and 10 are refused and sent again; 3 and 9 are stored, brought back and stored
    // under 93 and 99; 1, 2 and 7 are simply stored.
    for (int car = 1; car <= 12; ++car) {
        const QDateTime when = at(10, car);
        const QString number = QString::number(car);
        day << clock(quint64(car), line(car), when);
        // Has to come first and end the round: 6 and 12 are divisible by 3 too, and 12 by 4, so
        // they would otherwise run into the later cases.
        if (car % 6 == 0) {
            day << JournalEvent::deleted(quint64(car), when);
            continue;
        }
        day << sent(++record, quint64(car), number, line(car), when);
        if (car % 4 == 0) {
            day << answer(record, RecordResult::Failed, QStringLiteral("Zeitüberschreitung"), when);
            day << JournalEvent::resent(++record, QStringLiteral("3"), QStringLiteral("ZIEL"),
                                        number, line(car), when);
            day << sent(record, 0, number, line(car), when);
        } else if (car % 5 == 0) {
            day << answer(record, RecordResult::NotStored, QStringLiteral("Meldung: doppelt"),
                          when);
            day << sent(++record, quint64(car), number, line(car), when);
        } else if (car % 3 == 0) {
            day << answer(record, RecordResult::Confirmed, Stored, when)
                << movedBack(quint64(car), number, when);
            day << sent(++record, quint64(car), QStringLiteral("9") + number, line(car), when);
        }
        // This is the answer to the latest sending of the car, whichever case it came from,
        // because record was raised in that case. For car 11 it is left out.
        if (car != 11) // the last one stays on its way
            day << answer(record, RecordResult::Confirmed, Stored, when);
    }

    // The day has 49 events, so there are 49 cuts, including one between the two events of an
    // older resend and one between a storing and the return that follows it. The header is present
    // at each cut.
    for (int cut = 1; cut <= day.size(); ++cut) {
        const QByteArray left = run(day.mid(0, cut));
        StageAccount before = buildStageAccount({left}, Day);
        // Applies to the expected account the one change a restart makes. Just the fate and the
        // message are altered; the moment stays, so the restarted journal has to keep it. The
        // summary is taken after this and must follow the changed rows.
        for (AccountRow &row : before.rows) {
            if (row.fate == AccountRow::Underway) {
                row.fate = AccountRow::Failure;
                row.message = QStringLiteral("keine Antwort vor dem Programmende");
            }
        }
        // A new folder for each cut, as an archive left from the cut before would be read as part
        // of the day.
        QTemporaryDir folder;
        QFile journal(folder.filePath(journalFileName()));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write(left);
        journal.close();
        startJournal(folder.path(), at(12, 0));
        QStringList problems;
        const StageAccount after =
            buildStageAccount(readJournalFiles(folder.path(), &problems), Day);
        QVERIFY(problems.isEmpty());
        QCOMPARE(accountCsv(after), accountCsv(before));
        QCOMPARE(after.warnings, before.warnings);
        QCOMPARE(after.summary(), before.summary());
    }
}

// Here the ledger reports gaps as the lines come in, whereas the tests above read them from a
// finished journal. The first column may be empty, which means there is no earlier count to go on
// from.
void TestStageAccount::runningNumbersWhileTheStageRuns_data()
{
    QTest::addColumn<QVector<QByteArray>>("journals"); // of the runs before
    QTest::addColumn<QStringList>("lines");            // taken in this run
    QTest::addColumn<QStringList>("skipped");          // "first-last", as the ledger tells

    QTest::newRow("one lost") << QVector<QByteArray>()
                              << QStringList{numbered(16, 1), numbered(18, 3), numbered(19, 4)}
                              << QStringList{QStringLiteral("17-17")};
    // Numbers lost in a row are told once, as a range: from 3 to 7 the range is 4 to 6.
    QTest::newRow("three lost") << QVector<QByteArray>()
                                << QStringList{numbered(3, 1), numbered(7, 9)}
                                << QStringList{QStringLiteral("4-6")};
    // From 40 back to 1 nothing is told: a lower number is not taken as a loss.
    QTest::newRow("clock started afresh")
        << QVector<QByteArray>() << QStringList{numbered(40, 1), numbered(1, 2), numbered(2, 3)}
        << QStringList();
    QTest::newRow("no running numbers")
        << QVector<QByteArray>()
        << QStringList{QStringLiteral("10:00:01.1"), QStringLiteral("10:00:05.1")} << QStringList();
    // The program was down while the clock printed 17: the count goes on from today's journals.
    QTest::newRow("lost while the program was down")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    JournalEvent::deleted(1, at(10, 0, 2))}),
                               run({}, at(10, 5))}
        << QStringList{numbered(18, 3)} << QStringList{QStringLiteral("17-17")};
    // The last record before the restart was damaged: its number may be wrong (17 read as 19).
    QTest::newRow("a damaged record is not where the count goes on from")
        << QVector<QByteArray>{run({clock(1, L16, at(10, 0, 1)),
                                    damaged(2, numbered(19, 2), at(10, 0, 2))}),
                               run({}, at(10, 5))}
        << QStringList{numbered(18, 3)} << QStringList{QStringLiteral("17-17")};
    // The count goes on from 17, the second record of the line. Going on from 16 would report 17
    // as lost although it was received.
    QTest::newRow("the count goes on from the last of two records on one line")
        << QVector<QByteArray>{run({clock(1, numbered(15, 1), at(10, 0, 1)),
                                    clock(2, numbered(16, 2) + numbered(17, 3), at(10, 0, 3))}),
                               run({}, at(10, 5))}
        << QStringList{numbered(18, 4)} << QStringList();
    // The 16 was taken the day before, so the first number today has nothing to be compared with
    // and 17 is not reported.
    QTest::newRow("yesterday's count is not today's")
        << QVector<QByteArray>{run({clock(1, L16, at(18, 0, 1, Day.addDays(-1)))},
                                   at(8, 0, 0, Day.addDays(-1)))}
        << QStringList{numbered(18, 3)} << QStringList();
}

void TestStageAccount::runningNumbersWhileTheStageRuns()
{
    QFETCH(QVector<QByteArray>, journals);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, skipped);

    TimeLedger ledger;
    // Has to come before the first line, because that line is already compared with the number
    // given here. In the row where the program was down, 16 is handed over and the first line, 18,
    // gives "17-17".
    ledger.continueRunningNumbers(lastRunningNumber(journals, Day));
    QStringList told;
    // Connected before any line is received. Sender and receiver live in the same thread, so the
    // lambda runs during receiveClockLine() and the list is complete when the loop ends, without
    // waiting.
    connect(&ledger.notifier(), &LedgerNotifier::runningNumbersSkipped, this,
            [&](int first, int last) { told << QStringLiteral("%1-%2").arg(first).arg(last); });
    for (const QString &line : lines)
        ledger.receiveClockLine(line, false, at(10, 1));
    QCOMPARE(told, skipped);
    // Each line is a time to send all the same.
    QCOMPARE(ledger.state().openCounts().open, lines.size());
}

// The steps are tests/support/ledgersteps.h's.
void TestStageAccount::agreesWithTheLedger_data()
{
    // Each character is one step, and the account is compared after each of them, so "cccSs0"
    // gives six comparisons.
    QTest::addColumn<QByteArray>("steps");
    QTest::newRow("stored, deleted, open") << QByteArray("cccSs0");
    QTest::newRow("refused, notice, redirect") << QByteArray("cccSrSNSR");
    QTest::newRow("the older of two failure entries resent") << QByteArray("ccSSxtfsfx");
    QTest::newRow("resent, then a notice or a redirect") << QByteArray("ccSSxxfNfR");
    QTest::newRow("resent and refused") << QByteArray("cSxfrS");
    QTest::newRow("on its way at a restart, resent after it") << QByteArray("cccSSKffssS");
    QTest::newRow("held over a restart and the next day") << QByteArray("ccSrKDSxDf");
    QTest::newRow("brought back and stored again") << QByteArray("cSsbSsbT0");
    QTest::newRow("every line repeated") << QByteArray("cdSdxdfdsdcdSdrdTdKd");
    QTest::newRow("noise, damaged, merged, typed in") << QByteArray("nvwmeSSSS0W");
}

void TestStageAccount::agreesWithTheLedger()
{
    QFETCH(QByteArray, steps);
    // An empty text means agreement. Otherwise it names the step, the whole string and the time
    // concerned, enough to replay the case as a row of the table above.
    const QString problem = stepsDisagree(steps);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Random days, of ZEITLOTSE_SEED when set so that a failing one can be repeated, else of the
// clock's; the seed is printed either way.
void TestStageAccount::randomDaysAgreeWithTheLedger()
{
    // The flag, not the value, decides, so 0 can be given as a seed. It stays false when the
    // variable is unset, is no number or does not fit 32 bits, and the clock is used instead.
    bool given = false;
    quint32 seed = qEnvironmentVariable("ZEITLOTSE_SEED").toUInt(&given);
    if (!given)
        seed = quint32(QDateTime::currentMSecsSinceEpoch());
    // Printed before the first day runs, so the seed is known even if the test crashes.
    qInfo("random days with seed %u (ZEITLOTSE_SEED=%u repeats them)", seed, seed);
    const QByteArray alphabet(LedgerSteps::alphabet);
    // One generator serves all the days, so a seed repeats the whole series and not a single day.
    // The steps drawn also depend on the alphabet: once that changes, the same seed gives other
    // days.
    QRandomGenerator random(seed);
    // 100 days of 60 steps are up to 6000 comparisons. The first disagreement ends the test, and
    // its message holds the seed and the steps of that day.
    for (int day = 0; day < 100; ++day) {
        QByteArray steps;
        for (int i = 0; i < 60; ++i)
            steps += alphabet.at(int(random.bounded(alphabet.size())));
        const QString problem = stepsDisagree(steps);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(problem)));
    }
}

// Starts a core application without a GUI, so the tests need no display and nothing here may
// create a widget.
QTEST_GUILESS_MAIN(TestStageAccount)
#include "tst_stageaccount.moc"
