/*
 * Pins down the text rules beneath the send path: how a clock line becomes a time, a running
 * number or several records, and how values become a request body and a reply becomes a status. A
 * clock line goes through readClockTime, whose result timeValue turns into seconds of the day
 * together with the time type. clockTimeOfDay and clockRunningNumber read the same kind of line
 * for other purposes, and clockRecordsInLine splits lines holding more than one record. The
 * expected texts are compared exactly, so a change of padding, field order or escaping shows up
 * here.
 */
#include "dispatch/portalrecords.h"
#include "dispatch/sendrules.h"
#include "online/portalprotocol.h"

#include <QtTest>

// The slots share no state and can be run singly by name. Slots without a _data partner run once
// and hold their values in the body.
class TestSendRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timeValues_data();
    void timeValues();
    void longDigitRunWithoutColon();
    void incompleteClockLines_data();
    void incompleteClockLines();
    void reducedTimeTypes_data();
    void reducedTimeTypes();
    void stageNumbers();
    void manualEntryLines_data();
    void manualEntryLines();
    void clockTimesOfDay_data();
    void clockTimesOfDay();
    void clockRunningNumbers_data();
    void clockRunningNumbers();
    void clockRecordsInLines_data();
    void clockRecordsInLines();
    void formEncoding_data();
    void formEncoding();
    void portalBodies();
    void portalReplies_data();
    void portalReplies();
    void listEntries();
};

// The value is seconds since midnight with one decimal, cut and not rounded. "START A-B" is
// rounded to a full minute: up from second 50 on, which counts as an early start, and down before
// that.
void TestSendRules::timeValues_data()
{
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("nettozeit");
    QTest::addColumn<bool>("earlyStart");

    const QString manual = QStringLiteral("Zeiteingabe    ");
    // 10 * 3600 + 4 * 60 + 55 = 36295. This start type keeps its seconds, and the fraction 050
    // begins with 0.
    QTest::newRow("10:04:55.050 START Rundkurs") << manual + "10:04:55.050"
                                                 << "START Rundkurs"
                                                 << "36295.0" << false;
    // Same time as above, other type: second 55 moves it up to 10:05:00 = 36300.
    QTest::newRow("10:04:55.050 START A-B") << manual + "10:04:55.050"
                                            << "START A-B"
                                            << "36300.0" << true;
    // Last tenth before the limit: 49.9 goes down to 10:04:00 = 36240 and is no early start.
    QTest::newRow("10:04:49.950 START A-B") << manual + "10:04:49.950"
                                            << "START A-B"
                                            << "36240.0" << false;
    // The limit itself belongs to the early starts: exactly 50.0 already goes up.
    QTest::newRow("10:04:50.000 START A-B") << manual + "10:04:50.000"
                                            << "START A-B"
                                            << "36300.0" << true;
    // Rounding up carries into the hour: 11:00:00 = 39600.
    QTest::newRow("10:59:50.000 START A-B") << manual + "10:59:50.000"
                                            << "START A-B"
                                            << "39600.0" << true;
    QTest::newRow("23:15:55.000 START A-B") << manual + "23:15:55.000"
                                            << "START A-B"
                                            << "83760.0" << true;
    // The next full minute is midnight, so the value wraps to 0.0 and does not become 86400.0.
    QTest::newRow("23:59:52.300 START A-B") << manual + "23:59:52.300"
                                            << "START A-B"
                                            << "0.0" << true;
    // The fraction .380 gives .3; the digits behind the tenths are dropped.
    QTest::newRow("23:15:07.380 ZIEL") << manual + "23:15:07.380"
                                       << "ZIEL"
                                       << "83707.3" << false;
    // Seconds below ten get no leading zero.
    QTest::newRow("00:00:07.900 FAHRZEIT") << manual + "00:00:07.900"
                                           << "FAHRZEIT"
                                           << "7.9" << false;
    QTest::newRow("00:00:00.000 START Rundkurs") << manual + "00:00:00.000"
                                                 << "START Rundkurs"
                                                 << "0.0" << false;
    QTest::newRow("12:00:00.050 tenths read as 0") << manual + "12:00:00.050"
                                                   << "ZIEL"
                                                   << "43200.0" << false;
    QTest::newRow("clock line from the clock") << "14:03:27.41"
                                               << "ZIEL"
                                               << "50607.4" << false;
    QTest::newRow("one-digit hour") << "9:05:12.3"
                                    << "ZIEL"
                                    << "32712.3" << false;
    // The time is located inside the line, so the 1 of the text in front does not become part of
    // the hour.
    QTest::newRow("text before the time") << "Kanal 1 10:04:55.05"
                                          << "ZIEL"
                                          << "36295.0" << false;
    // The comparison is case-sensitive. In lower case the type gets no rounding, and 36295.0
    // stays.
    QTest::newRow("START A-B only when exact") << "10:04:55.0"
                                               << "START a-b"
                                               << "36295.0" << false;
    // clang-format off
    QTest::newRow("earliest time of the day") << "00:00:00.0" << "ZIEL" << "0.0" << false;
    // 23 * 3600 + 59 * 60 + 59 = 86399, the largest whole second a complete line can give.
    QTest::newRow("latest time of the day") << "23:59:59.9" << "ZIEL" << "86399.9" << false;
    // A blank may stand for the tens digit of the hour, so the leading 001 is not read as part of
    // it.
    QTest::newRow("one-digit hour after a blank") << "001 9:05:12.30" << "ZIEL" << "32712.3" << false;
    // The blank also works together with rounding: 9:59:52.3 goes up to 10:00:00 = 36000.
    QTest::newRow("one-digit hour after a blank, START A-B") << " 9:59:52.3" << "START A-B" << "36000.0" << true;
    // clang-format on
}

void TestSendRules::timeValues()
{
    QFETCH(QString, clockLine);
    QFETCH(QString, timeType);
    QFETCH(QString, nettozeit);
    QFETCH(bool, earlyStart);
    const ClockTime time = readClockTime(clockLine);
    // Checked first because timeValue returns a text for an incomplete time as well, and that text
    // is no usable time.
    QVERIFY(time.complete);
    const TimeValue value = timeValue(time, timeType);
    QCOMPARE(value.nettozeit, nettozeit);
    QCOMPARE(value.earlyStart, earlyStart);
}

// Found by fuzzing: without a colon the "hour" is the line's first seven characters.
void TestSendRules::longDigitRunWithoutColon()
{
    const ClockTime time = readClockTime(QStringLiteral("777777777777777777771"));
    QVERIFY(!time.complete);
    // 7777777 * 3600 = 27999997200, far above the 32-bit limit of 2147483647, so the calculation
    // needs a wider type. Nothing follows the point because the line has no tenths digit.
    QCOMPARE(timeValue(time, QStringLiteral("ZIEL")).nettozeit, QString("27999997200."));
}

// Each row breaks one requirement of a complete line: two colons, a point, a digit after it,
// two-digit minutes and seconds, and values within a day.
void TestSendRules::incompleteClockLines_data()
{
    QTest::addColumn<QString>("clockLine");
    QTest::newRow("placeholder") << "resend dummy";
    QTest::newRow("empty") << "";
    QTest::newRow("no fraction") << "14:03:27";
    QTest::newRow("point without digit") << "14:03:27.";
    QTest::newRow("two fields") << "14:03.4";
    // The blank before the point shifts the fraction away from its place directly behind the
    // seconds.
    QTest::newRow("fraction outside the window") << "Zeit 14:03:27 .4";
    // Line noise and bad records: only digits in range make a time.
    QTest::newRow("letter in the minutes") << "12:3t:56.78";
    QTest::newRow("letter in the hours") << "x2:34:56.78";
    QTest::newRow("letter in the hours, one digit") << "1x:04:55.0";
    QTest::newRow("letter in the seconds") << "12:34:5o.78";
    QTest::newRow("fraction no digit") << "12:34:56.x8";
    QTest::newRow("hour 99") << "99:00:00.00";
    // Midnight is written 00:00:00; hour 24 is out of range even with zeros behind it.
    QTest::newRow("hour 24") << "24:00:00.0";
    QTest::newRow("minute 99") << "12:99:00.00";
    QTest::newRow("minute 60") << "12:60:00.0";
    QTest::newRow("second 60") << "12:00:60.0";
    // A plain number conversion would accept "-4", so the characters themselves have to be digits.
    QTest::newRow("negative minutes") << "11:-4:00.00";
    QTest::newRow("blank seconds") << "12:34:  .56";
    // The blank allowed for the tens digit of the hour is not allowed in the seconds, nor in the
    // minutes as the next row shows.
    QTest::newRow("one-digit seconds") << "12:34: 6.56";
    QTest::newRow("one-digit minutes") << "12: 4:56.56";
    // Before a one-digit hour there may be a blank or the start of the line. A letter, a tab or a
    // sign there spoils the time.
    QTest::newRow("one-digit hour after a letter") << "X9:05:12.3";
    QTest::newRow("one-digit hour after a tab") << "\t9:05:12.3";
    QTest::newRow("plus sign for a digit") << "+9:05:12.3";
    // Unicode counts these characters as digits and QChar::isDigit() accepts them, but a time
    // takes only 0 to 9. The colon also ends the last hex escape, which would otherwise swallow
    // following hex digits.
    QTest::newRow("digits of another script")
        << QString::fromUtf8("\xd9\xa1\xd9\xa2:05:12.3"); // Arabic-Indic 12
    QTest::newRow("colon at the start") << ":05:12.3";
    QTest::newRow("point for the second colon") << "12:05.12.3";
}

void TestSendRules::incompleteClockLines()
{
    QFETCH(QString, clockLine);
    QVERIFY(!readClockTime(clockLine).complete);
}

// Both start types share one name on the portal side; the other types pass through unchanged, the
// empty one included.
void TestSendRules::reducedTimeTypes_data()
{
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("reduced");
    QTest::newRow("START Rundkurs") << "START Rundkurs"
                                    << "START";
    QTest::newRow("START A-B") << "START A-B"
                               << "START";
    QTest::newRow("ZIEL") << "ZIEL"
                          << "ZIEL";
    QTest::newRow("FAHRZEIT") << "FAHRZEIT"
                              << "FAHRZEIT";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSendRules::reducedTimeTypes()
{
    QFETCH(QString, timeType);
    QFETCH(QString, reduced);
    QCOMPARE(reducedTimeType(timeType), reduced);
}

void TestSendRules::stageNumbers()
{
    // Running past 9 matters: "WP 12" has to give "12" and not just one digit.
    for (int n = 1; n <= 20; ++n)
        QCOMPARE(stageNumber(QStringLiteral("WP %1").arg(n)), QString::number(n));
    // QString compares null and empty as equal, so this accepts either for a missing stage.
    QCOMPARE(stageNumber(QString()), QString());
}

// Milliseconds are padded to three digits: 50 ms is written .050, since .50 would read back as
// half a second.
void TestSendRules::manualEntryLines_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("line");
    QTest::newRow("10:04:55.050") << QTime(10, 4, 55, 50) << "Zeiteingabe    10:04:55.050";
    QTest::newRow("midnight") << QTime(0, 0) << "Zeiteingabe    00:00:00.000";
    QTest::newRow("23:59:59.999") << QTime(23, 59, 59, 999) << "Zeiteingabe    23:59:59.999";
}

void TestSendRules::manualEntryLines()
{
    QFETCH(QTime, time);
    QFETCH(QString, line);
    QCOMPARE(manualEntryLine(time), line);
}

// Unlike the seconds value with its single decimal, this reading keeps milliseconds: .11 is 110
// ms, .3 is 300 ms, and .1234 is cut to 123 ms.
void TestSendRules::clockTimesOfDay_data()
{
    QTest::addColumn<QString>("clockLine");
    // A default-constructed QTime is invalid and stands for a line without a time.
    QTest::addColumn<QTime>("time"); // invalid: none
    QTest::newRow("hundredths") << "ABC10:00:00.11" << QTime(10, 0, 0, 110);
    QTest::newRow("tenths, one-digit hour") << " 9:05:12.3" << QTime(9, 5, 12, 300);
    QTest::newRow("four digits") << " 0001 08:00:00.1234" << QTime(8, 0, 0, 123);
    // The 1 behind the blank is not part of the fraction, so the result is 400 ms and not 410.
    QTest::newRow("digits end at a blank") << "14:03:27.4 1" << QTime(14, 3, 27, 400);
    // Goes through manualEntryLine and back; 9 ms survive only because they are written as .009.
    QTest::newRow("manual entry") << manualEntryLine(QTime(23, 59, 59, 9)) << QTime(23, 59, 59, 9);
    QTest::newRow("noise") << "12:3t:56.78" << QTime();
    QTest::newRow("no fraction") << "14:03:27" << QTime();
    QTest::newRow("empty") << "" << QTime();
}

void TestSendRules::clockTimesOfDay()
{
    QFETCH(QString, clockLine);
    QFETCH(QTime, time);
    const std::optional<QTime> read = clockTimeOfDay(clockLine);
    // A failed QCOMPARE leaves the function, so below this line a value is present exactly when
    // one is expected. The if keeps an empty optional from being dereferenced.
    QCOMPARE(read.has_value(), time.isValid());
    if (read)
        QCOMPARE(*read, time);
}

// The running number is the one directly before the channel, and the channel stands directly
// before the time. A channel is a letter with a digit or a short group of digits.
void TestSendRules::clockRunningNumbers_data()
{
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<int>("number"); // -1: none
    // 700 is a number as well, but 3 is the one next to the channel M4.
    QTest::newRow("channel M4") << "AN  700    3 M4 19:20:15.83400" << 3;
    QTest::newRow("channel C1, at the start") << "17 C1 09:00:01.2" << 17;
    QTest::newRow("no running number") << "19:20:15.83" << -1;
    // With a single number before the time nothing tells number from channel, so none is reported.
    QTest::newRow("number without a channel") << "   3 19:20:15.83" << -1;
    QTest::newRow("number glued to the channel") << "AN 3M4 19:20:15.8" << -1;
    QTest::newRow("typed in") << manualEntryLine(QTime(9, 0)) << -1;
    // Two records offer 3 and 4; the answer is none instead of a guess. Splitting with
    // clockRecordsInLine first yields both.
    QTest::newRow("two records merged") << "3 M4 19:20:15.8 4 M4 19:20:16.1" << -1;
    QTest::newRow("channel of digits") << "T+    1    1  1 11:11:11.11100" << 1;
    // All three groups differ here, which shows that 27 is taken and neither 4 nor the channel 2.
    QTest::newRow("channel of digits, the number apart from the rest")
        << "T+    4   27  2 11:11:11.11100" << 27;
    // The second blank before 9 belongs to the hour and does not separate the channel from the
    // time.
    QTest::newRow("channel of digits, one-digit hour") << "T+    4   27  2  9:11:11.11100" << 27;
    QTest::newRow("channel of four digits is none") << "T+    4   27 1234 11:11:11.11100" << -1;
}

void TestSendRules::clockRunningNumbers()
{
    QFETCH(QString, clockLine);
    QFETCH(int, number);
    const std::optional<int> read = clockRunningNumber(clockLine);
    QCOMPARE(read.value_or(-1), number);
}

// A cut falls right behind the fraction of a time, and what follows belongs to the next record.
// Text behind the last time stays with the last record.
void TestSendRules::clockRecordsInLines_data()
{
    QTest::addColumn<QString>("clockLine");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QList<int>>("numbers"); // of each record, -1: none

    const QString six = QStringLiteral("AN  700    6 M4 10:00:06.10000");
    const QString seven = QStringLiteral("AN  700    7 M4 10:00:07.20000");
    QTest::newRow("one record") << six << QStringList{six} << QList<int>{6};
    QTest::newRow("no time") << "AN  700" << QStringList{"AN  700"} << QList<int>{-1};
    // The control bytes are a literal of their own on purpose: written as "\x03AN", the A would be
    // read as part of the hex escape.
    QTest::newRow("two run together, the next one's leading bytes between")
        << six + "\x01\x02\x03" + seven << QStringList{six, "\x01\x02\x03" + seven}
        << QList<int>{6, 7};
    QTest::newRow("three, text after the last stays with it")
        << "3 M4 19:20:15.8 4 M4 19:20:16.1 5 C1 19:20:17.25 *"
        << QStringList{"3 M4 19:20:15.8", " 4 M4 19:20:16.1", " 5 C1 19:20:17.25 *"}
        << QList<int>{3, 4, 5};
    // No blank separates the records; the T ends the fraction 11100 and opens the next one.
    QTest::newRow("channels of digits")
        << "T+    1    8  1 11:11:11.11100T+    1    9  1 11:11:12.22200"
        << QStringList{"T+    1    8  1 11:11:11.11100", "T+    1    9  1 11:11:12.22200"}
        << QList<int>{8, 9};
    QTest::newRow("without running numbers")
        << "10:00:01.2 10:00:02.3" << QStringList{"10:00:01.2", " 10:00:02.3"}
        << QList<int>{-1, -1};
    // The digits 1011 all count as the fraction of the first time, which leaves the second one
    // without an hour.
    QTest::newRow("digits glued to the fraction make no second time")
        << "10:00:06.1011:00:00.1" << QStringList{"10:00:06.1011:00:00.1"} << QList<int>{-1};
    // An empty line gives one empty record, not an empty list.
    QTest::newRow("empty") << "" << QStringList{""} << QList<int>{-1};
}

// Each record holds one time, together they are the line, and each has its own number.
void TestSendRules::clockRecordsInLines()
{
    QFETCH(QString, clockLine);
    QFETCH(QStringList, records);
    QFETCH(QList<int>, numbers);
    const QStringList read = clockRecordsInLine(clockLine);
    QCOMPARE(read, records);
    // Splitting loses and adds nothing, so the pieces joined without a separator give the line
    // again.
    QCOMPARE(read.join(QString()), clockLine);
    QList<int> readNumbers;
    for (const QString &record : read) {
        // A line that was not split may hold no time at all, as "AN  700" does, so the count is
        // checked only after a split.
        if (read.size() > 1)
            QCOMPARE(timesInClockLine(record), 1);
        readNumbers << clockRunningNumber(record).value_or(-1);
    }
    QCOMPARE(readNumbers, numbers);
}

// The address check body carries a single field, which shows the escaping of a value on its own.
// Delimiters and the percent sign are escaped because they would otherwise end the value or start
// an escape.
void TestSendRules::formEncoding_data()
{
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("blank") << "a b" << QByteArray("a%20b");
    // In a form body a bare plus is decoded as a blank, so it has to become %2B.
    QTest::newRow("plus encoded, slash unchanged") << "a+b/c" << QByteArray("a%2Bb/c");
    QTest::newRow("delimiters encoded") << "a&b=c#d%e" << QByteArray("a%26b%3Dc%23d%25e");
    QTest::newRow("non-ASCII as UTF-8") << "Frühstart" << QByteArray("Fr%C3%BChstart");
    // The literal arrives as an empty but non-null string, unlike the QString() in the next row.
    QTest::newRow("empty value") << "" << QByteArray("=");
    QTest::newRow("never set") << QString() << QByteArray("");
}

void TestSendRules::formEncoding()
{
    QFETCH(QString, apiKey);
    QFETCH(QByteArray, encoded);
    const QByteArray body = addressCheckBody(apiKey);
    // A null key gives the bare name without an equals sign, an empty key gives "API_KEY=". The
    // null test has to come first, since isEmpty() is true for a null string too.
    if (apiKey.isNull())
        QCOMPARE(body, QByteArray("API_KEY"));
    else if (apiKey.isEmpty())
        QCOMPARE(body, QByteArray("API_KEY="));
    else
        QCOMPARE(body, "API_KEY=" + encoded);
}

// Whole bodies are compared byte by byte, which fixes the order of the fields as well as their
// escaping.
void TestSendRules::portalBodies()
{
    QCOMPARE(portalTimeRecordBody("k+y", "3", "START", "36300.0", "17"),
             QByteArray("API_KEY=k%2By&ACTION=ZEIT_SPEICHERN&WP_LAUF_NR=3&ART=START&ZEIT=36300.0&"
                        "STARTNUMMER=17"));
    // A key that was never set does not disturb the fields behind it, and the leading blank of the
    // start number is kept as %20.
    QCOMPARE(portalTimeRecordBody(QString(), "3", "ZIEL", "1.0", " 12"),
             QByteArray(
                 "API_KEY&ACTION=ZEIT_SPEICHERN&WP_LAUF_NR=3&ART=ZIEL&ZEIT=1.0&STARTNUMMER=%2012"));
    // The expected literal is split in the middle of an escape; the compiler joins the pieces to
    // "Fr%C3%BChstart".
    QCOMPARE(earlyStartReportBody("k", "7", "0"),
             QByteArray("API_KEY=k&ACTION=LEITSTELLE_MELDUNG_SPEICHERN&MELDUNGART_ID=1&MELDUNG=Fr%"
                        "C3%BChstart&WP_LAUF_NR=7&STARTNUMMER=0&KZ_OEFFENTLICH=0"));
}

// Status 0 stands for a reply without a usable whole number, and msg is empty when it is missing
// or no text. Reading such a reply is not an error; it simply does not confirm.
void TestSendRules::portalReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("confirms");
    QTest::newRow("stored") << QByteArray(R"({"status":201,"msg":"Zeit gespeichert"})") << 201
                            << "Zeit gespeichert" << true;
    // A 201 whose msg announces a notice does not confirm the time.
    QTest::newRow("notice") << QByteArray(R"({"status":201,"msg":"Meldung: Zeit schon vorhanden"})")
                            << 201 << "Meldung: Zeit schon vorhanden" << false;
    // "Mel" is shorter than the opening of a notice and must not be mistaken for one.
    QTest::newRow("short msg") << QByteArray(R"({"status":201,"msg":"Mel"})") << 201 << "Mel"
                               << true;
    QTest::newRow("status as text")
        << QByteArray(R"({"status":"201","msg":"x"})") << 0 << "x" << false;
    // 201.5 is not cut to 201, which would turn it into a confirmation.
    QTest::newRow("status as fraction")
        << QByteArray(R"({"status":201.5,"msg":"x"})") << 0 << "x" << false;
    // The number 5 is read as an empty msg, and the status alone still confirms.
    QTest::newRow("msg not a string")
        << QByteArray(R"({"status":201,"msg":5})") << 201 << "" << true;
    QTest::newRow("other status") << QByteArray(R"({"status":400,"msg":"falsch"})") << 400
                                  << "falsch" << false;
    QTest::newRow("no JSON") << QByteArray("<html>") << 0 << "" << false;
    // Valid JSON is not enough; the outermost value has to be an object.
    QTest::newRow("array") << QByteArray("[201]") << 0 << "" << false;
    QTest::newRow("half an object") << QByteArray(R"({"status":20)") << 0 << "" << false;
}

void TestSendRules::portalReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, msg);
    QFETCH(bool, confirms);
    const PortalReply reply = readPortalReply(body);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.msg, msg);
    QCOMPARE(confirmsTime(reply), confirms);
}

void TestSendRules::listEntries()
{
    QCOMPARE(sentTimesEntry("START", "17", "Zeiteingabe    10:04:55.050"),
             QString("S | 17 | Zeiteingabe    10:04:55.050"));
    QCOMPARE(sentTimesEntry("ZIEL", "3", "x"), QString("Z | 3 | x"));
    // Without a type the first field is empty, but its separator stays, so the entry begins with a
    // blank.
    QCOMPARE(sentTimesEntry("", "3", "x"), QString(" | 3 | x"));
    // Filling the record by name shows which member lands at which place of the entry, independent
    // of their order in the struct.
    PortalRecord record;
    record.stage = "7";
    record.timeType = "START A-B";
    record.startNumber = "17";
    record.clockLine = "14:03:27.41";
    QCOMPARE(failureEntry(record), QString("7|START A-B|17|14:03:27.41"));
}

// A main without GUI is enough, as the functions under test take and return plain values.
QTEST_GUILESS_MAIN(TestSendRules)
#include "tst_sendrules.moc"
