#include "dispatch/portalrecords.h"
#include "dispatch/timeledger.h"
#include "journal/journalrecovery.h"
#include "testwindow.h"
#include "ui/ledgerviews.h"
#include "ui/listmarks.h"
#include "ui/listrowlayout.h"
#include "ui/mainwindow.h"

#include <QImage>
#include <QListWidget>
#include <QtTest>

#include <functional>

namespace {

const QBrush topMark(Qt::lightGray);

// The three lists of the ledger with the window's row layout, here set after the views.
struct Views
{
    TimeLedger ledger;
    QListWidget clockList, sentList, failList;
    LedgerViews views{ledger, &clockList, &sentList, &failList};

    Views()
    {
        for (QListWidget *list : {&clockList, &sentList, &failList})
            useFastRowLayout(list);
    }

    // A step of the day: c a clock line below, e a time typed in on top, 0 the top one deleted,
    // d the bottom one deleted, T the bottom one to the top, M the second one to the top,
    // s the top one sent and confirmed, R all shown afresh from a journal's state.
    void step(char letter)
    {
        const auto idAt = [this](int row) {
            const QVector<OpenClockTime> &times = ledger.state().clockTimes();
            return row >= 0 && row < times.size() ? times.at(row).clockId : 0;
        };
        const int bottom = ledger.state().clockTimes().size() - 1;
        switch (letter) {
        case 'c':
            ledger.receiveClockLine(QTime(10, 0).addSecs(++m_second).toString("hh:mm:ss.z"));
            break;
        case 'e':
            ledger.enterTime(QStringLiteral("Zeiteingabe    09:00:00.000"));
            break;
        case '0':
            ledger.deleteTime(idAt(0));
            break;
        case 'd':
            ledger.deleteTime(idAt(bottom));
            break;
        case 'T':
            ledger.moveToTop(idAt(bottom));
            break;
        case 'M':
            ledger.moveToTop(idAt(1));
            break;
        case 's': {
            const PortalRecord record{"7", "3", "ZIEL",
                                      ledger.state().clockTimes().at(0).clockLine};
            ledger.settle(ledger.sendTime(idAt(0), record, "36000.1"), RecordResult::Confirmed,
                          "ok");
            break;
        }
        case 'R':
            // As a restart shows it: the open state kept as a fresh journal and read back.
            ledger.restore(recoverJournal(freshJournal(ledger, QDateTime::currentDateTime())));
            break;
        }
    }

private:
    int m_second = 0;
};

int pixelsIn(const QImage &image, const QRect &rect, const std::function<bool(QColor)> &matches)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += matches(image.pixelColor(x, y));
    return count;
}

} // namespace

class TestListMarks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clockTimeLooks_data();
    void clockTimeLooks();
    void sentEntryLooks_data();
    void sentEntryLooks();
    void rowTexts_data();
    void rowTexts();
    void onlyTheTopRowIsGrey_data();
    void onlyTheTopRowIsGrey();
    void selectedTopRowShowsItsMarks_data();
    void selectedTopRowShowsItsMarks();
};

namespace {

const PortalRecord record12{"12", "3", "ZIEL", "10:00:00.11"};

// The clock time in row 0 of a ledger made to hold it as the case says.
void makeClockTime(TimeLedger &ledger, const QByteArray &state)
{
    quint64 clockId = 0;
    if (state == "damaged")
        clockId = ledger.receiveClockLine("10:00:00.11", true);
    else if (state == "two times")
        clockId = ledger.receiveClockLine("10:00:00.11\r\nABC10:00:01.22");
    else if (state == "no time")
        clockId = ledger.receiveClockLine("\x01\x02?");
    else
        clockId = ledger.receiveClockLine("10:00:00.11");
    if (state == "in flight" || state == "held" || state == "held, tip like HTML") {
        const quint64 id = ledger.sendTime(clockId, record12, "36000.1");
        if (state != "in flight")
            ledger.settle(id, RecordResult::NotStored,
                          state == "held" ? "Zeit bereits vorhanden" : "<b>Zeit</b> vorhanden");
    }
}

} // namespace

// Each state of a clock time has its own look; the top row adds its grey to it, and a row below
// shows none.
void TestListMarks::clockTimeLooks_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QColor>("foreground"); // invalid: the list's own
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("toolTip"); // the reason, then the clock's record
    QTest::newRow("free") << QByteArray("free") << QColor() << false << "10:00:00.11";
    QTest::newRow("in flight") << QByteArray("in flight") << QColor(Qt::darkGray) << true
                               << "10:00:00.11";
    QTest::newRow("held") << QByteArray("held") << QColor(Qt::red) << false
                          << "Startnummer 12: Zeit bereits vorhanden\n10:00:00.11";
    QTest::newRow("held, tip like HTML")
        << QByteArray("held, tip like HTML") << QColor(Qt::red) << false
        << "<qt>Startnummer 12: &lt;b&gt;Zeit&lt;/b&gt; vorhanden<br>10:00:00.11</qt>";
    QTest::newRow("damaged") << QByteArray("damaged") << QColor(Qt::red) << false
                             << "Prüfsumme falsch\n10:00:00.11";
    QTest::newRow("two times") << QByteArray("two times") << QColor(Qt::red) << false
                               << "mehrere Zeiten in einer Zeile\n10:00:00.11\r\nABC10:00:01.22";
    QTest::newRow("no time") << QByteArray("no time") << QColor(Qt::gray) << false
                             << "keine Zeit in dieser Zeile\n\x01\x02?";
}

void TestListMarks::clockTimeLooks()
{
    QFETCH(QByteArray, state);
    QFETCH(QColor, foreground);
    QFETCH(bool, italic);
    QFETCH(QString, toolTip);
    Views views;
    makeClockTime(views.ledger, state);
    const quint64 other = views.ledger.receiveClockLine("10:00:02.33");
    const QString text = views.clockList.item(0)->text();
    // On top with the grey, then below without it, after the other time was moved up.
    for (const int row : {0, 1}) {
        if (row == 1)
            views.ledger.moveToTop(other);
        const QListWidgetItem *item = views.clockList.item(row);
        QCOMPARE(item->text(), text);
        QCOMPARE(item->foreground().style(), foreground.isValid() ? Qt::SolidPattern : Qt::NoBrush);
        if (foreground.isValid())
            QCOMPARE(item->foreground().color(), foreground);
        QCOMPARE(item->font().italic(), italic);
        QCOMPARE(item->toolTip(), toolTip);
        QCOMPARE(item->background(), row == 0 ? topMark : QBrush());
    }
}

void TestListMarks::sentEntryLooks_data()
{
    QTest::addColumn<int>("result"); // RecordResult; -1 for none yet
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("waiting") << -1 << QColor() << "10:00:00.11";
    QTest::newRow("stored") << int(RecordResult::Confirmed) << QColor(Qt::green) << "10:00:00.11";
    QTest::newRow("not stored") << int(RecordResult::NotStored) << QColor(Qt::red)
                                << "Zeit bereits vorhanden\n10:00:00.11";
}

void TestListMarks::sentEntryLooks()
{
    QFETCH(int, result);
    QFETCH(QColor, background);
    QFETCH(QString, toolTip);
    Views views;
    const quint64 clockId = views.ledger.receiveClockLine("10:00:00.11");
    const quint64 id = views.ledger.sendTime(clockId, record12, "36000.1");
    if (result >= 0)
        views.ledger.settle(id, RecordResult(result), "Zeit bereits vorhanden");
    QCOMPARE(views.sentList.count(), 1);
    const QListWidgetItem *entry = views.sentList.item(0);
    QCOMPARE(entry->text(), QString("10:00:00.11   ZIEL   Startnr. 12"));
    QCOMPARE(entry->background().style(), background.isValid() ? Qt::SolidPattern : Qt::NoBrush);
    if (background.isValid())
        QCOMPARE(entry->background().color(), background);
    QCOMPARE(entry->toolTip(), toolTip);
}

// Each list's row, read at a glance: the time of day first, then (sent) the time type and the
// start number, the clock's running number marked as such; the clock's record as it came is the
// tip, after any reason.
void TestListMarks::rowTexts_data()
{
    QTest::addColumn<QString>("list"); // clock, sent, deleted, failure
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("toolTip");
    const QString numbered = "AN  700    9 M4 03:58:39.90000";
    QTest::newRow("clock, numbered") << "clock" << numbered << ""
                                     << "03:58:39.90000   Uhr-Nr. 9" << numbered;
    QTest::newRow("clock, typed in") << "clock"
                                     << "Zeiteingabe    09:00:00.000"
                                     << ""
                                     << "09:00:00.000   Zeiteingabe"
                                     << "Zeiteingabe    09:00:00.000";
    QTest::newRow("clock, one-digit hour") << "clock"
                                           << "9:05:12.3"
                                           << ""
                                           << "9:05:12.3"
                                           << "9:05:12.3";
    QTest::newRow("clock, text before the time, no number") << "clock"
                                                            << "Kanal 1 10:04:55.05"
                                                            << ""
                                                            << "10:04:55.05"
                                                            << "Kanal 1 10:04:55.05";
    QTest::newRow("clock, a number beside an unreadable time")
        << "clock"
        << "AN  700    9 M4 03:5x:39.90000"
        << ""
        << "AN  700    9 M4 03:5x:39.90000"
        << "keine Zeit in dieser Zeile\nAN  700    9 M4 "
           "03:5x:39.90000";
    QTest::newRow("sent ZIEL") << "sent" << numbered << "ZIEL"
                               << "03:58:39.90000   ZIEL   Startnr. 8   Uhr-Nr. 9" << numbered;
    QTest::newRow("sent START A-B")
        << "sent" << numbered << "START A-B"
        << "03:58:39.90000   START   Startnr. 8   Uhr-Nr. 9" << numbered;
    QTest::newRow("sent FAHRZEIT, typed in") << "sent"
                                             << "Zeiteingabe    09:00:00.000"
                                             << "FAHRZEIT"
                                             << "09:00:00.000   FAHRZEIT   Startnr. 8   Zeiteingabe"
                                             << "Zeiteingabe    09:00:00.000";
    QTest::newRow("deleted") << "deleted" << numbered << ""
                             << "03:58:39.90000   gelöscht   Uhr-Nr. 9" << numbered;
    QTest::newRow("failure") << "failure" << numbered << "START A-B"
                             << "03:58:39.90000   WP 3   START A-B   Startnr. 8   Uhr-Nr. 9"
                             << "keine Verbindung\n" + numbered;
}

void TestListMarks::rowTexts()
{
    QFETCH(QString, list);
    QFETCH(QString, clockLine);
    QFETCH(QString, timeType);
    QFETCH(QString, row);
    QFETCH(QString, toolTip);
    Views views;
    const quint64 clockId = clockLine.startsWith("Zeiteingabe")
                                ? views.ledger.enterTime(clockLine)
                                : views.ledger.receiveClockLine(clockLine);
    QListWidget *shown = &views.clockList;
    if (list == "deleted") {
        views.ledger.deleteTime(clockId);
        shown = &views.sentList;
    } else if (list != "clock") {
        const quint64 id =
            views.ledger.sendTime(clockId, PortalRecord{"8", "3", timeType, clockLine}, "1.0");
        if (list == "failure") {
            views.ledger.settle(id, RecordResult::Failed, "keine Verbindung");
            shown = &views.failList;
        } else {
            shown = &views.sentList;
        }
    }
    QCOMPARE(shown->count(), 1);
    QCOMPARE(shown->item(0)->text(), row);
    QCOMPARE(shown->item(0)->toolTip(), toolTip);
    // The journal keeps the records' own texts: only the row is arranged for the eye.
    if (list == "sent")
        QVERIFY(views.ledger.state().sentEntry(0).text.endsWith(" | 8 | " + clockLine));
}

void TestListMarks::onlyTheTopRowIsGrey_data()
{
    QTest::addColumn<QByteArray>("steps");
    QTest::newRow("clock lines below") << QByteArray("ccc");
    QTest::newRow("typed in on top") << QByteArray("cce");
    QTest::newRow("into an empty list") << QByteArray("c0c");
    QTest::newRow("top deleted") << QByteArray("ccc0");
    QTest::newRow("bottom deleted") << QByteArray("ccc00cd");
    QTest::newRow("top sent") << QByteArray("cccs");
    QTest::newRow("bottom to the top") << QByteArray("cccT");
    QTest::newRow("second to the top") << QByteArray("cccM");
    QTest::newRow("shown afresh") << QByteArray("cccTR");
    QTest::newRow("all gone") << QByteArray("cc00");
}

void TestListMarks::onlyTheTopRowIsGrey()
{
    QFETCH(QByteArray, steps);
    Views views;
    for (const char letter : steps) {
        views.step(letter);
        QCOMPARE(views.clockList.count(), views.ledger.state().clockTimes().size());
        for (int row = 0; row < views.clockList.count(); ++row)
            QVERIFY2(views.clockList.item(row)->background() == (row == 0 ? topMark : QBrush()),
                     qPrintable(QStringLiteral("row %1 after %2").arg(row).arg(letter)));
    }
}

void TestListMarks::selectedTopRowShowsItsMarks_data()
{
    QTest::addColumn<bool>("held"); // or a wrong checksum
    QTest::newRow("held") << true;
    QTest::newRow("wrong checksum") << false;
}

// The top row is the selected one while the operator reads it: its grey and its red text must
// show through the selection.
void TestListMarks::selectedTopRowShowsItsMarks()
{
    QFETCH(bool, held);
    ScratchDirectory dir;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *list = window.findChild<QListWidget *>("UhrlistWidget");
    auto *ledger = window.findChild<TimeLedger *>("timeLedger");
    QVERIFY(list && ledger);
    const quint64 clockId = ledger->receiveClockLine("ABC10:00:00.11", !held);
    ledger->receiveClockLine("ABC10:00:01.22");
    if (held) {
        const PortalRecord record{"7", "3", "ZIEL", "ABC10:00:00.11"};
        ledger->settle(ledger->sendTime(clockId, record, "36000.1"), RecordResult::NotStored,
                       "Zeit bereits vorhanden");
        QVERIFY(ledger->state().clockTimes().at(0).held);
    }
    list->setCurrentRow(0);
    QVERIFY(list->item(0)->isSelected());
    QVERIFY(waitUntil([&] { return list->visualItemRect(list->item(0)).isValid(); }));

    const QRect top = list->visualItemRect(list->item(0));
    const QImage image = list->viewport()->grab().toImage();
    const QColor highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
    const int red = pixelsIn(
        image, top, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    const int grey = pixelsIn(image, top, [](QColor c) { return c == QColor(Qt::lightGray); });
    const int selection = pixelsIn(image, top, [&](QColor c) { return c == highlight; });
    QVERIFY2(red >= 10, qPrintable(QString::number(red)));
    QVERIFY2(grey * 2 >= top.width() * top.height(), qPrintable(QString::number(grey)));
    QVERIFY2(selection >= top.width(), qPrintable(QString::number(selection))); // still seen
}

QTEST_MAIN(TestListMarks)
#include "tst_listmarks.moc"
