/*
 * Drives a real event window against a scripted portal server and checks what is sent, what the
 * lists and notices show, and what survives a restart. A typical test sets an event, selects a
 * stage and time type, feeds clock lines, confirms a start number and waits for the answer the
 * responder lambda chose. It then compares the recorded requests with the clock, sent, failure and
 * status lists. Answers arrive asynchronously, so the responder has to be in place before the
 * confirmation, and results are read after a wait. Table-driven cases take their rows from the
 * slot of the same name ending in `_data`.
 */
#include "config/keptevent.h"
#include "dispatch/portalrecords.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "eventwindow.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QtTest>

// Lets QTest keep a ScriptedAnswer in a table column and QFETCH take it out again. The macro has
// to stand at global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(ScriptedAnswer)

namespace {

// Prefix of a clock line that was typed in by hand. The window shows such a line with the word
// behind the time, so "Zeiteingabe    10:04:55.050" is listed as "10:04:55.050 … Zeiteingabe".
const QString manual = QStringLiteral("Zeiteingabe    ");

// Clicks go to the viewport because visualItemRect() gives viewport coordinates. The row has to
// exist when this is called, since the position is taken from its item.
void doubleClick(QListWidget *list, int row)
{
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // The single click comes first because an item view accepts a double click only on the item
    // that was pressed before; without it the double click would count as a plain press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The notice showing is a refusal or a failure.
bool isAlert(const EventWindow &ew)
{
    return ew.window.findChild<NoticeBoard *>()->current().kind == NoticeBoard::Kind::Alert;
}

// `notice` is the text `expected`, where "<error>" stands for the German reason of a network
// error, never Qt's name of it: which error Qt reports for a dropped connection depends on when it
// saw the drop.
bool matchesNotice(const QString &notice, const QString &expected)
{
    // The expected text is escaped first, so its dots and brackets match literally, and the
    // placeholder has to be searched for in its escaped form too. The lookahead rejects a reason
    // containing a word such as "RemoteHostClosedError"; the reason must also begin with Portal,
    // keine or Netzwerk.
    const QString pattern = QRegularExpression::escape(expected).replace(
        QRegularExpression::escape("<error>"), "(?!.*[A-Za-z]+Error)(Portal|keine|Netzwerk).+");
    // Anchored at both ends, so text before or after the expected notice makes the match fail.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern))
        .match(notice)
        .hasMatch();
}

} // namespace

// QTest runs the private slots in the order of their declaration on one object. The tests share no
// members: each builds its own EventWindow, so one can be run or moved alone.
class TestDispatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest pairs this slot with the test by its name and runs it first; the test then runs once
    // per row. Renaming one of the two without the other would leave the test without its data.
    void sendsTheWorkedExamples_data();
    void sendsTheWorkedExamples();
    void startNumberZeroDeletes();
    void zeroNeedsAPassedValidation();
    void validationNotice_data();
    void validationNotice();
    void linesWithoutTime();
    void mergedRecordsAreRefused_data();
    void mergedRecordsAreRefused();

    void portalStateTable_data();
    void portalStateTable();
    void failuresWithoutAnAnswer_data();
    void failuresWithoutAnAnswer();
    void repliesInReverseOrder_data();
    void repliesInReverseOrder();
    void startNumberTypedSinceStays();

    void resendUsesItsOwnFields();
    void resendThatFailsAgainKeepsItsTime();
    void resendNotStoredKeepsItsFields_data();
    void resendNotStoredKeepsItsFields();
    void resendWithoutAnEvent();
    void sentTimesDoubleClick();

    void addressCheck_data();
    void addressCheck();
    void manualTimeEntry();

    void fiveHundredTimesAgainstAFlakyPortal();
};

// Expected ZEIT values are seconds since midnight with one decimal. `art` is the kind as it is
// sent, which for both "START Rundkurs" and "START A-B" is plain START. `report` tells whether an
// early-start report must go out as well.
void TestDispatch::sendsTheWorkedExamples_data()
{
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("zeit");
    QTest::addColumn<QString>("art");
    QTest::addColumn<bool>("report");

    // 10 h, 4 min and 55.050 s are 36000 + 240 + 55.050 = 36295.050, and the hundredths are cut
    // off. This start type keeps the measured second, so it gives no early start.
    QTest::newRow("10:04:55.050 START Rundkurs") << manual + "10:04:55.050"
                                                 << "START Rundkurs"
                                                 << "12" << false << "36295.0"
                                                 << "START" << false;
    // A START A-B time goes out as a full minute. At second 55 the next minute counts, 10:05:00 =
    // 36300.0, and the car is reported as early.
    QTest::newRow("10:04:55.050 START A-B") << manual + "10:04:55.050"
                                            << "START A-B"
                                            << "12" << false << "36300.0"
                                            << "START" << true;
    // Together with the next row this pins the limit at second 50. At 49.950 the minute already
    // running counts, 10:04:00 = 36240.0, without a report; at 50.000 it is 10:05:00 = 36300.0
    // with one.
    QTest::newRow("10:04:49.950 START A-B") << manual + "10:04:49.950"
                                            << "START A-B"
                                            << "12" << false << "36240.0"
                                            << "START" << false;
    QTest::newRow("10:04:50.000 START A-B") << manual + "10:04:50.000"
                                            << "START A-B"
                                            << "12" << false << "36300.0"
                                            << "START" << true;
    // Rounding up has to carry into the hour: 10:59:50 becomes 11:00:00 = 39600.0.
    QTest::newRow("10:59:50.000 START A-B") << manual + "10:59:50.000"
                                            << "START A-B"
                                            << "12" << false << "39600.0"
                                            << "START" << true;
    QTest::newRow("23:15:55.000 START A-B") << manual + "23:15:55.000"
                                            << "START A-B"
                                            << "12" << false << "83760.0"
                                            << "START" << true;
    // Past the last minute of the day the value wraps to 0.0 instead of reaching 86400.0, and the
    // start still counts as early.
    QTest::newRow("23:59:52.300 START A-B") << manual + "23:59:52.300"
                                            << "START A-B"
                                            << "12" << false << "0.0"
                                            << "START" << true;
    // Shows that the value is cut and not rounded: 82800 + 900 + 7.380 = 83707.380 goes out as
    // 83707.3, where rounding would give 83707.4.
    QTest::newRow("23:15:07.380 ZIEL") << manual + "23:15:07.380"
                                       << "ZIEL"
                                       << "12" << false << "83707.3"
                                       << "ZIEL" << false;
    QTest::newRow("00:00:07.900 FAHRZEIT") << manual + "00:00:07.900"
                                           << "FAHRZEIT"
                                           << "12" << false << "7.9"
                                           << "FAHRZEIT" << false;
    // The hour may have one digit: 9 × 3600 + 5 × 60 + 12.3 = 32712.3. The sent list must show it
    // as printed, without a leading zero.
    QTest::newRow("one-digit hour") << "9:05:12.3"
                                    << "ZIEL"
                                    << "12" << false << "32712.3"
                                    << "ZIEL" << false;
    // The lone 1 in front must not be taken as part of the time; the value comes from 10:04:55.05.
    QTest::newRow("text before the time") << "Kanal 1 10:04:55.05"
                                          << "ZIEL"
                                          << "12" << false << "36295.0"
                                          << "ZIEL" << false;
    // The start number is passed on as typed: the test compares the sent STARTNUMMER with " 12",
    // blank included.
    QTest::newRow("start number with a blank") << "10:04:55.05"
                                               << "ZIEL"
                                               << " 12" << false << "36295.0"
                                               << "ZIEL" << false;
    // Only the exact text "0" deletes a time. "00" here and "0 " in the next row are sent like
    // other start numbers, so the comparison must be made on the text and not on its numeric
    // value.
    QTest::newRow("start number 00") << "10:04:55.05"
                                     << "ZIEL"
                                     << "00" << false << "36295.0"
                                     << "ZIEL" << false;
    QTest::newRow("start number 0 and a blank") << "10:04:55.05"
                                                << "ZIEL"
                                                << "0 " << false << "36295.0"
                                                << "ZIEL" << false;
    // Same input as the second row but confirmed through the button, so Enter and button must lead
    // to the same request and the same report.
    QTest::newRow("send button") << manual + "10:04:55.050"
                                 << "START A-B"
                                 << "12" << true << "36300.0"
                                 << "START" << true;
}

// Sends one time per row and follows it through the request, the optional report, the sent list
// and the status list. The early-start option is ticked in every row, so a row without a report
// shows that the time itself gave no reason for one.
void TestDispatch::sendsTheWorkedExamples()
{
    QFETCH(QString, clockLine);
    QFETCH(QString, timeType);
    QFETCH(QString, number);
    QFETCH(bool, byButton);
    QFETCH(QString, zeit);
    QFETCH(QString, art);
    QFETCH(bool, report);

    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(3, timeType);
    ew.earlyStartReport->setChecked(true);
    ew.addClockLine(clockLine);
    ew.confirm(number, byButton);
    // The clock line leaves the list when the portal has stored the time, so an empty list means
    // that the answer has been handled.
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));

    const QList<RecordedRequest> records = ew.timeRecords();
    QCOMPARE(records.size(), 1);
    const RecordedRequest &record = records.first();
    QCOMPARE(record.method, QByteArray("POST"));
    QCOMPARE(record.path, QByteArray("/ev/api.php"));
    QCOMPARE(record.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // The keys are collected in the order in which they were sent, so the comparison fixes the
    // sequence of the fields as well as their names.
    QStringList keys;
    for (const auto &pair : record.formItems())
        keys << pair.first;
    QCOMPARE(keys, (QStringList{"API_KEY", "ACTION", "WP_LAUF_NR", "ART", "ZEIT", "STARTNUMMER"}));
    QCOMPARE(EventWindow::item(record, "API_KEY"), QString("k+y"));
    // The raw body is checked next to the decoded item because a bare plus in a form body is read
    // as a blank: the key "k+y" must leave as "k%2By".
    QVERIFY(record.body.startsWith("API_KEY=k%2By&"));
    QCOMPARE(EventWindow::item(record, "WP_LAUF_NR"), QString("3"));
    QCOMPARE(EventWindow::item(record, "ART"), art);
    QCOMPARE(EventWindow::item(record, "ZEIT"), zeit);
    QCOMPARE(EventWindow::item(record, "STARTNUMMER"), number);

    const QList<RecordedRequest> reports = ew.earlyStartReports();
    QCOMPARE(reports.size(), report ? 1 : 0);
    if (report) {
        // Comparing the whole raw body pins field order and encoding. The ü of Frühstart goes as
        // its two UTF-8 bytes %C3%BC, and a start number such as " 12" would have to be
        // percent-encoded too.
        QCOMPARE(reports.first().body,
                 "API_KEY=k%2By&ACTION=LEITSTELLE_MELDUNG_SPEICHERN&MELDUNGART_ID=1&MELDUNG=Fr%C3%"
                 "BChstart&WP_LAUF_NR=3&STARTNUMMER=" +
                     QUrl::toPercentEncoding(number) + "&KZ_OEFFENTLICH=0");
    }

    // The time of day first, as the clock printed it, then what it went as.
    const QString printed =
        QRegularExpression("\\d{1,2}:\\d\\d:\\d\\d\\.\\d+").match(clockLine).captured();
    // The expression finds the time inside whatever surrounds it, so "Kanal 1 10:04:55.05" is
    // expected in the list as "10:04:55.05". The origin follows at the end, and just for lines
    // with the manual prefix.
    QCOMPARE(EventWindow::texts(ew.sentList),
             QStringList{printed + "   " + art + "   Startnr. " + number +
                         (clockLine.startsWith(manual) ? "   Zeiteingabe" : "")});
    QCOMPARE(ew.sentList->item(0)->background().color(), QColor(Qt::green));
    QVERIFY(ew.startNumber->text().isEmpty());
    // An early start also tells its size, and the report's answer.
    QVERIFY(waitUntil([&] { return ew.statusList->count() == (report ? 3 : 1); }));
    // The answers to the time and to the report are independent and may come in either order. So
    // the one fixed text is removed by value and the remaining two are sorted, which puts
    // "Frühstartmeldung" before "Startnummer".
    QStringList status = EventWindow::texts(ew.statusList);
    QVERIFY(status.removeOne("Zeit gespeichert"));
    if (report) {
        status.sort(); // the report's answer and the size, in the order they came
        QVERIFY2(status.value(0).startsWith("Frühstartmeldung ") &&
                     status.value(0).contains("Startnummer " + number + " "),
                 qPrintable(status.join('|')));
        QVERIFY2(status.value(1).startsWith("Startnummer " + number + ": Frühstart "),
                 qPrintable(status.join('|')));
    }
    QVERIFY(ew.dialogs.seen.isEmpty());
}

// "0" as start number takes the top clock line out without asking the portal. The time
// 10:04:55.050 is chosen because, sent as START A-B, it would round up to 10:05:00 and cause an
// early-start report.
void TestDispatch::startNumberZeroDeletes()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(7, "START A-B");
    ew.earlyStartReport->setChecked(true);
    ew.addClockLine(manual + "10:04:55.050");
    ew.addClockLine("10:05:00.00");
    ew.confirm("0");
    // Checked without waiting: a deletion needs no answer, so both lists have to be right as soon
    // as the confirmation returns.
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"10:05:00.00"});
    QCOMPARE(EventWindow::texts(ew.sentList), QStringList{"10:04:55.050   gelöscht   Zeiteingabe"});
    QVERIFY(ew.startNumber->text().isEmpty());
    // A deletion is no start: no early-start report for "car 0" reaches the control room.
    QTest::qWait(300);
    QVERIFY(ew.earlyStartReports().isEmpty());
    QVERIFY(ew.timeRecords().isEmpty());
}

// Deleting by "0" goes through the same checks as sending. Here an event and a clock line exist
// but no stage and no time type, so the line stays, nothing is entered as deleted and the "0"
// remains in the field.
void TestDispatch::zeroNeedsAPassedValidation()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.addClockLine("10:05:00.00");
    ew.confirm("0");
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices, QStringList{"keine WP gewählt\nkeine Zeitart gewählt"});
    QVERIFY(isAlert(ew));
    QCOMPARE(ew.clockList->count(), 1);
    QVERIFY(ew.sentList->count() == 0);
    QCOMPARE(ew.startNumber->text(), QString("0"));
}

// A stage of 0 and an empty time type stand for nothing chosen. The notice names every missing
// item on its own line in a fixed order: server, start number, time, stage, time type.
void TestDispatch::validationNotice_data()
{
    QTest::addColumn<bool>("event");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("clockLines");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("text");
    QTest::newRow("all five missing") << false << "" << 0 << 0 << ""
                                      << "kein Server angegeben\nkeine Startnummer vergeben\nkeine "
                                         "Zeit vorhanden\nkeine WP gewählt\nkeine Zeitart gewählt";
    QTest::newRow("only the time type missing") << true << "5" << 1 << 2 << ""
                                                << "keine Zeitart gewählt";
    QTest::newRow("only the event missing") << false << "5" << 1 << 2 << "ZIEL"
                                            << "kein Server angegeben";
    QTest::newRow("start number and clock time missing")
        << true << "" << 0 << 2 << "ZIEL"
        << "keine Startnummer vergeben\nkeine Zeit vorhanden";
}

// A refused confirmation must change nothing: clock list, sent list and typed number are compared
// with what they were before. The event is set just in the rows that ask for it, so the missing
// server can be tested as well.
void TestDispatch::validationNotice()
{
    QFETCH(bool, event);
    QFETCH(QString, number);
    QFETCH(int, clockLines);
    QFETCH(int, stage);
    QFETCH(QString, timeType);
    QFETCH(QString, text);

    EventWindow ew;
    if (event)
        QVERIFY(ew.setEvent());
    ew.select(stage, timeType);
    for (int i = 0; i < clockLines; ++i)
        ew.addClockLine("10:00:00.0");
    ew.confirm(number);
    // Said in the notice area, not in a box that would take the next digits typed.
    QVERIFY(ew.dialogs.seen.isEmpty());
    // Exactly one notice is allowed, so several missing items have to be joined into one text
    // instead of being announced one after another.
    QCOMPARE(ew.notices, QStringList{text});
    QCOMPARE(ew.currentNotice(), text);
    QVERIFY(isAlert(ew));
    QCOMPARE(ew.clockList->count(), clockLines);
    QCOMPARE(ew.sentList->count(), 0);
    QCOMPARE(ew.startNumber->text(), number);
}

// Noise costs no correction per line: lines without a time are grey, skipped by Enter with a
// number, and removed together by one menu entry, which the journal keeps.
void TestDispatch::linesWithoutTime()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(2, "ZIEL");
    auto *sweep = ew.window.findChild<QAction *>("actionZeilen_ohne_Zeit_entfernen");
    // The menu entry is enabled only while there is a line without a time to remove: disabled on
    // the empty list, enabled once noise is in, disabled again after the sweep.
    QVERIFY(!sweep->isEnabled());
    ew.addClockLine("resend dummy");
    // Control characters as a disturbed serial line may deliver them. They hold no time, so the
    // line has to be treated like readable noise and like the empty line added further down.
    ew.addClockLine("\x01\x7f?");
    ew.addClockLine("14:03:27.41");
    ew.addClockLine("");
    QVERIFY(sweep->isEnabled());
    QCOMPARE(ew.clockList->item(0)->foreground().color(), QColor(Qt::gray));
    QCOMPARE(ew.clockList->item(3)->foreground().color(), QColor(Qt::gray));
    ew.confirm("12");
    // Both conditions are needed: the request is recorded when it reaches the server, while the
    // line leaves the list once the answer is back. The 12 skipped two grey rows and took
    // 14:03:27.41, which is 50400 + 180 + 27.4 = 50607.4.
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1 && ew.clockList->count() == 3; }));
    QCOMPARE(EventWindow::item(ew.timeRecords()[0], "ZEIT"), QString("50607.4"));
    // With only noise left there is no time for a number; "0" deletes the grey line on top, as
    // the operator sees it, never a time below it.
    ew.confirm("13");
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices, QStringList{"keine Zeit vorhanden"});
    QCOMPARE(ew.startNumber->text(), QString("13"));
    QCOMPARE(ew.clockList->count(), 3);
    ew.confirm("0");
    QCOMPARE(ew.clockList->count(), 2);
    QCOMPARE(ew.sentList->item(0)->text(), QString("resend dummy   gelöscht"));

    sweep->trigger();
    QCOMPARE(ew.clockList->count(), 0);
    QVERIFY(!sweep->isEnabled());
    // Still the two entries from before, the stored time and the line deleted by "0". The sweep
    // adds none of its own to the sent list; it leaves one status line with the count.
    QCOMPARE(ew.sentList->count(), 2);
    QCOMPARE(ew.statusList->item(0)->text(), QString("2 Zeilen ohne Zeit entfernt"));
    // A restart brings none of them back.
    MainWindow again;
    QCOMPARE(again.findChild<QListWidget *>("UhrlistWidget")->count(), 0);
}

// `refusal` is just the beginning of the notice; the test compares it with startsWith().
void TestDispatch::mergedRecordsAreRefused_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("checksumWrong");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("two times in a line")
        << "14:03:27.41\rABC14:03:28.52" << false << "mehrere Zeiten in der Zeile";
    // A bit error in the time itself leaves no time to read: still a car's record, not noise.
    QTest::newRow("wrong checksum, no time left in the line")
        << "14;03:27.41" << true << "Prüfsumme falsch in der Zeile";
}

// A line holding two times (a lost record end) is refused like a damaged one; Enter does not
// pass it on to the time below, and "0" removes it.
void TestDispatch::mergedRecordsAreRefused()
{
    QFETCH(QString, line);
    QFETCH(bool, checksumWrong);
    QFETCH(QString, refusal);
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(2, "ZIEL");
    // The line goes straight into the ledger because the checksum verdict is passed along with it.
    // The line is handed over as damaged although its text alone, as in "14;03:27.41", would look
    // like noise.
    ew.window.findChild<TimeLedger *>("timeLedger")->receiveClockLine(line, checksumWrong);
    ew.addClockLine("14:03:29.00");
    // Red sets a damaged record apart from grey noise, and the difference decides what Enter does:
    // grey lines are skipped, while a red one on top stops the confirmation even though
    // 14:03:29.00 is waiting below.
    QCOMPARE(ew.clockList->item(0)->foreground().color(), QColor(Qt::red));
    ew.confirm("12");
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices.size(), 1);
    QVERIFY2(ew.notices[0].startsWith(refusal), qPrintable(ew.notices[0]));
    QVERIFY(isAlert(ew));
    QCOMPARE(ew.startNumber->text(), QString("12"));
    QCOMPARE(ew.clockList->count(), 2);
    ew.confirm("0");
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:29.00"});
    QTest::qWait(100);
    QVERIFY(ew.timeRecords().isEmpty());
}

// Three outcomes are told apart. Green: stored, and the clock time is gone. Red: the portal
// answered but did not store, and the clock time is held. Gone: the record moved to the failure
// list for a resend, and both the sent entry and the clock time have left.
void TestDispatch::portalStateTable_data()
{
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("sentEntry"); // green, red or gone
    QTest::addColumn<bool>("clockTimeStays");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("201") << stored() << "green" << false << "Zeit gespeichert" << false
                         << QStringList{};
    // Not stored: the message is shown, the entry is red and the time is held.
    QTest::newRow("201, Meld") << stored("Meldung: schon vorhanden") << "red" << true
                               << "Meldung: schon vorhanden" << false
                               << QStringList{"Startnummer 17 nicht gespeichert: Meldung: schon "
                                              "vorhanden"};
    QTest::newRow("status 400 in the body")
        << ScriptedAnswer::reply(200, R"({"status":400,"msg":"x"})") << "red" << true << "x"
        << false << QStringList{"Startnummer 17 nicht gespeichert: x"};
    // The status in the body has to be the number 201. The string "201" does not count as stored,
    // so the time is held and the message shown.
    QTest::newRow("status as the string 201")
        << ScriptedAnswer::reply(200, R"({"status":"201","msg":"x"})") << "red" << true << "x"
        << false << QStringList{"Startnummer 17 nicht gespeichert: x"};
    // A body that is no JSON cannot confirm anything; its raw text takes the place of the message.
    QTest::newRow("no JSON") << ScriptedAnswer::reply(200, "<html>") << "red" << true << "<html>"
                             << false << QStringList{"Startnummer 17 nicht gespeichert: <html>"};
    // A page the network layer does not fail: not stored, so the record waits for a resend.
    QTest::newRow("redirect") << ScriptedAnswer::reply(302, "anderswo") << "gone" << false << ""
                              << true
                              << QStringList{"Startnummer 17 nicht gespeichert, im Sendepuffer: "
                                             "Portal antwortet mit Status 302: anderswo"};
    QTest::newRow("another 2xx") << ScriptedAnswer::reply(202, "später") << "gone" << false << ""
                                 << true
                                 << QStringList{"Startnummer 17 nicht gespeichert, im "
                                                "Sendepuffer: Portal antwortet mit Status 202: "
                                                "später"};
    // An HTTP error: failed at once, and what the portal's page said follows.
    QTest::newRow("500 with a body")
        << ScriptedAnswer::reply(500, "Serverfehler") << "gone" << false << "" << true
        << QStringList{"Startnummer 17 nicht gesendet, im Sendepuffer: Portal meldet Fehler 500",
                       "Startnummer 17 im Sendepuffer: Portal meldet Fehler 500: Serverfehler"};
    QTest::newRow("404 without a body")
        << ScriptedAnswer::reply(404) << "gone" << false << "" << true
        << QStringList{"Startnummer 17 nicht gesendet, im Sendepuffer: Portal meldet Fehler 404"};
    QTest::newRow("connection dropped")
        << ScriptedAnswer::of(ScriptedAnswer::Drop) << "gone" << false << "" << true
        << QStringList{"Startnummer 17 nicht gesendet, im Sendepuffer: <error>"};
    // The reply that is cut off is one that would have meant stored. An incomplete reply still
    // counts as a failure, so the record must end up in the failure list and not as green.
    ScriptedAnswer midReply = stored();
    midReply.kind = ScriptedAnswer::DropMidBody;
    QTest::newRow("dropped mid-reply")
        << midReply << "gone" << false << "" << true
        << QStringList{"Startnummer 17 nicht gesendet, im Sendepuffer: <error>"};
}

void TestDispatch::portalStateTable()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, sentEntry);
    QFETCH(bool, clockTimeStays);
    QFETCH(QString, status);
    QFETCH(bool, failed);
    QFETCH(QStringList, notices);

    EventWindow ew;
    QVERIFY(ew.setEvent());
    // Captured by reference, which is fine because `answer` lives until the end of this function,
    // as does the window using it.
    ew.answerTimeRecords = [&](const RecordedRequest &) { return answer; };
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    ew.confirm("17");
    // Read before the answer is in: the entry appears in the sent list on confirmation, and its
    // clock time stays in the clock list marked as in flight.
    QCOMPARE(EventWindow::texts(ew.sentList), QStringList{"14:03:27.41   ZIEL   Startnr. 17"});
    QVERIFY(clockTimeAt(ew.window, 0).inFlight());
    // The number left with its record; the next car's number is typed before the answer.
    QVERIFY(ew.startNumber->text().isEmpty());
    QTest::keyClicks(ew.startNumber, "18");
    QVERIFY(waitUntil([&] { return nothingInFlight(ew.window); }, 10000));
    // Leaves room for anything that follows the last answer, so that a surplus notice or list
    // entry would be counted below.
    QTest::qWait(100);

    if (sentEntry == "gone") {
        QCOMPARE(ew.sentList->count(), 0);
    } else {
        QCOMPARE(ew.sentList->count(), 1);
        // Both colours are compared as yes or no, so a row expecting green also fails if the entry
        // is red, and the other way round.
        QCOMPARE(ew.sentList->item(0)->background().color() == QColor(Qt::green),
                 sentEntry == "green");
        QCOMPARE(ew.sentList->item(0)->background().color() == QColor(Qt::red), sentEntry == "red");
    }
    // Guarded because there is no row 0 to look at once the clock time has left the list.
    if (clockTimeStays)
        QCOMPARE(clockTimeAt(ew.window, 0).held, sentEntry == "red");
    QCOMPARE(EventWindow::texts(ew.clockList),
             clockTimeStays ? QStringList{"14:03:27.41"} : QStringList{});
    // No answer touches the field.
    QCOMPARE(ew.startNumber->text(), QString("18"));
    QCOMPARE(EventWindow::texts(ew.statusList),
             status.isEmpty() ? QStringList{} : QStringList{status});
    QCOMPARE(EventWindow::texts(ew.failList),
             failed ? QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"} : QStringList{});
    // Said in the notice area, never in a box.
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices.size(), notices.size());
    for (int i = 0; i < notices.size(); ++i)
        QVERIFY2(matchesNotice(ew.notices[i], notices[i]), qPrintable(ew.notices[i]));
    // With no notices the index is -1 and value() returns an empty string, so the success row
    // checks that the notice area is empty.
    QCOMPARE(ew.currentNotice(), ew.notices.value(ew.notices.size() - 1));
    if (!notices.isEmpty())
        QVERIFY(isAlert(ew));
}

void TestDispatch::failuresWithoutAnAnswer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // as the operator reads it
    QTest::newRow("refused connection") << "refused"
                                        << "keine Verbindung zum Portal (Verbindung abgewiesen)";
    QTest::newRow("untrusted certificate")
        << "untrusted" << QString::fromUtf8("Zertifikat des Portals nicht vertrauenswürdig");
    // The timeout is set in milliseconds and shown in whole seconds. It is taken from the timings
    // in use, so changing them does not break the row.
    QTest::newRow("no answer until the timeout")
        << "timeout"
        << QString("Portal antwortet nicht (%1 s)").arg(quickTimings().transferTimeoutMs / 1000);
}

// Covers failures in which no HTTP answer exists, so the reason has to come from the network error
// alone. Each must move the time to the failure list and leave the number typed meanwhile
// untouched.
void TestDispatch::failuresWithoutAnAnswer()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    EventWindow ew(how == "untrusted" ? TestServer::Scheme::HttpsUntrusted
                                      : TestServer::Scheme::Https);
    QVERIFY(ew.setEvent());
    // The event is set while the server still listens, and the server goes away before the time is
    // sent, so it is the sending that meets the refused connection.
    if (how == "refused")
        ew.server.close();
    if (how == "timeout")
        ew.answerTimeRecords = [](const RecordedRequest &) {
            return ScriptedAnswer::of(ScriptedAnswer::Silent);
        };
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    ew.confirm("17");
    QVERIFY(ew.startNumber->text().isEmpty());
    QTest::keyClicks(ew.startNumber, "18");
    // The limit includes the transfer timeout because in the silent case nothing happens until it
    // has run out.
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; },
                      quickTimings().transferTimeoutMs + 10000));
    QCOMPARE(EventWindow::texts(ew.failList),
             QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
    QCOMPARE(ew.clockList->count(), 0);
    QCOMPARE(ew.sentList->count(), 0);
    QCOMPARE(ew.startNumber->text(), QString("18"));
    // The failure is said in the notice area, not in a box.
    QVERIFY(ew.dialogs.seen.isEmpty());
    // Filtered by start number because the regular address check meets the same dead portal and
    // may put a notice of its own in the list.
    QCOMPARE(ew.notices.filter("Startnummer 17").size(), 1);
    QCOMPARE(ew.notices.filter("Startnummer 17").value(0),
             "Startnummer 17 nicht gesendet, im Sendepuffer: " + reason);
    // The failure list keeps the same reason.
    QCOMPARE(ew.failList->item(0)->toolTip(), reason + "\n14:03:27.41");
    QVERIFY(isAlert(ew));
}

void TestDispatch::repliesInReverseOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("two") << 2;
    QTest::newRow("five") << 5;
}

// Several times are in flight at once and their answers come back in the opposite order. Each
// answer must reach its own record by identity, not by its position or by the order of sending.
void TestDispatch::repliesInReverseOrder()
{
    QFETCH(int, count);
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.answerTimeRecords = [&](const RecordedRequest &request) {
        const int number = EventWindow::item(request, "STARTNUMMER").toInt();
        // The delay shrinks as the number grows: with two records, number 1 is answered after 500
        // ms and number 2 after 250 ms. The message carries the number, so the status list later
        // shows the order of arrival.
        return stored("ok " + QByteArray::number(number), (count - number + 1) * 250);
    };
    ew.select(4, "ZIEL");
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        // Both placeholders are %1 and are filled by the same argument: 3 gives "10:00:03.3". The
        // times differ in second and tenth, so a mix-up shows in ZEIT.
        lines << QStringLiteral("10:00:0%1.%1").arg(i);
        ew.addClockLine(lines.last());
    }
    for (int i = 1; i <= count; ++i) {
        ew.confirm(QString::number(i));
        QVERIFY(ew.startNumber->text().isEmpty());
    }
    QVERIFY(ew.notices.isEmpty());
    // A further confirmation finds no clock time that is not in flight.
    ew.confirm("99");
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices, QStringList{"keine Zeit vorhanden"});
    QCOMPARE(ew.startNumber->text(), QString("99"));

    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));
    const QList<RecordedRequest> records = ew.timeRecords();
    QCOMPARE(records.size(), count);
    for (const RecordedRequest &record : records) {
        const int number = EventWindow::item(record, "STARTNUMMER").toInt();
        // The expected value is worked out from the line that belongs to the number in the
        // request, so the pairing of number and time holds whatever order the requests arrived in.
        const QString own = timeValue(readClockTime(lines.value(number - 1)), "ZIEL").nettozeit;
        QCOMPARE(EventWindow::item(record, "ZEIT"), own);
    }
    for (int row = 0; row < count; ++row) {
        const int number = count - row; // newest on top
        // arg() fills the lowest placeholder first, so the number goes to %1 although %2 stands in
        // front of it in the text.
        QCOMPARE(ew.sentList->item(row)->text(),
                 QStringLiteral("%2   ZIEL   Startnr. %1").arg(number).arg(lines[number - 1]));
        QCOMPARE(ew.sentList->item(row)->background().color(), QColor(Qt::green));
    }
    QStringList expectedStatus;
    for (int i = 1; i <= count; ++i)
        expectedStatus.append(QStringLiteral("ok %1").arg(i)); // the last reply, number 1's, on top
    QCOMPARE(EventWindow::texts(ew.statusList), expectedStatus);
    // No answer took the number typed since.
    QCOMPARE(ew.startNumber->text(), QString("99"));
}

// The field is emptied on confirmation and belongs to the next car from then on. Number 1 is
// stored after 300 ms and number 2 fails, so neither a success nor a failure may clear or restore
// the field.
void TestDispatch::startNumberTypedSinceStays()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.answerTimeRecords = [](const RecordedRequest &request) {
        if (EventWindow::item(request, "STARTNUMMER") == "1")
            return stored("ok", 300);
        return ScriptedAnswer::of(ScriptedAnswer::Drop);
    };
    ew.select(4, "ZIEL");
    ew.addClockLine("10:00:01.1");
    ew.addClockLine("10:00:02.2");
    ew.confirm("1");
    QVERIFY(ew.startNumber->text().isEmpty());
    ew.startNumber->setText("2");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    QCOMPARE(ew.startNumber->text(), QString("2")); // typed since: stays
    ew.confirm("2");
    QVERIFY(ew.startNumber->text().isEmpty());
    ew.startNumber->setText("3");
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1; }));
    QCOMPARE(EventWindow::texts(ew.failList), QStringList{"10:00:02.2   WP 4   ZIEL   Startnr. 2"});
    QCOMPARE(ew.startNumber->text(), QString("3"));
}

// A resend must use what was kept with the failed record. Stage, time type and start number on
// screen are therefore set to other values before the double click.
void TestDispatch::resendUsesItsOwnFields()
{
    EventWindow ew;
    bool offline = true;
    // `offline` is read at each request, so the same responder drops the first try and stores the
    // second once the flag is flipped.
    ew.answerTimeRecords = [&](const RecordedRequest &) {
        return offline ? ScriptedAnswer::of(ScriptedAnswer::Drop) : stored();
    };
    ew.earlyStartReport->setChecked(true);
    QVERIFY(ew.sendTime(3, "START A-B", "14:03:55.41", "17",
                        [&] { return ew.failList->count() == 1; }));
    QCOMPARE(EventWindow::texts(ew.failList),
             QStringList{"14:03:55.41   WP 3   START A-B   Startnr. 17"});

    offline = false;
    ew.select(9, "ZIEL");
    ew.startNumber->setText("99");
    // The count is taken before the resend and compared afterwards, because the first try has
    // already caused a report.
    const int reportsBefore = ew.earlyStartReports().size();
    doubleClick(ew.failList, 0);
    QCOMPARE(ew.failList->count(), 0);
    // The time itself is on its way again, not a stand-in.
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:55.41"});
    QVERIFY(clockTimeAt(ew.window, 0).inFlight());
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));

    const RecordedRequest resent = ew.timeRecords().last();
    QCOMPARE(EventWindow::item(resent, "WP_LAUF_NR"), QString("3"));
    QCOMPARE(EventWindow::item(resent, "ART"), QString("START"));
    QCOMPARE(EventWindow::item(resent, "STARTNUMMER"), QString("17"));
    // The kept type START A-B rounds 14:03:55.41 up to 14:04:00 = 50640.0. With the ZIEL chosen on
    // screen it would have been 50635.4.
    QCOMPARE(EventWindow::item(resent, "ZEIT"), QString("50640.0"));
    // Its early-start report went with the first try: a resend sends no second one.
    QCOMPARE(ew.earlyStartReports().size(), reportsBefore);
    QCOMPARE(EventWindow::texts(ew.sentList), QStringList{"14:03:55.41   START   Startnr. 17"});
    QCOMPARE(ew.sentList->item(0)->background().color(), QColor(Qt::green));
    QCOMPARE(ew.startNumber->text(), QString("99"));
}

void TestDispatch::resendThatFailsAgainKeepsItsTime()
{
    EventWindow ew;
    ew.answerTimeRecords = [](const RecordedRequest &) {
        return ScriptedAnswer::of(ScriptedAnswer::Drop);
    };
    QVERIFY(ew.sendTime(3, "ZIEL", "14:03:27.41", "17", [&] { return ew.failList->count() == 1; }));
    ew.select(5, "START Rundkurs");
    doubleClick(ew.failList, 0);
    // The double click moves the time from the failure list back to the clock list, so this state
    // returns when the second failure has put the record back. Checking both lists also rules out
    // that the time is left in the two of them.
    QVERIFY(waitUntil([&] { return ew.failList->count() == 1 && ew.clockList->count() == 0; }));
    QCOMPARE(EventWindow::texts(ew.failList),
             QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
    QCOMPARE(ew.sentList->count(), 0);
}

void TestDispatch::resendNotStoredKeepsItsFields_data()
{
    // `status` lists the newest line first: the summary for the resend stands above the portal's
    // own message. `notice` is the text for the notice area, which says in addition whether the
    // record is back in the Sendepuffer.
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<bool>("held"); // else back in the failure list
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<QString>("notice");
    // Not stored: held under its own number, on a clock line of its own.
    QTest::newRow("notice") << stored("Meldung: gesperrt") << true
                            << QStringList{"Sendepuffer: Startnummer 17 nicht gespeichert: "
                                           "Meldung: gesperrt",
                                           "Meldung: gesperrt"}
                            << "Startnummer 17 nicht gespeichert: Meldung: gesperrt";
    QTest::newRow("redirect")
        << ScriptedAnswer::reply(302, "anderswo") << false
        << QStringList{"Sendepuffer: Startnummer 17 nicht gespeichert: Portal antwortet mit "
                       "Status 302: anderswo"}
        << "Startnummer 17 nicht gespeichert, im Sendepuffer: Portal antwortet mit Status 302: "
           "anderswo";
    QTest::newRow("another 2xx") << ScriptedAnswer::reply(202, "später") << false
                                 << QStringList{"Sendepuffer: Startnummer 17 nicht gespeichert: "
                                                "Portal antwortet mit Status 202: später"}
                                 << "Startnummer 17 nicht gespeichert, im Sendepuffer: Portal "
                                    "antwortet mit Status 202: später";
}

// A failure entry keeps its fields until the portal stores it: a resend that comes back not
// stored goes back to the failure list or is held under its own number; it never turns into a
// free clock time.
void TestDispatch::resendNotStoredKeepsItsFields()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, held);
    QFETCH(QStringList, status);
    QFETCH(QString, notice);
    EventWindow ew;
    bool offline = true;
    ew.answerTimeRecords = [&](const RecordedRequest &) {
        return offline ? ScriptedAnswer::of(ScriptedAnswer::Drop) : answer;
    };
    QVERIFY(ew.sendTime(3, "ZIEL", "14:03:27.41", "17", [&] { return ew.failList->count() == 1; }));
    offline = false;
    ew.startNumber->setText("5");
    // The first, failed try has left its own notices; they are dropped so that just those of the
    // resend are compared.
    ew.notices.clear();
    doubleClick(ew.failList, 0);
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:27.41"});
    QVERIFY(waitUntil([&] { return nothingInFlight(ew.window); }));
    QTest::qWait(100);
    if (held) {
        QCOMPARE(ew.failList->count(), 0);
        QCOMPARE(EventWindow::texts(ew.clockList), QStringList{"14:03:27.41"});
        QVERIFY(clockTimeAt(ew.window, 0).held);
        // status.last() is the oldest line, which in the held case is the portal's message. The
        // tooltip thus reads "Startnummer 17: Meldung: gesperrt" with the clock line below it.
        QCOMPARE(ew.clockList->item(0)->toolTip(),
                 "Startnummer 17: " + status.last() + "\n14:03:27.41");
    } else {
        QCOMPARE(EventWindow::texts(ew.failList),
                 QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
        QCOMPARE(ew.clockList->count(), 0);
    }
    QCOMPARE(EventWindow::texts(ew.statusList), status);
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices, QStringList{notice});
    QVERIFY(isAlert(ew));
    QCOMPARE(ew.startNumber->text(), QString("5"));
    // And so after a restart.
    MainWindow again;
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("failListWidget")),
             held ? QStringList{} : QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
    QCOMPARE(EventWindow::texts(again.findChild<QListWidget *>("UhrlistWidget")),
             held ? QStringList{"14:03:27.41"} : QStringList{});
}

// A restart without a kept event (the user's profile lost it) loads none: the resend cannot go
// out and says so; the entry keeps its fields, and "Sendepuffer senden" leaves them all as they
// are.
void TestDispatch::resendWithoutAnEvent()
{
    EventWindow ew;
    ew.answerTimeRecords = [](const RecordedRequest &) {
        return ScriptedAnswer::of(ScriptedAnswer::Drop);
    };
    QVERIFY(ew.sendTime(3, "ZIEL", "14:03:27.41", "17", [&] { return ew.failList->count() == 1; }));
    const QString kept = keptEventPath(QDir::currentPath());
    // Checked before it is removed, so the test cannot pass because the path was wrong and there
    // was no kept event in the first place.
    QVERIFY(QFile::exists(kept));
    QVERIFY(QFile::remove(kept));

    MainWindow again;
    QCOMPARE(again.findChild<QLabel *>("portallabel")->text(),
             QString("Veranstaltungsdaten auswählen"));
    auto *failList = again.findChild<QListWidget *>("failListWidget");
    auto *clockList = again.findChild<QListWidget *>("UhrlistWidget");
    auto *statusList = again.findChild<QListWidget *>("statuslistWidget");
    QCOMPARE(EventWindow::texts(failList), QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
    // The signal is emitted directly, so neither item geometry nor a visible window is needed.
    emit failList->itemDoubleClicked(failList->item(0));
    again.findChild<QAction *>("actionSendepuffer_senden")->trigger();
    QCOMPARE(EventWindow::texts(failList), QStringList{"14:03:27.41   WP 3   ZIEL   Startnr. 17"});
    QCOMPARE(clockList->count(), 0);
    // The newest status is on top, so row 1 belongs to the double click on the single entry and
    // row 0 to the attempt to send the whole list.
    QCOMPARE(statusList->item(1)->text(),
             QString("Sendepuffer: Startnummer 17 nicht gesendet, keine Veranstaltung gewählt"));
    QCOMPARE(statusList->item(0)->text(),
             QString("Sendepuffer: 1 Eintrag nicht gesendet, keine Veranstaltung gewählt"));
}

// Walks through what a double click does to a sent entry: a stored one asks first, a deleted one
// comes back at once, and one still waiting for its answer stays where it is.
void TestDispatch::sentTimesDoubleClick()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    ew.addClockLine("14:03:27.41");
    ew.addClockLine("14:03:28.52");
    ew.confirm("17");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    ew.confirm("0"); // deletes 14:03:28.52
    QCOMPARE(EventWindow::texts(ew.sentList),
             (QStringList{"14:03:28.52   gelöscht", "14:03:27.41   ZIEL   Startnr. 17"}));

    // The green entry: the portal holds it, so it comes back only after a question whose
    // default is No; No leaves it where it is.
    const auto answer = [](QMessageBox::StandardButton button) {
        return [button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->done(button);
        };
    };
    ew.dialogs.then(answer(QMessageBox::No));
    doubleClick(ew.sentList, 1);
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.dialogs.seen[0].title, QString("Gespeicherte Zeit zurückholen"));
    QCOMPARE(ew.dialogs.seen[0].text,
             QString("Die Zeit \"14:03:27.41\" ist beim Portal unter Startnummer 17 gespeichert."
                     "\n\nZurückholen? Das Portal behält sie unter Startnummer 17, bis sie dort "
                     "gelöscht wird."));
    QCOMPARE(ew.sentList->count(), 2);
    QCOMPARE(ew.clockList->count(), 0);
    ew.dialogs.then(answer(QMessageBox::Yes));
    // Row 1 again, since the No before left the list unchanged. After this Yes the deletion entry
    // in row 0 is the one that remains.
    doubleClick(ew.sentList, 1);
    QCOMPARE(ew.dialogs.seen.size(), 2);
    // It shows the number the portal keeps it under.
    const QString storedTime = "14:03:27.41   gespeichert unter Startnummer 17";
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{storedTime});
    QCOMPARE(ew.statusList->item(0)->text(),
             QString("Zeit 14:03:27.41 zurückgeholt: das Portal hält sie noch unter Startnummer "
                     "17 (dort löschen lassen)"));
    // The deletion entry comes back without a question.
    doubleClick(ew.sentList, 0);
    QCOMPARE(ew.dialogs.seen.size(), 2);
    QCOMPARE(EventWindow::texts(ew.clockList), (QStringList{"14:03:28.52", storedTime}));
    QCOMPARE(ew.sentList->count(), 0);
    // The time brought back goes on top and becomes the current row, so the following confirmation
    // with 18 takes 14:03:28.52.
    QCOMPARE(ew.clockList->currentRow(), 0);

    // An entry whose answer is still out stays: its time is waiting in the clock time list.
    ew.answerTimeRecords = [](const RecordedRequest &) { return stored("ok", 800); };
    ew.confirm("18");
    doubleClick(ew.sentList, 0);
    QCOMPARE(ew.sentList->count(), 1);
    QCOMPARE(ew.clockList->count(), 2);
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 1; }));
    QCOMPARE(EventWindow::texts(ew.clockList), QStringList{storedTime});
}

// The verdict decides what happens next. Refused means the portal objects to the event data, so
// checking stops. Unreachable means it gave no verdict, so checking goes on. A status of 200
// passes only with an empty body; with text in it the row counts as refused.
void TestDispatch::addressCheck_data()
{
    QTest::addColumn<ScriptedAnswer>("answer"); // to the address check
    QTest::addColumn<bool>("serverClosed");
    QTest::addColumn<QString>("verdict"); // passed, refused or unreachable
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("tip");

    QTest::newRow("200 without a body") << ScriptedAnswer::reply(200) << false << "passed"
                                        << ""
                                        << "";
    // The portal says the event or the key is wrong: the checks stop.
    QTest::newRow("200 with a text")
        << ScriptedAnswer::reply(200, "falscher Key") << false << "refused"
        << "Fehler: falscher Key (Veranstaltungsdaten prüfen)"
        << "abgewiesen, Veranstaltungsdaten prüfen: falscher Key";
    QTest::newRow("401") << ScriptedAnswer::reply(401, "kein Zugang") << false << "refused"
                         << "Fehler: Portal meldet Fehler 401: kein Zugang (Veranstaltungsdaten "
                            "prüfen)"
                         << "abgewiesen, Veranstaltungsdaten prüfen: Portal meldet Fehler 401: "
                            "kein Zugang";
    QTest::newRow("403") << ScriptedAnswer::reply(403, "gesperrt") << false << "refused"
                         << "Fehler: Portal meldet Fehler 403: gesperrt (Veranstaltungsdaten "
                            "prüfen)"
                         << "abgewiesen, Veranstaltungsdaten prüfen: Portal meldet Fehler 403: "
                            "gesperrt";
    QTest::newRow("404") << ScriptedAnswer::reply(404, "unbekannt") << false << "refused"
                         << "Fehler: Portal meldet Fehler 404: unbekannt (Veranstaltungsdaten "
                            "prüfen)"
                         << "abgewiesen, Veranstaltungsdaten prüfen: Portal meldet Fehler 404: "
                            "unbekannt";
    // No verdict: the checks go on, and the label turns green by itself once the portal answers.
    QTest::newRow("500") << ScriptedAnswer::reply(500, "Wartung") << false << "unreachable"
                         << "Portal nicht erreichbar: Portal meldet Fehler 500: Wartung"
                         << "nicht erreichbar: Portal meldet Fehler 500: Wartung";
    QTest::newRow("redirect")
        << ScriptedAnswer::reply(302, "anderswo") << false << "unreachable"
        << "Portal nicht erreichbar: Portal antwortet mit Status 302: anderswo"
        << "nicht erreichbar: Portal antwortet mit Status 302: anderswo";
    QTest::newRow("connection dropped")
        << ScriptedAnswer::of(ScriptedAnswer::Drop) << false << "unreachable"
        << "Portal nicht erreichbar: <error>"
        << "nicht erreichbar: <error>";
    QTest::newRow("server gone") << ScriptedAnswer::reply(200) << true << "unreachable"
                                 << "Portal nicht erreichbar: keine Verbindung zum Portal "
                                    "(Verbindung abgewiesen)"
                                 << "nicht erreichbar: keine Verbindung zum Portal (Verbindung "
                                    "abgewiesen)";
}

void TestDispatch::addressCheck()
{
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, serverClosed);
    QFETCH(QString, verdict);
    QFETCH(QString, notice);
    QFETCH(QString, tip);

    EventWindow ew(TestServer::Scheme::Https, false);
    bool portalBack = false;
    // Address checks carry no ACTION field, which tells them from other requests. The responder is
    // set before the event, so the very first check already gets the answer of this row.
    ew.server.setResponder([&](const RecordedRequest &request) {
        if (request.body.contains("ACTION="))
            return stored();
        return portalBack ? ScriptedAnswer::reply(200) : answer;
    });
    const auto checks = [&] { return ew.requestsTo("/ev/api.php").size(); };
    QVERIFY(ew.setEvent());
    const QString address = ew.server.baseUrl() + "/ev/api.php";
    // Remembered now because a closed server no longer reports its port, and the portal has to
    // come back under the same address later.
    const quint16 port = ew.server.serverPort();
    if (serverClosed) {
        ew.server.close();
        // Closing the server only stops new connections. Connections already open are cut as well,
        // or a check could still be answered over one of them.
        for (QTcpSocket *socket : ew.server.findChildren<QTcpSocket *>())
            socket->abort();
    }
    const QString green = "background-color: lightgreen";
    const QString red = "background-color: red";
    // Refused and unreachable are both red, so the colour alone does not tell them apart; the
    // tooltip and the notice below do.
    QVERIFY(waitUntil(
        [&] { return ew.portalLabel->styleSheet() == (verdict == "passed" ? green : red); }, 5000));
    // The label shows the event address whatever the checks say; the tooltip says why it is red.
    QCOMPARE(ew.portalLabel->text(), address);
    QVERIFY2(matchesNotice(ew.portalLabel->toolTip(), tip), qPrintable(ew.portalLabel->toolTip()));
    QVERIFY(ew.dialogs.seen.isEmpty());
    QCOMPARE(ew.notices.size(), notice.isEmpty() ? 0 : 1);
    if (!notice.isEmpty()) {
        QVERIFY2(matchesNotice(ew.notices[0], notice), qPrintable(ew.notices[0]));
        QCOMPARE(ew.currentNotice(), ew.notices[0]);
        QVERIFY(isAlert(ew));
    }
    const QStringList noticesSeen = ew.notices;

    const int before = checks();
    QTest::qWait(quickTicks(5));
    if (verdict == "refused") {
        // No further checks until the event data are set again.
        QTest::qWait(300);
        const int stopped = checks();
        QTest::qWait(quickTicks(5));
        QCOMPARE(checks(), stopped);
        QCOMPARE(ew.portalLabel->styleSheet(), red);
    } else if (verdict == "passed") {
        QVERIFY(checks() > before);
    } else {
        // The checks go on; said once when it went, not on every check while it stays away.
        if (!serverClosed)
            QVERIFY(checks() > before + 1);
        QCOMPARE(ew.notices, noticesSeen);
        QCOMPARE(ew.portalLabel->styleSheet(), red);
        // From here the responder answers 200, or the closed server listens again. The label must
        // turn green without new event data, and the recovery itself adds no notice.
        portalBack = true;
        if (serverClosed)
            QVERIFY(ew.server.listen(QHostAddress::LocalHost, port));
        QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == green; }, 5000));
        QVERIFY(ew.portalLabel->toolTip().isEmpty());
        QCOMPARE(ew.portalLabel->text(), address);
        QCOMPARE(ew.notices, noticesSeen);
    }
    QVERIFY(ew.dialogs.seen.isEmpty());
}

// Opens the entry dialog three times: without a clock time, with one that is changed, and with one
// left as it was. A handler has to be queued before the click that opens its dialog.
void TestDispatch::manualTimeEntry()
{
    EventWindow ew;
    const auto okButton = [](QWidget *modal) {
        return modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    };
    // Without a clock time the field opens blank.
    ew.dialogs.then([&](QWidget *modal) {
        auto *edit = modal->findChild<QTimeEdit *>("timeEdit");
        // A time edit shows its special text in place of the value while it stands at its minimum,
        // which is how the field can look blank. OK stays disabled, so this state cannot be taken
        // as midnight.
        QCOMPARE(edit->time(), edit->minimumTime());
        QCOMPARE(edit->text(), edit->specialValueText());
        QVERIFY(!okButton(modal)->isEnabled());
        static_cast<QDialog *>(modal)->reject();
    });
    ew.window.findChild<QPushButton *>("pushButton")->click();
    QCOMPARE(ew.clockList->count(), 0);

    ew.addClockLine("14:03:27.41");
    // With one, at the newest clock time; OK only once another time is set.
    ew.dialogs.then([&](QWidget *modal) {
        auto *edit = modal->findChild<QTimeEdit *>("timeEdit");
        // The hundredths of the clock line become milliseconds: .41 is 410. The format shows all
        // three digits, so the time can be entered to the millisecond.
        QCOMPARE(edit->time(), QTime(14, 3, 27, 410));
        QCOMPARE(edit->displayFormat(), QString("hh:mm:ss.zzz"));
        QVERIFY(!okButton(modal)->isEnabled());
        edit->setTime(QTime(12, 0, 0, 50));
        QVERIFY(okButton(modal)->isEnabled());
        static_cast<QDialog *>(modal)->accept();
    });
    ew.window.findChild<QPushButton *>("pushButton")->click();
    // A reflexive Enter on the time it opened with makes no time.
    ew.dialogs.then([&](QWidget *modal) {
        auto *edit = modal->findChild<QTimeEdit *>("timeEdit");
        // The dialog opens with the entry made a moment ago, although 14:03:27.41 is later in the
        // day.
        QCOMPARE(edit->time(), QTime(12, 0, 0, 50));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(modal->isVisible());
        static_cast<QDialog *>(modal)->reject();
    });
    ew.window.findChild<QPushButton *>("pushButton")->click();
    // Two lines after three dialogs: the accepted one added its time in front, the two rejected
    // ones added nothing. The 50 ms appear as ".050", with the mark for manual entry behind.
    QCOMPARE(EventWindow::texts(ew.clockList),
             (QStringList{"12:00:00.050   Zeiteingabe", "14:03:27.41"}));
    QCOMPARE(ew.dialogs.seen.size(), 3);
    QCOMPARE(ew.dialogs.seen[1].className, QString("ZeitDialog"));
    QCOMPARE(ew.dialogs.seen[1].title, QString("Zeit eingeben"));
}

// Every clock time ends in exactly one state, whatever the portal does meanwhile.
void TestDispatch::fiveHundredTimesAgainstAFlakyPortal()
{
    EventWindow ew;
    // Hundreds of records queue for a few connections: none may end by a timeout while queued,
    // or the portal would hold a time the window has in its failure list.
    ew.window.setTimings(quickTickOnly());
    QVERIFY(ew.setEvent());
    // One generator with a fixed seed serves both the answers and the pauses between
    // confirmations. Which record gets which answer still depends on when the requests arrive, so
    // the checks below rely on no particular distribution.
    QRandomGenerator random(2026);
    QMultiMap<QString, QString> storedAtPortal; // ZEIT -> STARTNUMMER
    ew.answerTimeRecords = [&](const RecordedRequest &request) {
        // Values 3 to 5 fall to the default, so about half of the requests are stored; the other
        // half is shared by an error page, a dropped connection and a message that means not
        // stored. Only the default enters the time into the portal's own record.
        switch (random.bounded(6)) {
        case 0:
            return ScriptedAnswer::reply(500, "Serverfehler");
        case 1:
            return ScriptedAnswer::of(ScriptedAnswer::Drop);
        case 2:
            return stored("Meldung: bitte wiederholen");
        default:
            storedAtPortal.insert(EventWindow::item(request, "ZEIT"),
                                  EventWindow::item(request, "STARTNUMMER"));
            return stored("ok", int(random.bounded(300)));
        }
    };
    ew.select(6, "ZIEL");
    QSet<QString> lines;
    for (int i = 0; i < 500; ++i) {
        // Steps of 1.1 s give 500 different times within ten minutes, all exact to the tenth.
        // Nothing is lost when ZEIT is cut to tenths, so each value belongs to one line.
        const QString line = QTime(10, 0).addMSecs(i * 1100).toString("hh:mm:ss.z");
        lines.insert(line);
        ew.addClockLine(line);
    }
    for (int i = 1; i <= 500; ++i) {
        ew.confirm(QString::number(i));
        // Pauses of 0 to 3 ms let answers come in between the confirmations, so new records are
        // sent while earlier ones change the lists.
        QTest::qWait(int(random.bounded(4)));
    }
    QVERIFY(waitUntil([&] { return nothingInFlight(ew.window); }, 60000));
    QTest::qWait(200);

    QStringList accounted;
    QStringList confirmed;
    // The ledger is read directly because the state of an entry and its separate fields are
    // needed, not the text shown in the list.
    const TimeLedger &ledger = ledgerOf(ew.window);
    for (int row = 0; row < ledger.state().sentCount(); ++row) {
        const SentEntry &entry = ledger.state().sentEntry(row);
        if (entry.look == SentEntry::Confirmed) {
            // The kept text separates its fields by " | ": field 1 is the start number, and
            // everything from field 2 on is the clock line.
            confirmed << entry.text.section(" | ", 2);
            // Stored at the portal under the entry's own start number.
            const QString zeit = timeValue(readClockTime(confirmed.last()), "ZIEL").nettozeit;
            // values() returns every start number stored for this time, so comparing with a list
            // of one finds a wrong number as well as a time stored twice.
            QCOMPARE(storedAtPortal.values(zeit), QStringList{entry.text.section(" | ", 1, 1)});
        }
    }
    accounted << confirmed;
    for (const QString &failure : EventWindow::texts(ew.failList))
        accounted << failure.section("   ", 0, 0); // its time of day first
    // Times the portal did not store are still in the clock list, held but shown as their plain
    // line, so they count here together with the free ones.
    accounted << EventWindow::texts(ew.clockList);
    // The size and the set are both needed. The set alone would hide a time listed in two places,
    // and the size alone would miss one lost and another doubled.
    QCOMPARE(accounted.size(), 500);
    QCOMPARE(QSet<QString>(accounted.begin(), accounted.end()), lines);
    // Equal counts close the other direction: no time is stored at the portal while the window
    // lists it as failed or free.
    QCOMPARE(confirmed.size(), storedAtPortal.size());
    qInfo("confirmed %d, failed %d, free %d", int(confirmed.size()), ew.failList->count(),
          ew.clockList->count());
}

// Supplies main() with an application object and runs the slots. The moc file included after it is
// needed because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDispatch)
#include "tst_dispatch.moc"
