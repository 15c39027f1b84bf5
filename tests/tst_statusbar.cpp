// The status bar: the permanent field of the times not yet at the portal, beside the status
// tips of the widgets.
#include "eventwindow.h"
#include "virtualserialline.h"

#include <QAction>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QtTest>

namespace {

// Gives the expected text of the field, in its fixed order: waiting, on their way, failed,
// refused. So counts(2, 0, 0, 1) is "offen 2 · unterwegs 0 · Sendepuffer 0 · abgelehnt 1".
QString counts(int open, int underway, int failures, int held)
{
    return QString::fromUtf8("offen %1 · unterwegs %2 · Sendepuffer %3 · abgelehnt %4")
        .arg(open)
        .arg(underway)
        .arg(failures)
        .arg(held);
}

bool isRed(const QLabel *field)
{
    return field->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countsFollowTheTimes();
    void statusTipsShowBesideTheCounts();
};

void TestStatusBar::countsFollowTheTimes()
{
    EventWindow ew;
    // The answering lambda below holds this variable by reference and reads it at each request, so
    // an assignment further down decides how the next record is answered.
    enum { Store, Refuse, Drop, StoreLate } portal = Store;
    ew.answerTimeRecords = [&](const RecordedRequest &) {
        switch (portal) {
        // The refusal travels with HTTP 200; the 400 stands only in the JSON body. The time must
        // then count as refused, not as a failure.
        case Refuse:
            return ScriptedAnswer::reply(200, R"({"status":400,"msg":"Zeit bereits vorhanden"})");
        case Drop:
            return ScriptedAnswer::of(ScriptedAnswer::Drop);
        // The delay keeps both records on their way long enough for the wait below to see them
        // there before they are stored.
        case StoreLate:
            return stored("Zeit gespeichert", 1500);
        case Store:
            break;
        }
        return stored();
    };
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    auto *field = ew.window.findChild<QLabel *>("openCountsField");
    QVERIFY(field);
    QCOMPARE(field->parentWidget(), ew.window.statusBar());
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), counts(0, 0, 0, 0));
    QVERIFY(!isRed(field));

    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    VirtualSerialLine line;
    QVERIFY(connectClockPort(ew.window, line.portName()));
    QVERIFY(line.write("ABC10:00:01.1\r\nABC10:00:02.2\r\n\x01\x02\r\nABC10:00:03.3\r\n"));
    QVERIFY2(waitUntil([&] { return field->text() == counts(3, 0, 0, 0); }, 5000),
             qPrintable(field->text())); // the noise line is no time
    QVERIFY(!isRed(field));

    // From three waiting times one goes out as number 7 and is refused: two still wait, one is
    // held.
    portal = Refuse;
    ew.confirm("7");
    QVERIFY2(waitUntil([&] { return field->text() == counts(2, 0, 0, 1); }),
             qPrintable(field->text()));
    QVERIFY(isRed(field));
    ew.confirm("0"); // the refused time deleted
    QVERIFY(waitUntil([&] { return field->text() == counts(2, 0, 0, 0); }));
    QVERIFY(!isRed(field));

    portal = Drop;
    ew.confirm("8");
    QVERIFY2(waitUntil([&] { return field->text() == counts(1, 0, 1, 0); }),
             qPrintable(field->text()));
    QVERIFY(isRed(field));

    // Must come before the resend is triggered, or the entry would be dropped again. The resend
    // and the last waiting time then make two on their way.
    portal = StoreLate;
    ew.window.findChild<QAction *>("actionSendepuffer_senden")->trigger();
    ew.confirm("9");
    QVERIFY2(waitUntil([&] { return field->text() == counts(0, 2, 0, 0); }),
             qPrintable(field->text()));
    QVERIFY(!isRed(field));
    QVERIFY(waitUntil([&] { return field->text() == counts(0, 0, 0, 0); }));
    // Number 7 refused, 8 dropped, 8 sent again and 9 make four; deleting with 0 sent nothing.
    QCOMPARE(ew.timeRecords().size(), 4);
}

void TestStatusBar::statusTipsShowBesideTheCounts()
{
    EventWindow ew;
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    auto *field = ew.window.findChild<QLabel *>("openCountsField");
    QVERIFY(field);

    // The pointer over the start number field: its status tip, sent as Qt sends it.
    QStatusTipEvent tip(ew.startNumber->statusTip());
    // Qt hands a status tip event up through the parents, so the main window shows it in its
    // status bar.
    QApplication::sendEvent(ew.startNumber, &tip);
    QCOMPARE(ew.window.statusBar()->currentMessage(), QString("Startnummer eingeben"));
    // A temporary message hides the ordinary widgets of a QStatusBar but not the permanent ones.
    QVERIFY(field->isVisible());
    ew.addClockLine("10:00:01.1");
    QVERIFY(waitUntil([&] { return field->text() == counts(1, 0, 0, 0); }));
    QVERIFY(field->isVisible());
    QCOMPARE(ew.window.statusBar()->currentMessage(), QString("Startnummer eingeben"));

    // An empty tip clears the message, as when the pointer leaves the widget.
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(ew.startNumber, &gone);
    QVERIFY(ew.window.statusBar()->currentMessage().isEmpty());
    QVERIFY(field->isVisible());
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
