#include "dispatch/portalrecords.h"
#include "dispatch/timeledger.h"
#include "journal/journalrecovery.h"
#include "testwindow.h"
#include "ui/ledgerviews.h"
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
        const int bottom = ledger.clockTimes().size() - 1;
        switch (letter) {
        case 'c':
            ledger.receiveClockLine(QTime(10, 0).addSecs(++m_second).toString("hh:mm:ss.z"));
            break;
        case 'e':
            ledger.enterTime(QStringLiteral("Zeiteingabe    09:00:00.000"));
            break;
        case '0':
            ledger.deleteTime(0);
            break;
        case 'd':
            ledger.deleteTime(bottom);
            break;
        case 'T':
            ledger.moveToTop(bottom);
            break;
        case 'M':
            ledger.moveToTop(1);
            break;
        case 's': {
            const PortalRecord record{"7", "3", "ZIEL", ledger.clockTimes().at(0).clockLine};
            ledger.settle(ledger.sendTime(0, record, "36000.1"), RecordResult::Confirmed, "ok");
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
    void onlyTheTopRowIsGrey_data();
    void onlyTheTopRowIsGrey();
    void selectedTopRowShowsItsMarks_data();
    void selectedTopRowShowsItsMarks();
};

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
        QCOMPARE(views.clockList.count(), views.ledger.clockTimes().size());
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
    ledger->receiveClockLine("ABC10:00:00.11", !held);
    ledger->receiveClockLine("ABC10:00:01.22");
    if (held) {
        const PortalRecord record{"7", "3", "ZIEL", "ABC10:00:00.11"};
        ledger->settle(ledger->sendTime(0, record, "36000.1"), RecordResult::NotStored,
                       "Zeit bereits vorhanden");
        QVERIFY(ledger->clockTimes().at(0).held);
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
