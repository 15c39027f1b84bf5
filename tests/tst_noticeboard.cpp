// The notices that stand: several at once, the newest on top; each ends when the operator
// acknowledges it or what it is about is settled, never at another car's answer.
#include "app/noticeboard.h"

#include <QSignalSpy>
#include <QtTest>

// Drives a NoticeBoard with short scripted steps and compares the notices left standing, newest
// first, with an expected list. A data row holds its steps as words; whatStands feeds them in
// order to run, which turns a word into one call on the board, and texts then reads the board
// back. A separate test calls the board directly, for replacement by cause, the changed signal and
// the upper bound. Both tests build their own board, so nothing passes from one row to the next.
class TestNoticeBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatStands_data();
    void whatStands();
    void boundedAndReplacedByCause();
};

namespace {

// A step of the board, as a word: "alert:<text>[:<subject>:<id>]", "info:<text>", "ack",
// "stored", "settle:<subject>:<id>", "oldest:<subject>". Subjects: time, failure, portal,
// journal, numbers, enter.
NoticeCause::Subject subjectOf(const QString &word)
{
    if (word == "time")
        return NoticeCause::Time;
    if (word == "failure")
        return NoticeCause::FailureEntry;
    if (word == "portal")
        return NoticeCause::Portal;
    if (word == "journal")
        return NoticeCause::Journal;
    if (word == "numbers")
        return NoticeCause::RunningNumbers;
    if (word == "enter")
        return NoticeCause::Enter;
    // An unknown word ends here and gives a cause of None; a misspelled subject shows up only
    // through the notices left standing.
    return NoticeCause::None;
}

void run(NoticeBoard &board, const QString &step)
{
    const QStringList part = step.split(':');
    // Only a step of four parts carries a cause: "alert:lost 25:numbers:25" gives {RunningNumbers,
    // 25}, while "alert:A" gets a default NoticeCause. The split cuts at every colon, so the text
    // of a step can't hold one.
    const NoticeCause cause =
        part.size() >= 4 ? NoticeCause{subjectOf(part[2]), part[3].toULongLong()} : NoticeCause{};
    if (part[0] == "alert")
        board.alert(part[1], cause);
    else if (part[0] == "info")
        board.raise(part[1]);
    else if (part[0] == "ack")
        board.acknowledge();
    else if (part[0] == "stored")
        board.recordStored();
    else if (part[0] == "settle")
        board.settle({subjectOf(part[1]), part[2].toULongLong()});
    else if (part[0] == "oldest")
        board.settleOldest(subjectOf(part[1]));
}

QStringList texts(const NoticeBoard &board)
{
    QStringList shown;
    for (const NoticeBoard::Notice &notice : board.notices())
        shown << notice.text;
    return shown;
}

} // namespace

void TestNoticeBoard::whatStands_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("standing"); // newest first
    QTest::newRow("two stand, the newest on top")
        << QStringList{"alert:A", "alert:B"} << QStringList{"B", "A"};
    QTest::newRow("Esc takes the newest")
        << QStringList{"alert:A", "alert:B", "ack"} << QStringList{"A"};
    QTest::newRow("another car's record stored ends no alert")
        << QStringList{"alert:lost 25:numbers:25", "alert:12 failed:failure:4", "stored"}
        << QStringList{"12 failed", "lost 25"};
    QTest::newRow("a record stored ends the information before it")
        << QStringList{"alert:A:failure:4", "info:3 Zeiten wiederhergestellt", "stored"}
        << QStringList{"A"};
    QTest::newRow("settled: only its own cause goes")
        << QStringList{"alert:held 12:time:7", "alert:held 13:time:8", "settle:time:7"}
        << QStringList{"held 13"};
    // The settle for time 9 matches nothing and leaves A standing, the first for time 7 removes
    // it, and the second meets an empty board.
    QTest::newRow("a cause settled twice, or never raised, changes nothing")
        << QStringList{"alert:A:time:7", "settle:time:9", "settle:time:7", "settle:time:7"}
        << QStringList();
    QTest::newRow("a time typed in ends the oldest lost number")
        << QStringList{"alert:lost 17:numbers:17", "alert:lost 25:numbers:25", "oldest:numbers"}
        << QStringList{"lost 25"};
    QTest::newRow("an Enter that goes ends the refusals")
        << QStringList{"alert:keine Zeit:enter:0", "alert:portal away:portal:0", "settle:enter:0"}
        << QStringList{"portal away"};
}

void TestNoticeBoard::whatStands()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, standing);
    NoticeBoard board;
    for (const QString &step : steps)
        run(board, step);
    QCOMPARE(texts(board), standing);
    // value(0) of an empty list is an empty string, so the row where nothing stands also checks
    // that current() then has an empty text.
    QCOMPARE(board.current().text, standing.value(0));
}

void TestNoticeBoard::boundedAndReplacedByCause()
{
    NoticeBoard board;
    QSignalSpy changed(&board, &NoticeBoard::changed);
    // A newer word about the same thing replaces the one before: one notice for the portal.
    board.alert("Portal nicht erreichbar: a", {NoticeCause::Portal, 0});
    board.alert("Fehler: b", {NoticeCause::Portal, 0});
    QCOMPARE(texts(board), QStringList{"Fehler: b"});
    // The replacement is signalled like the first alert: two alerts, two signals, the last one
    // carrying true.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toBool(), true);
    // These alerts have no cause, so they don't replace one another. The texts run from 0 to
    // MostNotices + 4; the board must stop at MostNotices and still have the last one on top.
    for (int i = 0; i < NoticeBoard::MostNotices + 5; ++i)
        board.alert(QString::number(i));
    QCOMPARE(board.notices().size(), NoticeBoard::MostNotices);
    QCOMPARE(board.current().text, QString::number(NoticeBoard::MostNotices + 4));
}

QTEST_GUILESS_MAIN(TestNoticeBoard)
#include "tst_noticeboard.moc"
