// The end-of-stage account of a long day, built from the journal files and shown in its window,
// beside reading the same files alone. Prints a row of a Markdown table; never fails on a figure.
//   zeitlotse-account-bench [events]
#include "journal/journalfiles.h"
#include "longday.h"
#include "measure.h"
#include "ui/accountwindow.h"

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int events = argc > 1 ? atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    QFile journal(dir.filePath(journalFileName()));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(Measure::longDay(events)) < 0)
        return 1;
    journal.close();
    const QDate day(2026, 12, 16);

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
    return 0;
}
