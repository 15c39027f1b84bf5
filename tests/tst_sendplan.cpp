/*
 * Checks the send path's decisions as plain function calls, with strings, flags and numbers going
 * in and a result value coming out. Qt Test fills a table from a _data slot, then runs the slot of
 * the same base name once per row. confirmationProblems and planSend cover the side before a
 * request goes out, judgePortalReply and portalVerdictEffects the side after the answer, and
 * failureEntry with parseFailureEntry carry a record into text and back. QFETCH looks columns up
 * by name and type at run time, so both slots of a pair have to change together.
 */
#include "app/secrets.h"
#include "dispatch/portalrecords.h"
#include "dispatch/sendplan.h"
#include "online/portalprotocol.h"

#include <QtTest>

// The decisions of the send path, without a window: what a confirmation is refused for, what
// a send does, what a portal answer means, and the ledger and list entries that tie an answer
// to its own record.
class TestSendPlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The pairing is by name: the suffix _data marks a table, not a test. Renaming one half alone
    // leaves the other without rows, and its first QFETCH then aborts the run.
    void confirmationProblems_data();
    void confirmationProblems();
    void plans_data();
    void plans();
    void verdicts_data();
    void verdicts();
    void failureEntryRoundTrip_data();
    void failureEntryRoundTrip();
    void shortFailureEntries();
    void sentTimesEntryTexts();
};

// Problems are listed in a fixed order: server, start number, time, stage, time type. The first
// four bring their own line feed and the last has none, so a non-empty message ends in a line feed
// unless the missing type closes it.
void TestSendPlan::confirmationProblems_data()
{
    QTest::addColumn<bool>("address");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("clockTime");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("inFlight");
    QTest::addColumn<QString>("message");

    QTest::newRow("complete") << true << "12" << true << "WP 3"
                              << "ZIEL" << false << "";
    QTest::newRow("nothing at all")
        << false << "" << false << ""
        << "" << false
        << "kein Server angegeben\nkeine Startnummer vergeben\nkeine Zeit vorhanden\nkeine WP "
           "gewählt\nkeine Zeitart gewählt";
    QTest::newRow("only the type") << true << "12" << true << "WP 3"
                                   << "" << false << "keine Zeitart gewählt";
    // A number still being sent blocks the confirmation even though every field is filled in.
    QTest::newRow("number in flight") << true << "12" << true << "WP 3"
                                      << "ZIEL" << true << "Startnummer 12 wird noch gesendet\n";
    // The in-flight text takes the place of the start number's problem, ahead of the missing time.
    QTest::newRow("in flight and no time") << true << "12" << false << "WP 3"
                                           << "ZIEL" << true
                                           << "Startnummer 12 wird noch gesendet\nkeine Zeit "
                                              "vorhanden\n";
    // The bar separates the fields of a failure entry. With the number "1|7" the entry
    // "7|ZIEL|1|7|x" would read back as number "1" and line "7|x".
    const QString noBar = "Startnummer darf kein \"|\" und keinen Zeilenumbruch enthalten\n";
    QTest::newRow("bar") << true << "1|7" << true << "WP 3"
                         << "ZIEL" << false << noBar;
    QTest::newRow("line feed") << true << "1\n7" << true << "WP 3"
                               << "ZIEL" << false << noBar;
    QTest::newRow("carriage return") << true << "17\r" << true << "WP 3"
                                     << "ZIEL" << false << noBar;
    // The start number is free text, not an integer: a leading blank and a plus pass unchanged.
    QTest::newRow("plus and blank are numbers too") << true << " 1+7" << true << "WP 3"
                                                    << "ZIEL" << false << "";
}

void TestSendPlan::confirmationProblems()
{
    QFETCH(bool, address);
    QFETCH(QString, number);
    QFETCH(bool, clockTime);
    QFETCH(QString, stage);
    QFETCH(QString, type);
    QFETCH(bool, inFlight);
    QFETCH(QString, message);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    QCOMPARE(::confirmationProblems({address, number, clockTime, stage, type, inFlight}), message);
}

// The action is stored as int, so the enum needs no meta-type declaration. The values after it are
// the expected plan, except reportedBefore at the end, which is input.
void TestSendPlan::plans_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("reports");
    QTest::addColumn<bool>("watch");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("timingService");
    QTest::addColumn<QString>("nettozeit");
    QTest::addColumn<QString>("reduced");
    QTest::addColumn<bool>("reportedBefore");

    // Second 55 lies in the last ten seconds of the minute, so with "START A-B" the time moves up
    // to 10:05:00, which is 10 * 3600 + 5 * 60 = 36300.0 seconds.
    const QString early = "Zeiteingabe    10:04:55.050";
    // 14 * 3600 + 3 * 60 + 27 = 50607, and the first digit of the fraction gives .4. Reports are
    // on, but a finish is no early start.
    QTest::newRow("plain finish") << "12"
                                  << "14:03:27.41"
                                  << "ZIEL" << false << true << false << int(SendPlan::Send)
                                  << false << false << "50607.4"
                                  << "ZIEL" << false;
    QTest::newRow("early start reported first")
        << "12" << early << "START A-B" << false << true << true << int(SendPlan::Send) << true
        << true << "36300.0"
        << "START" << false;
    // The earlier report suppresses just the report; the timing service record is still planned.
    QTest::newRow("early start reported before: a resend reports nothing")
        << "12" << early << "START A-B" << false << true << true << int(SendPlan::Send) << false
        << true << "36300.0"
        << "START" << true;
    // Switching the reports off leaves the value sent alone: the start is still moved up to
    // 36300.0.
    QTest::newRow("early start, reports off")
        << "12" << early << "START A-B" << false << false << false << int(SendPlan::Send) << false
        << false << "36300.0"
        << "START" << false;
    // Start number "0" means deletion. The same line would be an early start under a real number,
    // yet here the time value and the reduced type stay empty.
    QTest::newRow("deletion reports nothing")
        << "0" << early << "START A-B" << false << true << true << int(SendPlan::Delete) << false
        << false << ""
        << "" << false;
    // Deletion is decided before the line is examined, so a line that could not be sent can still
    // be removed.
    QTest::newRow("deletion of a line without time")
        << "0"
        << "resend dummy"
        << "ZIEL" << false << true << true << int(SendPlan::Delete) << false << false << ""
        << "" << false;
    QTest::newRow("deletion of a damaged line")
        << "0"
        << "14:03:27.41"
        << "ZIEL" << true << true << true << int(SendPlan::Delete) << false << false << ""
        << "" << false;
    // The number is compared as text: "00" equals zero as an integer but is sent like any other
    // number.
    QTest::newRow("00 is a start number")
        << "00"
        << "14:03:27.41"
        << "ZIEL" << false << false << false << int(SendPlan::Send) << false << false << "50607.4"
        << "ZIEL" << false;
    // No time can be read from this text, so there is no value to send.
    QTest::newRow("placeholder refused")
        << "12"
        << "resend dummy"
        << "ZIEL" << false << true << true << int(SendPlan::Refuse) << false << false << ""
        << "" << false;
    // The time itself is readable here; the damaged flag alone is enough to refuse.
    QTest::newRow("damaged line refused")
        << "12"
        << "14:03:27.41"
        << "ZIEL" << true << true << true << int(SendPlan::Refuse) << false << false << ""
        << "" << false;
}

// Rows need a non-empty line. QString::contains() is true for an empty argument, so the last check
// would find an empty line in an empty refusal and fail for a plan that sends.
void TestSendPlan::plans()
{
    QFETCH(QString, number);
    QFETCH(QString, line);
    QFETCH(QString, type);
    QFETCH(bool, damaged);
    QFETCH(bool, reports);
    QFETCH(bool, watch);
    QFETCH(int, action);
    QFETCH(bool, report);
    QFETCH(bool, timingService);
    QFETCH(QString, nettozeit);
    QFETCH(QString, reduced);
    QFETCH(bool, reportedBefore);

    // The braces fill the members by position, so reordering SendRequest could swap the three
    // flags without a compile error. reportedBefore is set by name afterwards.
    SendRequest request{number, line, "3", type, damaged, reports, watch};
    request.reportedBefore = reportedBefore;
    const SendPlan plan = planSend(request);
    QCOMPARE(int(plan.action), action);
    QCOMPARE(plan.earlyStartReport, report);
    QCOMPARE(plan.timingServiceRecord, timingService);
    QCOMPARE(plan.nettozeit, nettozeit);
    QCOMPARE(plan.reducedTimeType, reduced);
    // A refusal names the line, so the operator knows which one to fix or delete.
    QCOMPARE(plan.refusal.contains(line), action == SendPlan::Refuse);
}

// Two status numbers are in play: the HTTP status, which has to be 200 before the body is judged,
// and the status inside the JSON, which has to be the number 201 for a stored time.
void TestSendPlan::verdicts_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");

    QTest::newRow("stored") << 200 << QByteArray(R"({"status":201,"msg":"Zeit gespeichert"})")
                            << int(PortalVerdict::Confirmed) << "Zeit gespeichert";
    // The inner status is 201 as in the row above; the text starting with "Meldung" alone turns
    // the confirmation into a notice.
    QTest::newRow("notice") << 200 << QByteArray(R"({"status":201,"msg":"Meldung: x"})")
                            << int(PortalVerdict::Notice) << "Meldung: x";
    QTest::newRow("conflict") << 200
                              << QByteArray(R"({"status":409,"msg":"Zeit bereits vorhanden"})")
                              << int(PortalVerdict::NotStored) << "Zeit bereits vorhanden";
    // The text "201" does not count as the number 201, so the time is taken as not stored although
    // msg is still shown.
    QTest::newRow("status as text") << 200 << QByteArray(R"({"status":"201","msg":"x"})")
                                    << int(PortalVerdict::NotStored) << "x";
    // Runs of white space shrink to one blank, so the line feed and the blanks do not reach the
    // message.
    QTest::newRow("no JSON: start of the body")
        << 200 << QByteArray("<html>\n  Wartung  </html>") << int(PortalVerdict::NotStored)
        << "<html> Wartung </html>";
    // 300 characters go in and 200 come out.
    QTest::newRow("no JSON, long body cut")
        << 200 << QByteArray(300, 'x') << int(PortalVerdict::NotStored) << QString(200, 'x');
    // Masked before it is cut: no start of the key is left at the cut.
    QTest::newRow("no JSON, the key across the cut")
        << 200 << QByteArray(190, 'x') + "Geh3im-Schluessel" << int(PortalVerdict::NotStored)
        << QString(190, 'x') + "***";
    // With neither msg nor body text to show, a fixed sentence keeps the message from being empty.
    QTest::newRow("empty body") << 200 << QByteArray() << int(PortalVerdict::NotStored)
                                << "Zeit nicht gespeichert (Antwort ohne Meldung)";
    // For an error status the body follows the number as the reason.
    QTest::newRow("500 with a body") << 500 << QByteArray("kaputt") << int(PortalVerdict::Rejected)
                                     << "Portal meldet Fehler 500: kaputt";
    // A page of HTML is markup, not a reason: the operator reads the status in German.
    QTest::newRow("503 with an HTML page")
        << 503 << QByteArray("<html><body><h1>Service Unavailable</h1></body></html>")
        << int(PortalVerdict::Rejected) << "Portal meldet Fehler 503";
    // The body would confirm a time under HTTP 200. Under another status it is quoted and not
    // interpreted.
    QTest::newRow("201 as HTTP status")
        << 201 << QByteArray(R"({"status":201,"msg":"x"})") << int(PortalVerdict::Rejected)
        << R"(Portal antwortet mit Status 201: {"status":201,"msg":"x"})";
    // Neither a clear success nor a clear refusal: the maintenance redirect, an interim answer.
    QTest::newRow("a redirect with a page")
        << 302 << QByteArray("<html>Wartung</html>") << int(PortalVerdict::Rejected)
        << "Portal antwortet mit Status 302";
    QTest::newRow("an interim answer")
        << 100 << QByteArray("weiter") << int(PortalVerdict::Rejected)
        << "Portal antwortet mit Status 100: weiter";
}

void TestSendPlan::verdicts()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    // Has to run before judgePortalReply, which can mask only what is registered. In the row with
    // the key across the cut, 190 characters precede a 17-character key: cutting at 200 first
    // would leave ten of its characters, while masking first gives 193 characters and no cut.
    registerSecret(QStringLiteral("Geh3im-Schluessel"));
    const PortalVerdict verdict = judgePortalReply(httpStatus, body);
    QCOMPARE(int(verdict.outcome), outcome);
    QCOMPARE(verdict.message, message);
    // Only a stored time leaves the lists; nothing that was not stored is ever free again.
    const RecordResult result = portalVerdictEffects(verdict.outcome).result;
    // Notice falls into the last branch together with NotStored, so a notice does not count as a
    // stored time.
    const RecordResult expected = outcome == PortalVerdict::Confirmed  ? RecordResult::Confirmed
                                  : outcome == PortalVerdict::Rejected ? RecordResult::Failed
                                                                       : RecordResult::NotStored;
    QCOMPARE(int(result), int(expected));
}

// An entry is stage, time type, start number and clock line joined by bars, in that order.
void TestSendPlan::failureEntryRoundTrip_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("entry");
    QTest::newRow("plain") << "17"
                           << "START A-B"
                           << "14:03:27.41"
                           << "7|START A-B|17|14:03:27.41";
    // Nothing is escaped or trimmed: the leading blank and the umlaut stand in the entry as typed.
    QTest::newRow("plus, ampersand, umlaut, blank") << " 1+7&ü="
                                                    << "ZIEL"
                                                    << "14:03:27.41"
                                                    << "7|ZIEL| 1+7&ü=|14:03:27.41";
    // The line is the last field and takes everything after the third bar, so bars inside it
    // survive the way back.
    QTest::newRow("bar in the clock line") << "17"
                                           << "ZIEL"
                                           << "A|14:03:27.41|B"
                                           << "7|ZIEL|17|A|14:03:27.41|B";
    // An empty field keeps its bar, which gives two in a row; the entry still parses.
    QTest::newRow("empty start number") << ""
                                        << "ZIEL"
                                        << "x"
                                        << "7|ZIEL||x";
}

void TestSendPlan::failureEntryRoundTrip()
{
    QFETCH(QString, number);
    QFETCH(QString, type);
    QFETCH(QString, line);
    QFETCH(QString, entry);
    // Start number and stage are neighbouring strings in this list; swapping them would still
    // compile and show up only in the entry text.
    const PortalRecord record{number, "7", type, line};
    QCOMPARE(failureEntry(record), entry);
    const std::optional<PortalRecord> parsed = parseFailureEntry(entry);
    QVERIFY(parsed);
    QVERIFY(*parsed == record);
}

void TestSendPlan::shortFailureEntries()
{
    // Three bars are the minimum. "7|ZIEL|17" has two and yields no record rather than one with an
    // empty line.
    QVERIFY(!parseFailureEntry(""));
    QVERIFY(!parseFailureEntry("7|ZIEL|17"));
}

void TestSendPlan::sentTimesEntryTexts()
{
    // The type shrinks to its first letter, and the line keeps its run of blanks.
    QCOMPARE(sentTimesEntry("START", "1+7", "Zeiteingabe    10:04:55.050"),
             QString("S | 1+7 | Zeiteingabe    10:04:55.050"));
    QCOMPARE(deletionEntry("x"), QString("gelöscht | x"));
}

// Runs on QCoreApplication, so no display is needed. The .moc include has to stay below the class,
// because Q_OBJECT is used in a .cpp file and the generated code needs the full definition.
QTEST_GUILESS_MAIN(TestSendPlan)
#include "tst_sendplan.moc"
