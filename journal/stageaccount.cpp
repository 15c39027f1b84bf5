#include "journal/stageaccount.h"

#include "app/outsidetext.h"
#include "dispatch/ledgerstate.h"
#include "dispatch/sendrules.h"
#include "journal/journalevent.h"
#include "journal/journalexport.h"
#include "journal/journalrecovery.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <map>

namespace {

QString dateText(const QDate &day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

QString clockText(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

// A text from the portal or the clock as the account shows it: no secret, no line break, bounded.
QString outside(const QString &text)
{
    return shownOutsideText(text).simplified();
}

// Reads the events of every journal, oldest first, into one row per clock time. Which time an
// event is about is the ledger's own fold, run over the events as a start reads a journal back:
// a repeated line, the open times a journal started afresh writes again, a resent record and
// its failure entry, a time given an id of its own. The account takes the time's clock id from
// the fold, before and after each event and from what it changed, and knows itself only what
// became of the time.
class AccountReader
{
public:
    void read(const QByteArray &journal)
    {
        if (m_files++ > 0)
            startedAfresh();
        for (const QByteArray &line : journal.split('\n')) {
            const JournalLine read = readJournalLine(line.trimmed());
            if (read.kind == JournalLine::Header) {
                endOfRun();
                m_fold.continueAfter(read.lastClockId, read.lastRecordId);
            } else if (read.kind == JournalLine::Event) {
                apply(read.event);
            }
        }
    }

    QVector<AccountRow> rows;

private:
    void apply(const JournalEvent &event)
    {
        // The record as the fold had it waiting before the event: an answer is for it, and a
        // record sent is news only if it was not waiting yet.
        std::optional<RecordInFlight> waiting;
        if (const auto found = m_fold.recordsInFlight().find(event.recordId);
            found != m_fold.recordsInFlight().end())
            waiting = found->second;
        const LedgerChanges changes = m_fold.apply(event);

        switch (event.kind) {
        case JournalEventKind::ClockLine:
        case JournalEventKind::ManualEntry:
            // None inserted: written again, by a repeated line or a journal started afresh.
            if (const quint64 clockId = firstId(changes, LedgerChange::ClockTimeInserted))
                arrived(clockId, event);
            break;
        case JournalEventKind::RecordSent:
        case JournalEventKind::Resent: {
            // A resend of an older journal names no time: the fold found its failure entry.
            const auto record = m_fold.recordsInFlight().find(event.recordId);
            if (!waiting && record != m_fold.recordsInFlight().end())
                sent(record->second, event.at);
            break;
        }
        case JournalEventKind::Outcome:
            if (waiting)
                outcome(*waiting, event, changes);
            break;
        case JournalEventKind::Deleted:
        case JournalEventKind::Swept:
            if (AccountRow *row = rowAt(rowOfClock(event.clockId));
                row && touches(changes, LedgerChange::ClockTimeRemoved, event.clockId))
                decide(*row, AccountRow::Deleted, QString(), event.at);
            break;
        case JournalEventKind::MovedToTop:
            // The fold brought it back, or moved it: not one in flight or in the failure list.
            if (AccountRow *row = rowAt(rowOfClock(event.clockId)); row && !changes.isEmpty()) {
                // Brought back, or released by hand from an earlier day: it waits again.
                if (row->settled() || row->fate == AccountRow::EarlierDay)
                    decide(*row, AccountRow::Open, QString(), QDateTime());
            }
            break;
        case JournalEventKind::Held:
            if (AccountRow *row = rowAt(rowOfClock(event.clockId));
                row && touches(changes, LedgerChange::ClockTimeChanged, event.clockId)) {
                if (event.day.isValid())
                    decide(*row, AccountRow::EarlierDay, QString(), QDateTime());
                else if (row->fate != AccountRow::Refused)
                    decide(*row, AccountRow::Refused, event.message, event.at);
            }
            break;
        case JournalEventKind::Failure:
            // Written when a journal starts afresh; one the fold holds already is no news.
            if (const FailureEntry *entry = m_fold.failure(event.recordId);
                entry && touches(changes, LedgerChange::FailureInserted, event.recordId))
                failure(*entry, event);
            break;
        case JournalEventKind::StageReport:
            break; // what the timing service told: no time of this station
        }
    }

    void arrived(quint64 clockId, const JournalEvent &event)
    {
        // A line without any time is noise, no time the clock took.
        if (!event.checksumWrong && timesInClockLine(event.clockLine) == 0) {
            m_noise.insert(clockId);
            return;
        }
        AccountRow row;
        row.clockLine = event.clockLine;
        row.arrived = event.at;
        row.manual = event.kind == JournalEventKind::ManualEntry;
        row.damaged = event.checksumWrong;
        if (!row.manual && !row.damaged)
            row.runningNumber = clockRunningNumber(event.clockLine);
        m_byClock.insert(clockId, rows.size());
        rows << row;
    }

    void sent(const RecordInFlight &record, const QDateTime &at)
    {
        AccountRow *row = rowOrGone(record.clockId, record.entry.clockLine, at);
        if (!row)
            return;
        row->stage = record.entry.stage;
        row->timeType = record.entry.timeType;
        row->startNumber = record.entry.startNumber;
        decide(*row, AccountRow::Underway, QString(), at);
    }

    void outcome(const RecordInFlight &record, const JournalEvent &event,
                 const LedgerChanges &changes)
    {
        // An older journal named the id a held resent record's time has from here on.
        const quint64 renamed = firstId(changes, LedgerChange::ClockTimeInserted);
        if (renamed != 0 && renamed != record.clockId && m_byClock.contains(record.clockId))
            m_byClock.insert(renamed, m_byClock.take(record.clockId));
        AccountRow *row = rowAt(rowOfClock(renamed != 0 ? renamed : record.clockId));
        if (!row)
            return;
        switch (event.result) {
        case RecordResult::Confirmed:
            row->storings << AccountRow::Storing{row->startNumber, row->stage, row->timeType,
                                                 event.message, event.at};
            decide(*row, AccountRow::Stored, event.message, event.at);
            break;
        case RecordResult::Failed:
            decide(*row, AccountRow::Failure, event.message, event.at);
            break;
        case RecordResult::NotStored:
        case RecordResult::Returned:
        case RecordResult::Rejected:
            // A resent record goes back to the failure list, whose entry is the time.
            decide(*row,
                   firstId(changes, LedgerChange::FailureInserted) != 0 ? AccountRow::Failure
                                                                        : AccountRow::Refused,
                   event.message, event.at);
            break;
        }
    }

    void failure(const FailureEntry &entry, const JournalEvent &event)
    {
        // One of the day's times, or one whose arrival lies in a journal that is gone.
        const bool known = rowOfClock(entry.clockId) >= 0;
        AccountRow *row = rowOrGone(entry.clockId, entry.clockLine, event.at);
        if (!row)
            return;
        row->stage = entry.stage;
        row->timeType = entry.timeType;
        row->startNumber = entry.startNumber;
        decide(*row, AccountRow::Failure, entry.reason, known ? row->decided : event.at);
    }

    // A journal after the first was begun by a start from the state the one before left: the
    // ledger of that start restored it, and so does the fold here. A failure entry's time is
    // known from then on by when it was sent, as the live ledger knows it, so that the open
    // times the journal writes again are the same ones to the fold.
    void startedAfresh()
    {
        endOfRun();
        RecoveredJournal left;
        left.clockTimes = m_fold.clockTimes();
        left.failures = m_fold.failures();
        left.highestClockId = m_fold.lastClockId();
        left.highestRecordId = m_fold.lastRecordId();
        m_fold.restore(left);
    }

    // A new run: what was on its way when the one before ended never got its answer.
    void endOfRun()
    {
        for (const LedgerChange &change : m_fold.endOfRun()) {
            if (change.kind != LedgerChange::FailureInserted)
                continue;
            const FailureEntry *entry = m_fold.failure(change.id);
            if (AccountRow *row = entry ? rowAt(rowOfClock(entry->clockId)) : nullptr)
                decide(*row, AccountRow::Failure, unansweredReason(), row->decided);
        }
    }

    static void decide(AccountRow &row, AccountRow::Fate fate, const QString &message,
                       const QDateTime &at)
    {
        row.fate = fate;
        row.message = message;
        row.decided = at;
    }

    static quint64 firstId(const LedgerChanges &changes, LedgerChange::Kind kind)
    {
        for (const LedgerChange &change : changes)
            if (change.kind == kind)
                return change.id;
        return 0;
    }
    static bool touches(const LedgerChanges &changes, LedgerChange::Kind kind, quint64 id)
    {
        return changes.contains(LedgerChange{kind, id});
    }

    int rowOfClock(quint64 clockId) const { return m_byClock.value(clockId, -1); }
    AccountRow *rowAt(int index) { return index >= 0 ? &rows[index] : nullptr; }
    // The row of a time a record or a failure entry names; one of its own when the time's
    // arrival lies in a journal that is gone. None for a line of noise.
    AccountRow *rowOrGone(quint64 clockId, const QString &clockLine, const QDateTime &at)
    {
        if (AccountRow *row = rowAt(rowOfClock(clockId)))
            return row;
        if (m_noise.contains(clockId))
            return nullptr;
        AccountRow row;
        row.clockLine = clockLine;
        row.arrived = at;
        row.runningNumber = clockRunningNumber(clockLine);
        m_byClock.insert(clockId, rows.size());
        rows << row;
        return &rows.last();
    }

    LedgerState m_fold;
    int m_files = 0;
    QHash<quint64, int> m_byClock; // the fold's clock id -> row
    QSet<quint64> m_noise;         // the fold's clock ids of lines without a time
};

// The time of day a row's clock line holds, to the millisecond; none for a driving time or a
// damaged line.
std::optional<QTime> takenAt(const AccountRow &row)
{
    return clockTimeOfDay(row.clockLine);
}

// One row for each time the clock took: a line into which its records ran together gives a row
// for each, with its own time and running number, and shares what became of the line.
QVector<AccountRow> oneRowPerTime(QVector<AccountRow> rows)
{
    QVector<AccountRow> result;
    result.reserve(rows.size());
    for (AccountRow &row : rows) {
        const QStringList records = row.manual ? QStringList() : clockRecordsInLine(row.clockLine);
        if (records.size() < 2) {
            result.append(std::move(row));
            continue;
        }
        for (const QString &record : records) {
            AccountRow time = row;
            time.clockLine = record;
            time.runningNumber = row.damaged ? std::nullopt : clockRunningNumber(record);
            result.append(std::move(time));
        }
    }
    return result;
}

// Clock order: as the clock delivered them; a time typed in goes after the last clock time of its
// day that is not later than it, where it would have stood on the strip, and after the times
// typed in for the same place that are not later either.
QVector<AccountRow> inClockOrder(QVector<AccountRow> rows)
{
    struct Typed
    {
        AccountRow *row;
        std::optional<QTime> time;
        int place; // the number of clock times before it
    };
    QVector<Typed> typed;
    for (AccountRow &row : rows)
        if (row.manual)
            typed << Typed{&row, takenAt(row), 0};
    if (typed.isEmpty())
        return rows;

    // A day's clock times by time of day, each with the last place in clock order of those up to
    // it: a typed time's place is found by halving.
    struct Taken
    {
        QTime time;
        int place;
    };
    QVector<AccountRow *> clock;
    QHash<QDate, QVector<Taken>> byDay;
    for (AccountRow &row : rows) {
        if (row.manual)
            continue;
        clock << &row;
        if (const std::optional<QTime> time = takenAt(row))
            byDay[row.arrived.date()] << Taken{*time, int(clock.size())};
    }
    for (QVector<Taken> &day : byDay) {
        std::stable_sort(day.begin(), day.end(),
                         [](const Taken &a, const Taken &b) { return a.time < b.time; });
        for (int at = 1; at < day.size(); ++at)
            day[at].place = std::max(day[at].place, day[at - 1].place);
    }
    for (Typed &time : typed) {
        const auto day = byDay.constFind(time.row->arrived.date());
        if (!time.time) {
            time.place = clock.size();
        } else if (day != byDay.constEnd()) {
            const auto later = std::upper_bound(
                day->begin(), day->end(), *time.time,
                [](const QTime &at, const Taken &taken) { return at < taken.time; });
            time.place = later == day->begin() ? 0 : (later - 1)->place;
        }
    }
    // Times typed in for the same place by their time of day; one without a time after them.
    std::stable_sort(typed.begin(), typed.end(), [](const Typed &a, const Typed &b) {
        if (a.place != b.place)
            return a.place < b.place;
        if (a.time.has_value() != b.time.has_value())
            return a.time.has_value();
        return a.time && *a.time < *b.time;
    });
    QVector<AccountRow> ordered;
    ordered.reserve(rows.size());
    int next = 0;
    for (int place = 0; place <= clock.size(); ++place) {
        for (; next < typed.size() && typed[next].place == place; ++next)
            ordered.append(std::move(*typed[next].row));
        if (place < clock.size())
            ordered.append(std::move(*clock[place]));
    }
    return ordered;
}

QString typeLabel(const QString &stage, const QString &timeType)
{
    return QStringLiteral("WP %1 %2").arg(stage, timeType);
}

// Running numbers the clock printed that never arrived, in the day's rows in clock order.
//
// Only a sound record's number counts: that of a record whose checksum failed may be wrong. A
// number the checksum let through (or that of a clock without checksums) may still be misread:
// one outside the numbers before and after it while those two go on in order (2, 8, 4: the 3
// read as 8) is a stray, and stands for a record whose number is unknown. The other numbers
// fall into runs, a new one wherever a number is not above the one before it: the clock started
// afresh (or printed a record again), which loses nothing. Within a run the numbers between two
// that follow each other are missing, unless as many records without a number of their own
// stand between those two: strays, and times typed in from the strip.
struct Gap
{
    int before; // the rows around it
    int after;
    int first; // the numbers missing
    int last;
};

QVector<Gap> runningNumberGaps(const QVector<AccountRow> &day)
{
    QVector<int> numbered;
    for (int index = 0; index < day.size(); ++index)
        if (day[index].runningNumber)
            numbered << index;
    const auto number = [&](int at) { return *day[numbered[at]].runningNumber; };
    QVector<bool> stray(day.size(), false);
    for (int at = 1; at + 1 < numbered.size(); ++at) {
        const int before = number(at - 1);
        const int after = number(at + 1);
        stray[numbered[at]] = before < after && (number(at) < before || number(at) > after);
    }
    // How many of the rows before each one stand in for a missing number.
    QVector<int> fillingBefore(day.size() + 1, 0);
    for (int index = 0; index < day.size(); ++index)
        fillingBefore[index + 1] =
            fillingBefore[index] + (day[index].manual || stray[index] ? 1 : 0);

    QVector<Gap> gaps;
    int previous = -1;
    for (const int index : qAsConst(numbered)) {
        if (stray[index])
            continue;
        if (previous >= 0) {
            const int from = *day[previous].runningNumber;
            const int to = *day[index].runningNumber;
            const int filling = fillingBefore[index] - fillingBefore[previous + 1];
            if (to > from + 1 && to - from - 1 > filling)
                gaps << Gap{previous, index, from + 1, to - 1};
        }
        previous = index;
    }
    return gaps;
}

// Warnings of the rows shown (`wholeDay`: every row of `day` is); running numbers are looked at
// over the whole day, since a missing record belongs to no stage yet.
QStringList warningsFor(const QVector<AccountRow> &shown, const QVector<AccountRow> &day,
                        bool wholeDay)
{
    QStringList warnings;
    // A gap is the shown rows' when a time beside it is shown.
    QSet<QString> shownLines;
    if (!wholeDay)
        for (const AccountRow &row : shown)
            shownLines.insert(row.clockLine);
    for (const Gap &gap : runningNumberGaps(day))
        if (wholeDay || shownLines.contains(day[gap.before].clockLine) ||
            shownLines.contains(day[gap.after].clockLine))
            warnings << skippedRunningNumbersText(gap.first, gap.last);

    // A start number stored twice for the same stage and time type: the portal holds two times.
    QHash<QString, QVector<const AccountRow *>> stored; // "WP 3 ZIEL Startnummer 21"
    for (const AccountRow &row : shown) {
        if (row.fate != AccountRow::Stored)
            continue;
        const QString key = QLatin1String("WP ") + row.stage + QLatin1Char(' ') + row.timeType +
                            QLatin1String(" Startnummer ") + row.startNumber;
        stored[key] << &row;
    }
    QStringList twice;
    for (auto entry = stored.cbegin(); entry != stored.cend(); ++entry)
        if (entry->size() > 1)
            twice << entry.key();
    twice.sort();
    for (const QString &key : qAsConst(twice)) {
        QStringList times;
        for (const AccountRow *row : stored.value(key))
            times << row->timeOfDay();
        warnings << QString::fromUtf8("%1 mehrfach gespeichert: %2")
                        .arg(outside(key), times.join(QStringLiteral(", ")));
    }

    // Corrections: the portal still holds a time under a number it no longer goes with.
    for (const AccountRow &row : shown)
        for (const QString &correction : row.corrections())
            warnings << QStringLiteral("Zeit %1: %2").arg(row.timeOfDay(), correction);

    // Where this desk took starts and finishes of a stage, every start needs its finish.
    std::map<QString, QSet<QString>> starts;
    std::map<QString, QSet<QString>> finishes;
    for (const AccountRow &row : shown) {
        if (row.fate != AccountRow::Stored)
            continue;
        if (row.timeType.startsWith(QLatin1String("START")))
            starts[row.stage].insert(row.startNumber);
        else if (row.timeType == QLatin1String("ZIEL"))
            finishes[row.stage].insert(row.startNumber);
    }
    for (const auto &stage : starts) {
        const auto finished = finishes.find(stage.first);
        if (finished == finishes.end())
            continue;
        QStringList numbers;
        for (const QString &number : stage.second)
            if (!finished->second.contains(number))
                numbers << number;
        std::sort(numbers.begin(), numbers.end(), [](const QString &a, const QString &b) {
            return a.toInt() != b.toInt() ? a.toInt() < b.toInt() : a < b;
        });
        for (const QString &number : numbers)
            warnings << QString::fromUtf8("WP %1 Startnummer %2: Start ohne Ziel")
                            .arg(outside(stage.first), outside(number));
    }
    return warnings;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString AccountRow::timeOfDay() const
{
    static const QRegularExpression time(QStringLiteral("\\d{1,2}:\\d\\d:\\d\\d(\\.\\d+)?"));
    const QString found = time.match(clockLine).captured();
    return found.isEmpty() ? outside(excerpt(clockLine, 40)) : found;
}

QString AccountRow::fateText() const
{
    const QString why = outside(message);
    const auto withWhy = [&](const QString &what) {
        return why.isEmpty() ? what : what + QStringLiteral(": ") + why;
    };
    switch (fate) {
    case Stored:
        return withWhy(QStringLiteral("gespeichert"));
    case Deleted:
        return QString::fromUtf8("gelöscht mit „0“");
    case Refused:
        return withWhy(QStringLiteral("abgelehnt"));
    case Failure:
        return withWhy(QStringLiteral("im Sendepuffer"));
    case Underway:
        return QStringLiteral("unterwegs, noch keine Antwort");
    case Open:
        return QStringLiteral("offen");
    case EarlierDay:
        return QString::fromUtf8("zurückgehalten, vom %1").arg(dateText(arrived.date()));
    }
    return QString();
}

QStringList AccountRow::corrections() const
{
    QStringList corrections;
    // The last storing is the one that stands, as long as the time was not taken back since.
    const int standing = fate == Stored ? storings.size() - 1 : -1;
    QSet<QString> named;
    for (int index = 0; index < storings.size(); ++index) {
        const Storing &storing = storings[index];
        if (index == standing)
            continue;
        if (standing >= 0 && storing.startNumber == storings[standing].startNumber &&
            storing.stage == storings[standing].stage &&
            storing.timeType == storings[standing].timeType)
            continue; // stored again as it was: nothing to take back
        const QString key = typeLabel(storing.stage, storing.timeType) + storing.startNumber;
        if (named.contains(key))
            continue;
        named.insert(key);
        corrections << QString::fromUtf8("%1 Startnummer %2 gespeichert um %3 – beim Veranstalter "
                                         "löschen lassen")
                           .arg(outside(typeLabel(storing.stage, storing.timeType)),
                                outside(storing.startNumber), clockText(storing.at));
    }
    return corrections;
}

QString StageAccount::summary() const
{
    int fromClock = 0;
    int typed = 0;
    std::map<AccountRow::Fate, int> counts;
    for (const AccountRow &row : rows) {
        (row.manual ? typed : fromClock) += 1;
        ++counts[row.fate];
    }
    QString head = fromClock == 1 ? QStringLiteral("1 Zeit von der Uhr")
                                  : QStringLiteral("%1 Zeiten von der Uhr").arg(fromClock);
    if (typed > 0)
        head += QStringLiteral(" und %1 von Hand").arg(typed);
    const std::pair<AccountRow::Fate, const char *> parts[] = {
        {AccountRow::Stored, "gespeichert"},        {AccountRow::Deleted, "gelöscht"},
        {AccountRow::Refused, "abgelehnt"},         {AccountRow::Failure, "im Sendepuffer"},
        {AccountRow::Underway, "unterwegs"},        {AccountRow::Open, "offen"},
        {AccountRow::EarlierDay, "zurückgehalten"},
    };
    QStringList told;
    for (const auto &part : parts)
        if (counts[part.first] > 0)
            told << QStringLiteral("%1 %2")
                        .arg(counts[part.first])
                        .arg(QString::fromUtf8(part.second));
    return told.isEmpty() ? head : head + QStringLiteral(": ") + told.join(QStringLiteral(", "));
}

bool StageAccount::settled() const
{
    return std::all_of(rows.begin(), rows.end(),
                       [](const AccountRow &row) { return row.settled(); });
}

QString StageAccount::title() const
{
    const QString which =
        stage.isEmpty() ? QStringLiteral("Alle WP") : QStringLiteral("WP ") + stage;
    return QStringLiteral("%1 am %2").arg(which, dateText(day));
}

StageAccount buildStageAccount(const QVector<QByteArray> &journals, const QDate &day,
                               const QString &stage)
{
    AccountReader reader;
    for (const QByteArray &journal : journals)
        reader.read(journal);

    // The day's times, and those of earlier days that are still open or were settled today.
    QVector<AccountRow> ofDay;
    ofDay.reserve(reader.rows.size());
    bool earlier = false;
    for (AccountRow &row : reader.rows) {
        const QDate taken = row.arrived.date();
        if (taken == day || (taken < day && (!row.settled() || row.decided.date() == day))) {
            earlier = earlier || taken != day;
            ofDay.append(std::move(row));
        }
    }
    ofDay = inClockOrder(oneRowPerTime(std::move(ofDay)));

    StageAccount account;
    account.day = day;
    account.stage = stage;
    if (stage.isEmpty()) {
        account.rows = ofDay;
    } else {
        // A time never sent went with no stage: it belongs to the stage while that stage's times
        // came in, and every open one belongs to each stage until it is decided.
        QDateTime first;
        QDateTime last;
        for (const AccountRow &row : qAsConst(ofDay)) {
            if (row.stage != stage)
                continue;
            if (!first.isValid() || row.arrived < first)
                first = row.arrived;
            if (!last.isValid() || row.arrived > last)
                last = row.arrived;
        }
        for (const AccountRow &row : qAsConst(ofDay)) {
            const bool unsent = row.stage.isEmpty();
            if (row.stage == stage || (unsent && !row.settled()) ||
                (unsent && first.isValid() && first <= row.arrived && row.arrived <= last))
                account.rows << row;
        }
    }
    QVector<AccountRow> clockDay;
    if (!earlier)
        clockDay = ofDay;
    for (const AccountRow &row : qAsConst(ofDay))
        if (earlier && row.arrived.date() == day)
            clockDay << row;
    account.warnings = warningsFor(account.rows, clockDay, stage.isEmpty());
    return account;
}

QStringList accountStages(const StageAccount &account)
{
    QStringList stages;
    for (const AccountRow &row : account.rows)
        if (!row.stage.isEmpty() && !stages.contains(row.stage))
            stages << row.stage;
    std::sort(stages.begin(), stages.end(), [](const QString &a, const QString &b) {
        return a.toInt() != b.toInt() ? a.toInt() < b.toInt() : a < b;
    });
    return stages;
}

std::optional<int> lastRunningNumber(const QVector<QByteArray> &journals, const QDate &day)
{
    AccountReader reader;
    for (const QByteArray &journal : journals)
        reader.read(journal);
    // Rows stand in the order their times first came: a time written again stays in its place.
    const QVector<AccountRow> rows = oneRowPerTime(std::move(reader.rows));
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        if (row->arrived.date() == day && row->runningNumber && !row->manual)
            return row->runningNumber;
    return std::nullopt;
}

QByteArray accountCsv(const StageAccount &account)
{
    QString csv =
        QStringLiteral("Uhr-Nr.;Uhrzeit;WP;Zeitart;Startnummer;Verbleib;Zeitpunkt;Hinweis\r\n");
    for (const AccountRow &row : account.rows) {
        QStringList notes = row.corrections();
        if (row.manual)
            notes.prepend(QStringLiteral("von Hand eingegeben"));
        const QStringList fields = {
            row.runningNumber ? QString::number(*row.runningNumber) : QString(),
            row.timeOfDay(),
            outside(row.stage),
            outside(row.timeType),
            outside(row.startNumber),
            row.fateText(),
            row.decided.isValid() ? row.decided.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                  : QString(),
            notes.join(QStringLiteral("; "))};
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        csv += quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

QString accountHtml(const StageAccount &account, const QString &event)
{
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<h2>%1</h2>").arg(escaped(account.title()));
    // What came after it was read is not on the sheet: the sheet says when that was.
    if (account.readAt.isValid())
        html += QStringLiteral("<p>Stand %1</p>").arg(clockText(account.readAt));
    if (!event.isEmpty())
        html += QStringLiteral("<p>Veranstaltung: %1</p>").arg(escaped(outside(event)));
    html += QStringLiteral("<p style=\"font-weight:bold; color:%1\">%2</p>")
                .arg(account.settled() ? QStringLiteral("#000000") : QStringLiteral("#b00000"),
                     escaped(account.summary()));
    if (!account.warnings.isEmpty()) {
        html += QStringLiteral("<p><b>Hinweise</b></p><ul>");
        for (const QString &warning : account.warnings)
            html += QStringLiteral("<li>%1</li>").arg(escaped(warning));
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                           "<thead><tr><th>Uhr-Nr.</th><th>Uhrzeit</th><th>WP</th><th>Zeitart</th>"
                           "<th>Startnr.</th><th>Verbleib</th><th>Zeitpunkt</th></tr></thead>");
    for (const AccountRow &row : account.rows) {
        QString fate = escaped(row.fateText());
        if (row.manual)
            fate += QStringLiteral("<br/><i>von Hand eingegeben</i>");
        for (const QString &correction : row.corrections())
            fate += QStringLiteral("<br/><b>%1</b>").arg(escaped(correction));
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td><td>%7</td></tr>")
                    .arg(row.runningNumber ? QString::number(*row.runningNumber) : QString(),
                         escaped(row.timeOfDay()), escaped(outside(row.stage)),
                         escaped(outside(row.timeType)), escaped(outside(row.startNumber)), fate,
                         row.decided.isValid() ? clockText(row.decided) : QString());
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

QString skippedRunningNumbersText(int first, int last)
{
    const QString which =
        first == last ? QString::number(first) : QStringLiteral("%1 bis %2").arg(first).arg(last);
    return QString::fromUtf8("Uhr-Nr. %1 nicht empfangen — vom Streifen eingeben").arg(which);
}
