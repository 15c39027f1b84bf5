// The end-of-stage account of a long day, built from the journal files and shown in its window,
// beside reading the same files alone; and the account of a day of 20000 times whose running
// numbers have gaps, beside a day without. Prints rows of a Markdown table; never fails on a
// figure.
//   zeitlotse-account-bench [events]
#include "dispatch/sendrules.h"
#include "journal/journalfiles.h"
#include "journal/stageaccount.h"
#include "longday.h"
#include "measure.h"
#include "ui/accountwindow.h"

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

const QDate Day(2026, 12, 16);

// A day of `times` times a second apart, each stored under a start number of its own: clock
// times that carry the clock's running number, of which one in `every` never arrives (none for
// 0), and every other one of those typed in from the strip.
QByteArray numberedDay(int times, int every)
{
    const QDateTime start(Day, QTime(6, 0), Qt::OffsetFromUTC, 3600);
    QByteArrayList lines;
    quint64 clockId = 0, recordId = 0;
    const auto store = [&](const QString &line, const QDateTime &at, bool typed) {
        lines << journalLine(typed ? JournalEvent::manualEntry(++clockId, line, at)
                                   : JournalEvent::clockLineReceived(++clockId, line, at));
        const QString value = QString::number(at.time().msecsSinceStartOfDay() / 1000) + ".0";
        lines << journalLine(JournalEvent::recordSent(++recordId, clockId, "7", "ZIEL",
                                                      QString::number(clockId), value, line,
                                                      RequestKind::Portal, at));
        lines << journalLine(
            JournalEvent::outcome(recordId, RecordResult::Confirmed, "Zeit gespeichert", at));
    };
    int lost = 0;
    for (int number = 1; int(clockId) < times; ++number) {
        const QDateTime at = start.addSecs(number);
        if (every > 0 && number % every == 0) {
            if (++lost % 2 == 0)
                store(manualEntryLine(at.time()), at.addSecs(30), true);
            continue;
        }
        store(QStringLiteral("AN  700 %1 M4 %2000")
                  .arg(number, 5)
                  .arg(at.time().toString(QStringLiteral("hh:mm:ss.zz"))),
              at, false);
    }
    return journalHeader(start) + lines.join();
}

// The account of the day read from its journal file and built, in milliseconds (median of 11).
double accountMs(const QByteArray &journal, int *warnings)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(journalFileName()));
    if (!file.open(QIODevice::WriteOnly) || file.write(journal) < 0)
        return -1;
    file.close();
    return Measure::medianMs(11, [&] {
        QStringList problems;
        *warnings = buildStageAccount(readJournalFiles(dir.path(), &problems), Day).warnings.size();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int events = argc > 1 ? atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    QFile journal(dir.filePath(journalFileName()));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(Measure::longDay(events)) < 0)
        return 1;
    journal.close();
    const QDate day = Day;

    AccountWindow account(dir.path());
    account.show();
    int rows = 0;
    // Read, built, the table filled and painted.
    const double shown = Measure::medianMs(11, [&] {
        account.showAccount(day, QString());
        account.repaint();
        rows = account.findChild<QTableWidget *>()->rowCount();
    });
    qint64 bytes = 0;
    const double reading = Measure::medianMs(11, [&] {
        QStringList problems;
        bytes = 0;
        for (const QByteArray &content : readJournalFiles(dir.path(), &problems))
            bytes += content.size();
    });
    Measure::row(QStringLiteral("End-of-stage account: a day of %1 events (%2 KiB, %3 times) read "
                                "from the journal, built and shown in its window (median of 11)")
                     .arg(events)
                     .arg(bytes / 1024)
                     .arg(rows),
                 Measure::ms(shown, 1),
                 QStringLiteral("reading the journal alone %1").arg(Measure::ms(reading, 1)),
                 QString::number(shown / reading, 'f', 2), QStringLiteral("under 200 ms"),
                 shown < 200 ? QStringLiteral("met") : QStringLiteral("not met"));

    const int times = 20000;
    int none = 0;
    const double withoutGaps = accountMs(numberedDay(times, 0), &none);
    for (const int every : {100, 10, 2}) {
        int warnings = 0;
        const double withGaps = accountMs(numberedDay(times, every), &warnings);
        Measure::row(
            QStringLiteral("End-of-stage account: a day of %1 times, the clock's running "
                           "numbers with one in %2 missing and every other one of those typed "
                           "in (%3 warnings), read from the journal and built (median of 11)")
                .arg(times)
                .arg(every)
                .arg(warnings),
            Measure::ms(withGaps, 1),
            QStringLiteral("the same day without gaps %1").arg(Measure::ms(withoutGaps, 1)),
            QString::number(withGaps / withoutGaps, 'f', 2), QStringLiteral("under 200 ms"),
            withGaps < 200 ? QStringLiteral("met") : QStringLiteral("not met"));
    }
    return 0;
}
