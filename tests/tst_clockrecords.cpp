#include "clock/clockrecords.h"

#include <QRandomGenerator>
#include <QtTest>

// Each row: the reads as they arrive, the clock lines they give, the bytes left waiting.
class TestClockRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cutting_data();
    void cutting();
    void sameLinesWhateverTheReadBoundaries_data();
    void sameLinesWhateverTheReadBoundaries();
    void noiseGivesOneLinePerRecordEnd();
};

void TestClockRecords::cutting_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("pending");

    QTest::newRow("record in three pieces")
        << QList<QByteArray>{"\x01\x02\x03" "12:3", "4:56.78", "\r\n"} << QStringList{"12:34:56.78"} << QByteArray();
    QTest::newRow("CR LF record")
        << QList<QByteArray>{"AB 14:03:27.41\r\n"} << QStringList{"14:03:27.41"} << QByteArray();
    QTest::newRow("lone CR record drops one byte before and two at the end")
        << QList<QByteArray>{"A14:03:27.41\r"} << QStringList{"14:03:27.4"} << QByteArray();
    QTest::newRow("CR LF split across reads: the LF is not a byte of the next record")
        << QList<QByteArray>{"ABC14:03:27.41\r", "\nDEF14:03:28.00\r\n"}
        << QStringList{"BC14:03:27.4", "14:03:28.00"} << QByteArray();
    QTest::newRow("an empty read between CR and LF")
        << QList<QByteArray>{"ABC14:03:27.41\r", "", "\nDEF14:03:28.00\r\n"}
        << QStringList{"BC14:03:27.4", "14:03:28.00"} << QByteArray();
    QTest::newRow("an LF later than the first byte of the next read is data")
        << QList<QByteArray>{"A14:03:27.41\r", "X\nBC14:03:28.00\r\n"}
        << QStringList{"14:03:27.4", "C14:03:28.00"} << QByteArray();
    QTest::newRow("two records in one read")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:00:01.22\r\n"}
        << QStringList{"10:00:00.11", "10:00:01.22"} << QByteArray();
    QTest::newRow("bytes after the last record end wait for the next read")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:0"} << QStringList{"10:00:00.11"} << QByteArray("DEF10:0");
    QTest::newRow("and finish with it")
        << QList<QByteArray>{"ABC10:00:00.11\r\nDEF10:0", "0:01.22\r\n"}
        << QStringList{"10:00:00.11", "10:00:01.22"} << QByteArray();
    QTest::newRow("lone CR and CR LF records in one read")
        << QList<QByteArray>{"A10:00:00.11\rBCD10:00:01.22\r\n"}
        << QStringList{"10:00:00.1", "10:00:01.22"} << QByteArray();
    QTest::newRow("only CR LF gives an empty line")
        << QList<QByteArray>{"\r\n"} << QStringList{""} << QByteArray();
    QTest::newRow("text ends at a zero byte")
        << QList<QByteArray>{QByteArray("ABC10:00\0" "00:00.11\r\n", 19)} << QStringList{"10:00"} << QByteArray();
    QTest::newRow("invalid UTF-8 is replaced, the time stays")
        << QList<QByteArray>{"ABC\xff\xfe" "10:00:00.11\r\n"} << QStringList{QString::fromUtf8("\xff\xfe") + "10:00:00.11"} << QByteArray();
    QTest::newRow("UTF-8 text around the time")
        << QList<QByteArray>{"ABC\xc3\xbc" "10:00:00.11 Z\r\n"} << QStringList{"ü10:00:00.11 Z"} << QByteArray();
    QTest::newRow("no record end yet")
        << QList<QByteArray>{"ABC10:00:00.11"} << QStringList{} << QByteArray("ABC10:00:00.11");

    QByteArray ten;
    QStringList tenLines;
    for (int i = 0; i < 10; ++i) {
        const QString time = QStringLiteral("10:00:%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(i * 11, 2, 10, QLatin1Char('0'));
        ten += "ABC" + time.toLatin1() + "\r\n";
        tenLines << time;
    }
    QTest::newRow("ten records in one read") << QList<QByteArray>{ten} << tenLines << QByteArray();
}

void TestClockRecords::cutting()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, pending);

    ClockRecordCutter cutter;
    QStringList actual;
    for (const QByteArray &read : reads)
        actual += cutter.append(read);
    QCOMPARE(actual, lines);
    QCOMPARE(cutter.pending(), pending);
}

void TestClockRecords::sameLinesWhateverTheReadBoundaries_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF records") << QByteArray("ABC10:00:00.11\r\nDEF10:00:01.22\r\nGHI23:59:59.99\r\n")
                                   << QStringList{"10:00:00.11", "10:00:01.22", "23:59:59.99"};
    QTest::newRow("CR records") << QByteArray("A10:00:00.11\rB10:00:01.22\r")
                                << QStringList{"10:00:00.1", "10:00:01.2"};
}

// Any cut that does not fall between a CR and its LF gives the same lines.
void TestClockRecords::sameLinesWhateverTheReadBoundaries()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, lines);
    QRandomGenerator random(4711);
    for (int round = 0; round < 200; ++round) {
        ClockRecordCutter cutter;
        QStringList actual;
        int at = 0;
        while (at < stream.size()) {
            int size = round == 0 ? stream.size() : 1 + random.bounded(8);
            size = qMin(size, stream.size() - at);
            if (stream.at(at + size - 1) == '\r' && at + size < stream.size() &&
                stream.at(at + size) == '\n')
                ++size;
            actual += cutter.append(stream.mid(at, size));
            at += size;
        }
        QCOMPARE(actual, lines);
        QVERIFY(cutter.pending().isEmpty());
    }
}

// Every CR ends exactly one record, whatever surrounds it and however it arrives, and a
// well-formed record between noise keeps its time.
void TestClockRecords::noiseGivesOneLinePerRecordEnd()
{
    QRandomGenerator random(815);
    QByteArray stream;
    int recordEnds = 0;
    int wellFormed = 0;
    while (stream.size() < 100000) {
        if (random.bounded(4) == 0) {
            stream += "ABC12:34:56.78\r\n";
            ++wellFormed;
        } else {
            const int size = random.bounded(40);
            for (int i = 0; i < size; ++i) {
                char byte = char(random.bounded(256));
                if (byte == '\r')
                    byte = '\n';
                stream += byte;
            }
            stream += random.bounded(2) ? "\r\n" : "\r";
        }
        ++recordEnds;
    }

    ClockRecordCutter cutter;
    QStringList lines;
    for (int at = 0; at < stream.size();) {
        const int size = qMin(1 + int(random.bounded(300)), stream.size() - at);
        lines += cutter.append(stream.mid(at, size));
        at += size;
    }
    QCOMPARE(lines.size(), recordEnds);
    QVERIFY(cutter.pending().isEmpty());
    // A well-formed record cut between its CR and its LF loses its hundredths, never its time.
    const QRegularExpression kept(QStringLiteral("^(12:34:56\\.78|BC12:34:56\\.7)$"));
    int keptRecords = 0;
    for (const QString &line : qAsConst(lines))
        keptRecords += kept.match(line).hasMatch() ? 1 : 0;
    QCOMPARE(keptRecords, wellFormed);
}

QTEST_GUILESS_MAIN(TestClockRecords)
#include "tst_clockrecords.moc"
