/*
 * Feeds byte streams to a ClockRecordCutter and compares the lines it cuts, and the bytes it holds
 * back, with expected ones. A cutter keeps state between reads: bytes without a record end stay
 * pending, and a CR at the end of a read waits until the next byte, flushPendingCr() or
 * endUnfinishedRecord() settles whether a CR LF or a lone CR ended the record. That choice changes
 * the text, because CR LF and lone CR records lose different bytes at their edges. Tables cover
 * the cutting rules, while exhaustive and random splits check that read boundaries don't matter.
 * Further tests cover the length limit and a line that breaks off inside a record.
 */
#include "clock/clockrecords.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Stands in a list of reads for the record-end wait running out.
const QByteArray quiet = QByteArrayLiteral("<quiet>");
// Only described() puts this mark in front, and it does so when checksumWrong is set. One string
// comparison thus checks both the text and the flag.
const QString wrongMark = QStringLiteral("[Prüfsumme falsch] ");

// The lines as the list shows them, a wrong checksum marked.
QStringList described(const QVector<ClockLine> &lines)
{
    // Just the text and the checksum flag go into these strings. droppedBytes is lost here, so
    // tests that care about it must look at the ClockLine itself.
    QStringList texts;
    for (const ClockLine &line : lines)
        texts << (line.checksumWrong ? wrongMark + line.text : line.text);
    return texts;
}

// Reads the pieces one after another, then lets the wait run out as a quiet line would.
QStringList cutInPieces(const QList<QByteArray> &pieces, ClockRecordCutter &cutter)
{
    // The marker is recognised by its value, so a read holding exactly those bytes would be taken
    // for a wait running out and never reach append().
    QVector<ClockLine> lines;
    for (const QByteArray &piece : pieces)
        lines += piece == quiet ? cutter.flushPendingCr() : cutter.append(piece);
    // Without this last flush, a stream ending in a lone CR would lack its last line, as that CR
    // still waits for a possible LF. The cutter belongs to the caller, who can check pending()
    // afterwards or go on with a cutter that has already been used.
    lines += cutter.flushPendingCr();
    return described(lines);
}

QStringList cutWhole(const QByteArray &stream)
{
    // A new cutter for each stream, so no pending bytes or waiting CR from earlier input can
    // change the reference result.
    ClockRecordCutter cutter;
    return cutInPieces({stream}, cutter);
}

} // namespace

// Each row: the reads as they arrive, the clock lines they give, the bytes left waiting.
class TestClockRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the private slots as tests and finds a test's rows through the slot of the same
    // name ending in _data. Rename both together, or the test loses its rows and its QFETCH calls
    // fail.
    void cutting_data();
    void cutting();
    void sameLinesWhateverTheReadBoundaries_data();
    void sameLinesWhateverTheReadBoundaries();
    void noiseGivesOneLinePerRecordEnd();
    void overlongRecordsKeepTheirNewestBytes_data();
    void overlongRecordsKeepTheirNewestBytes();
    void lineEndedWithoutItsRecordEnd_data();
    void lineEndedWithoutItsRecordEnd();
};

void TestClockRecords::cutting_data()
{
    // The values streamed into each row must follow the order and the types of these columns, and
    // cutting() fetches them by these names.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<bool>("waiting"); // a CR ended the reads and waits for the next byte
    QTest::addColumn<QStringList>("lines");
    // Compared after the last flush, so a CR that was still waiting and its record are no longer
    // in it.
    QTest::addColumn<QByteArray>("pending");

    // The literal is split after \x03 because a hex escape takes in every hex digit that follows:
    // \x0312 would be read as one character. The three control bytes are the leading bytes a CR LF
    // record loses.
    QTest::newRow("record in three pieces") << QList<QByteArray>{"\x01\x02\x03"
                                                                 "12:3",
                                                                 "4:56.78", "\r\n"}
                                            << false << QStringList{"12:34:56.78"} << QByteArray();
    QTest::newRow("CR LF record") << QList<QByteArray>{"AB 14:03:27.41\r\n"} << false
                                  << QStringList{"14:03:27.41"} << QByteArray();
    // The A goes at the front. At the end the CR goes together with the byte before it, so .41
    // becomes .4.
    QTest::newRow("lone CR record drops one byte before and two at the end")
        << QList<QByteArray>{"A14:03:27.41\r"} << true << QStringList{"14:03:27.4"} << QByteArray();
    QTest::newRow("CR LF split across reads is still a CR LF")
        << QList<QByteArray>{"ABC14:03:27.41\r", "\nDEF14:03:28.00\r\n"} << false
        << QStringList{"14:03:27.41", "14:03:28.00"} << QByteArray();
    QTest::newRow("an empty read between CR and LF")
        << QList<QByteArray>{"ABC14:03:27.41\r", "", "\nDEF14:03:28.00\r\n"} << false
        << QStringList{"14:03:27.41", "14:03:28.00"} << QByteArray();
    // The flush settles the record as a lone CR one: only A goes at the front and the final 1 is
    // lost, which gives BC14:03:27.4. The cutter must still remember that an LF may follow. If it
    // counted that LF as data, LF, D and E would be dropped and the second line would read
    // F14:03:28.00.
    QTest::newRow(
        "the wait runs out between CR and LF: CR rule, the late LF is no byte of the next record")
        << QList<QByteArray>{"ABC14:03:27.41\r", quiet, "\nDEF14:03:28.00\r\n"} << false
        << QStringList{"BC14:03:27.4", "14:03:28.00"} << QByteArray();
    // X shows that the CR stood alone and is itself the first byte of the next record. The LF
    // after it is then plain data, so X, LF and B are the three leading bytes dropped and C stays
    // in the text.
    QTest::newRow("a byte other than LF after the CR ends the wait")
        << QList<QByteArray>{"A14:03:27.41\r", "X\nBC14:03:28.00\r\n"} << false
        << QStringList{"14:03:27.4", "C14:03:28.00"} << QByteArray();
    QTest::newRow("an LF later than the first byte after the wait is data")
        << QList<QByteArray>{"A14:03:27.41\r", quiet, "X\nBC14:03:28.00\r\n"} << false
        << QStringList{"14:03:27.4", "C14:03:28.00"} << QByteArray();
    QTest::newRow("the next record's start ends the wait and waits itself")
        << QList<QByteArray>{"A14:03:27.41\r", "B14:03:28.00\r"} << true
        << QStringList{"14:03:27.4", "14:03:28.0"} << QByteArray();
    QTest::newRow("two records in one read")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:00:01.22\r\n"} << false
        << QStringList{"10:00:00.11", "10:00:01.22"} << QByteArray();
    QTest::newRow("bytes after the last record end wait for the next read")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:0"} << false << QStringList{"10:00:00.11"}
        << QByteArray("DEF10:0");
    QTest::newRow("and finish with it")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:0", "0:01.22\r\n"} << false
        << QStringList{"10:00:00.11", "10:00:01.22"} << QByteArray();
    QTest::newRow("lone CR and CR LF records in one read")
        << QList<QByteArray>{"A10:00:00.11\rBCD10:00:01.22\r\n"} << false
        << QStringList{"10:00:00.1", "10:00:01.22"} << QByteArray();
    QTest::newRow("only CR LF gives an empty line")
        << QList<QByteArray>{"\r\n"} << false << QStringList{""} << QByteArray();
    // The length 19 is given because the constructor would otherwise stop at the zero byte: 3 + 5
    // bytes, the zero, 8 more, then CR LF. The literal is split after \0 since the digits behind
    // it would otherwise join the octal escape.
    QTest::newRow("text ends at a zero byte") << QList<QByteArray>{QByteArray("ABC10:00\0"
                                                                              "00:00.11\r\n",
                                                                              19)}
                                              << false << QStringList{"10:00"} << QByteArray();
    // The expected text is decoded from the same two bad bytes, so the row doesn't depend on how
    // many replacement characters Qt puts in for them.
    QTest::newRow("invalid UTF-8 is replaced, the time stays")
        << QList<QByteArray>{"ABC\xff\xfe"
                             "10:00:00.11\r\n"}
        << false << QStringList{QString::fromUtf8("\xff\xfe") + "10:00:00.11"} << QByteArray();
    QTest::newRow("UTF-8 text around the time")
        << QList<QByteArray>{"ABC\xc3\xbc"
                             "10:00:00.11 Z\r\n"}
        << false << QStringList{"ü10:00:00.11 Z"} << QByteArray();
    QTest::newRow("no record end yet") << QList<QByteArray>{"ABC10:00:00.11"} << false
                                       << QStringList{} << QByteArray("ABC10:00:00.11");

    // Checksums: the 16-bit sum of the record's bytes before the TAB, in four hex digits.
    QTest::newRow("right checksum, CR LF: the line ends before the TAB")
        << QList<QByteArray>{"ABC14:03:27.41\t02FE\r\n"} << false << QStringList{"14:03:27.41"}
        << QByteArray();
    QTest::newRow("wrong checksum: a changed digit of the time")
        << QList<QByteArray>{"ABC14:03:28.41\t02FE\r\n"} << false
        << QStringList{wrongMark + "14:03:28.41"} << QByteArray();
    QTest::newRow("wrong checksum: a changed digit of the checksum")
        << QList<QByteArray>{"ABC14:03:27.41\t02FF\r\n"} << false
        << QStringList{wrongMark + "14:03:27.41"} << QByteArray();
    // With a checksum, a lone CR costs only the leading byte, because the text already ends at the
    // TAB. The sum is 65 for A plus 568, which is 633 or 0x0279.
    QTest::newRow("right checksum, lone CR: the time keeps its last digit")
        << QList<QByteArray>{"A14:03:27.41\t0279\r"} << true << QStringList{"14:03:27.41"}
        << QByteArray();
    QTest::newRow("lower-case digits are read as well")
        << QList<QByteArray>{"ABC14:03:27.41\t02fe\r\n"} << false << QStringList{"14:03:27.41"}
        << QByteArray();
    // 0x0238 is 568, the sum of the time alone. It has to count as wrong, even though the three
    // leading bytes never show in the line.
    QTest::newRow("the sum covers the leading bytes")
        << QList<QByteArray>{"ABC14:03:27.41\t0238\r\n"} << false
        << QStringList{wrongMark + "14:03:27.41"} << QByteArray();
    // 766 for the start, 32 for the blank and 600 times 122 for the z make 73998. Less 65536 that
    // leaves 8462, or 0x210E.
    QTest::newRow("the sum wraps at 16 bits")
        << QList<QByteArray>{"ABC14:03:27.41 " + QByteArray(600, 'z') + "\t210E\r\n"} << false
        << QStringList{"14:03:27.41 " + QString(600, 'z')} << QByteArray();
    // The extra byte raises the sum by 7 and also shifts the cut: \x07, A and B are dropped as the
    // three leading bytes, so C shows before the time.
    QTest::newRow("noise glued to the front spoils the checksum")
        << QList<QByteArray>{"\x07"
                             "ABC14:03:27.41\t02FE\r\n"}
        << false << QStringList{wrongMark + "C14:03:27.41"} << QByteArray();
    QTest::newRow("right checksum in pieces, the TAB alone")
        << QList<QByteArray>{"ABC14:03:27.41", "\t", "02", "FE\r", "\n"} << false
        << QStringList{"14:03:27.41"} << QByteArray();
    // Nothing stands before the TAB, so the sum is zero, and dropping three leading bytes from an
    // empty record must simply give an empty line.
    QTest::newRow("an empty record sums to 0000")
        << QList<QByteArray>{"\t0000\r\n"} << false << QStringList{""} << QByteArray();
    // Unless exactly four hex digits follow a TAB, the tail is ordinary text: it stays in the line
    // and the line isn't marked wrong. This row and the next three each break one part of that
    // form.
    QTest::newRow("three digits: no checksum, the line as without")
        << QList<QByteArray>{"ABC14:03:27.41\t2FE\r\n"} << false << QStringList{"14:03:27.41\t2FE"}
        << QByteArray();
    QTest::newRow("five digits: no checksum")
        << QList<QByteArray>{"ABC14:03:27.41\t002FE\r\n"} << false
        << QStringList{"14:03:27.41\t002FE"} << QByteArray();
    QTest::newRow("a digit that is no hexadecimal one: no checksum")
        << QList<QByteArray>{"ABC14:03:27.41\t02FG\r\n"} << false
        << QStringList{"14:03:27.41\t02FG"} << QByteArray();
    QTest::newRow("a blank instead of the TAB: no checksum")
        << QList<QByteArray>{"ABC14:03:27.41 02FE\r\n"} << false << QStringList{"14:03:27.41 02FE"}
        << QByteArray();

    QByteArray ten;
    QStringList tenLines;
    for (int i = 0; i < 10; ++i) {
        // Seconds and hundredths are padded to two digits, so i = 3 gives 10:00:03.33 and i = 9
        // gives 10:00:09.99.
        const QString time = QStringLiteral("10:00:%1.%2")
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(i * 11, 2, 10, QLatin1Char('0'));
        ten += "ABC" + time.toLatin1() + "\r\n";
        tenLines << time;
    }
    QTest::newRow("ten records in one read")
        << QList<QByteArray>{ten} << false << tenLines << QByteArray();
}

void TestClockRecords::cutting()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(bool, waiting);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, pending);

    ClockRecordCutter cutter;
    QVector<ClockLine> cut;
    // The loop is written out here instead of calling cutInPieces(), because crPending() has to be
    // read before the final flush clears it.
    for (const QByteArray &read : reads)
        cut += read == quiet ? cutter.flushPendingCr() : cutter.append(read);
    QCOMPARE(cutter.crPending(), waiting);
    cut += cutter.flushPendingCr();
    QCOMPARE(described(cut), lines);
    QCOMPARE(cutter.pending(), pending);
}

void TestClockRecords::sameLinesWhateverTheReadBoundaries_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF records")
        << QByteArray("ABC10:00:00.11\r\nDEF10:00:01.22\r\nGHI23:59:59.99\r\n")
        << QStringList{"10:00:00.11", "10:00:01.22", "23:59:59.99"};
    QTest::newRow("CR records") << QByteArray("A10:00:00.11\rB10:00:01.22\r")
                                << QStringList{"10:00:00.1", "10:00:01.2"};
    // The third checksum is the wrong one: GHI23:59:59.99 adds up to 813 or 0x032D, one more than
    // the 032C sent. CR LF and lone CR ends are mixed so that a split can fall between a CR and
    // either kind of next byte.
    QTest::newRow("CR LF and CR records, with and without checksum, right and wrong")
        << QByteArray("ABC10:00:00.11\t02EB\r\n"
                      "B10:00:02.33\t026D\r"
                      "DEF10:00:01.22\r\n"
                      "B10:00:02.33\r"
                      "GHI23:59:59.99\t032C\r\n"
                      "A14:03:27.41\t0279\r")
        << QStringList{
               "10:00:00.11", "10:00:02.33", "10:00:01.22", "10:00:02.3", wrongMark + "23:59:59.99",
               "14:03:27.41"};
    // Seven CRs give seven lines. The first record loses \x01 and its last LF, leaving \xff and
    // one LF. The two z raise the sum of the DEF record and shift its cut, so it is marked and
    // starts at E. In the last group the lone LF and the empty record give one empty line each,
    // and XYZ loses only X because a lone CR ends it.
    QTest::newRow("noise between records")
        << QByteArray("\x01\xff\n\n\r"
                      "ABC10:00:00.11\t02EB\r\n"
                      "\t\t\r\n"
                      "zz"
                      "DEF10:00:01.22\t02F7\r\n"
                      "\n\r\r"
                      "XYZ12:34:56.78\t0351\r")
        << QStringList{"\xff\n", "10:00:00.11",  "", wrongMark + "EF10:00:01.22", "",
                       "",       "YZ12:34:56.78"};
}

// However the stream is split into reads, with the line never falling quiet between two bytes,
// it gives the lines it gives when read whole: every split into two and three reads, and
// random splits into many.
void TestClockRecords::sameLinesWhateverTheReadBoundaries()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, lines);
    // Checks the expected lines against the unsplit stream first, so a later failure points to the
    // splitting and not to the table.
    QCOMPARE(cutWhole(stream), lines);

    const int n = stream.size();
    for (int first = 1; first < n; ++first) {
        // Starting second at first makes the middle read empty, which covers the splits into two
        // reads and an empty read at every position. A stream of 26 bytes gives 25 + 24 + ... + 1
        // = 325 splits.
        for (int second = first; second < n; ++second) {
            ClockRecordCutter cutter;
            const QList<QByteArray> reads{stream.left(first), stream.mid(first, second - first),
                                          stream.mid(second)};
            const QStringList actual = cutInPieces(reads, cutter);
            // Compared by hand so that the failure message can name the two split positions, which
            // QCOMPARE wouldn't show.
            if (actual != lines)
                QFAIL(qPrintable(QStringLiteral("reads split at %1 and %2 give %3")
                                     .arg(first)
                                     .arg(second)
                                     .arg(actual.join(" | "))));
            QVERIFY(cutter.pending().isEmpty());
        }
    }
    // The fixed seed gives the same splits in every run, so a failure can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 200; ++round) {
        QList<QByteArray> reads;
        for (int at = 0; at < n;) {
            // Reads of 1 to 8 bytes, the last one cut to what is left, so at always advances and
            // ends exactly at n.
            const int size = qMin(1 + int(random.bounded(8)), n - at);
            reads << stream.mid(at, size);
            at += size;
        }
        ClockRecordCutter cutter;
        QCOMPARE(cutInPieces(reads, cutter), lines);
    }
}

// Every CR ends exactly one record, whatever surrounds it and however it arrives; a
// well-formed record between noise keeps its whole time; and the lines are the same as when
// the stream is read whole.
void TestClockRecords::noiseGivesOneLinePerRecordEnd()
{
    QRandomGenerator random(815);
    QByteArray stream;
    int recordEnds = 0;
    int wellFormed = 0;
    while (stream.size() < 100000) {
        const int kind = random.bounded(6);
        if (kind == 0) {
            // A well-formed record starts with A or X, never with LF, so a lone CR before it can't
            // be completed to a CR LF by its first byte and its leading bytes stay in place.
            stream += "ABC12:34:56.78\r\n";
            ++wellFormed;
        } else if (kind == 1) {
            stream += "XYZ12:34:56.78\t0351\r\n";
            ++wellFormed;
        } else {
            const int size = random.bounded(40);
            for (int i = 0; i < size; ++i) {
                char byte = char(random.bounded(256));
                // A CR inside the noise would end a record that recordEnds doesn't count. With CR
                // replaced, each turn of the outer loop adds exactly one.
                if (byte == '\r')
                    byte = '\n';
                stream += byte;
            }
            // When noise after a lone CR happens to begin with LF, the two form a CR LF. The text
            // then changes, but it is still one record end and one line, so the count holds.
            stream += random.bounded(2) ? "\r\n" : "\r";
        }
        ++recordEnds;
    }

    ClockRecordCutter cutter;
    QList<QByteArray> reads;
    for (int at = 0; at < stream.size();) {
        const int size = qMin(1 + int(random.bounded(300)), stream.size() - at);
        reads << stream.mid(at, size);
        at += size;
    }
    const QStringList lines = cutInPieces(reads, cutter);
    // The stream stops right after a record end, so every counted end has given its line once
    // cutInPieces() has flushed, and nothing may be left pending.
    QCOMPARE(lines.size(), recordEnds);
    QVERIFY(cutter.pending().isEmpty());
    // The comparison is with the exact text, so a well-formed record that was cut in the wrong
    // place or marked as wrong would be missing from the count.
    QCOMPARE(lines.count(QStringLiteral("12:34:56.78")), wellFormed);
    QCOMPARE(lines, cutWhole(stream));
}

void TestClockRecords::overlongRecordsKeepTheirNewestBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<int>("pendingSize");
    QTest::addColumn<int>("lineSize");     // of the one line, -1 for none
    QTest::addColumn<int>("droppedBytes"); // reported with that line

    const QByteArray megabyte(1 << 20, 'x');
    QList<QByteArray> pieces;
    // 1048 pieces of 1000 bytes and a last one of 576, as mid() stops at the end of the array.
    for (int at = 0; at < megabyte.size(); at += 1000)
        pieces << megabyte.mid(at, 1000);
    QTest::newRow("1 MB in one read without an end")
        << QList<QByteArray>{megabyte} << MaxRecordBytes << -1 << 0;
    QTest::newRow("1 MB in reads of 1000 without an end") << pieces << MaxRecordBytes << -1 << 0;
    // The limit applies before the cut: of the 4096 bytes kept, the CR LF rule still takes three,
    // leaving 4093. droppedBytes counts only those lost to the limit, 1048576 - 4096 = 1044480,
    // and not these three.
    QTest::newRow("then its end") << (QList<QByteArray>(pieces) << "\r\n") << 0
                                  << MaxRecordBytes - 3 << (1 << 20) - MaxRecordBytes;
    QTest::newRow("1 MB and its end in one read")
        << QList<QByteArray>{megabyte + "\r\nABC"} << 3 << MaxRecordBytes - 3
        << (1 << 20) - MaxRecordBytes;
    // The record is exactly at the limit, and the waiting CR is held on top of it without pushing
    // a byte out. pending() includes that CR, hence the one more, and no line comes yet.
    QTest::newRow("a pending CR does not count")
        << QList<QByteArray>{QByteArray(MaxRecordBytes, 'x') + "\r"} << MaxRecordBytes + 1 << -1
        << 0;
    QTest::newRow("exactly 4096 bytes before the end: nothing dropped")
        << QList<QByteArray>{QByteArray(MaxRecordBytes, 'x') + "\r\n"} << 0 << MaxRecordBytes - 3
        << 0;
    QTest::newRow("4097 bytes: the first one dropped")
        << QList<QByteArray>{"y" + QByteArray(MaxRecordBytes, 'x') + "\r\n"} << 0
        << MaxRecordBytes - 3 << 1;
}

void TestClockRecords::overlongRecordsKeepTheirNewestBytes()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(int, pendingSize);
    QFETCH(int, lineSize);
    QFETCH(int, droppedBytes);

    ClockRecordCutter cutter;
    QVector<ClockLine> lines;
    // No flush follows the reads, unlike in cutInPieces(), because one row checks the size while a
    // CR is still waiting.
    for (const QByteArray &read : reads)
        lines += cutter.append(read);
    QCOMPARE(cutter.pending().size(), pendingSize);
    // A failed QCOMPARE leaves the function, so lines[0] is reached only when there is exactly one
    // line.
    QCOMPARE(lines.size(), lineSize < 0 ? 0 : 1);
    if (lineSize >= 0) {
        QCOMPARE(lines[0].text, QString(lineSize, 'x'));
        QCOMPARE(lines[0].droppedBytes, droppedBytes);
    }
}

// The line went away in the middle of a record: what arrived ends as lines of its own, and the
// next record starts afresh.
void TestClockRecords::lineEndedWithoutItsRecordEnd_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("atTheEnd");
    QTest::addColumn<int>("droppedBytes"); // reported with the last of them

    QTest::newRow("nothing on its way")
        << QList<QByteArray>{"ABC10:00:00.11\r\n"} << QStringList() << 0;
    // Without a record end or a right checksum nothing shows that the record is whole, so
    // checksumWrong is set although no checksum came. The three leading bytes are dropped as for
    // CR LF.
    QTest::newRow("the start of a record: damaged, not sent")
        << QList<QByteArray>{"ABC10:0"} << QStringList{wrongMark + "10:0"} << 0;
    QTest::newRow("a whole time without its end: damaged as well")
        << QList<QByteArray>{"ABC10:00:00.11"} << QStringList{wrongMark + "10:00:00.11"} << 0;
    QTest::newRow("a right checksum shows it whole")
        << QList<QByteArray>{"ABC14:03:27.41\t02FE"} << QStringList{"14:03:27.41"} << 0;
    QTest::newRow("a wrong checksum")
        << QList<QByteArray>{"ABC14:03:28.41\t02FE"} << QStringList{wrongMark + "14:03:28.41"} << 0;
    // The CR did arrive, so this record counts as ended and isn't marked. It loses A at the front
    // and the final 1, just as when the wait runs out.
    QTest::newRow("a pending CR ends its record by the CR rule")
        << QList<QByteArray>{"A14:03:27.41\r"} << QStringList{"14:03:27.4"} << 0;
    // The ten oldest bytes went when the limit was passed and must still be reported with the line
    // that comes at the end.
    QTest::newRow("the start of an overlong record")
        << QList<QByteArray>{QByteArray(MaxRecordBytes + 10, 'x')}
        << QStringList{wrongMark + QString(MaxRecordBytes - 3, 'x')} << 10;
}

void TestClockRecords::lineEndedWithoutItsRecordEnd()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, atTheEnd);
    QFETCH(int, droppedBytes);

    ClockRecordCutter cutter;
    // Lines returned here belong to records that ended normally and are left out on purpose:
    // atTheEnd lists only what endUnfinishedRecord() adds.
    for (const QByteArray &read : reads)
        cutter.append(read);
    const QVector<ClockLine> ended = cutter.endUnfinishedRecord();
    QCOMPARE(described(ended), atTheEnd);
    if (!ended.isEmpty())
        QCOMPARE(ended.last().droppedBytes, droppedBytes);
    // The same cutter is used again to show that nothing carries over. LF, A and B are the three
    // leading bytes dropped. Were the LF skipped, as it is after flushPendingCr(), then A, B and 1
    // would go and the line would read 0:00:01.22.
    QVERIFY(cutter.pending().isEmpty());
    // An LF first after the end is a byte of the next record, not a late half of a CR LF.
    QCOMPARE(cutInPieces({"\nAB10:00:01.22\r\n"}, cutter), QStringList{"10:00:01.22"});
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestClockRecords)
#include "tst_clockrecords.moc"
