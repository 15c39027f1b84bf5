/*
 * Checks a journal kept as one JSON object per line, from the bytes of a single line to recovery
 * after a restart, writing on a full disk and CSV export. Small builder functions write the
 * expected lines by hand, the data functions chain them into whole journals, and the tests hand
 * these to recovery, start or export. Recovered state is flattened to strings by `clockTimesOf`
 * and `failuresOf`, so that a row can state its result as plain text. One fixed instant, as the
 * text `T` and as `startTime`, ties the expected lines to the calls under test. The helpers that
 * change permissions or mount a disk undo this in their destructors, so they have to be declared
 * after the temporary directory they work in.
 */
#include "app/regularfile.h"
#include "journal/journalevent.h"
#include "journal/journalexport.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"
#include "journal/journalwriter.h"

#include "support/fileshapes.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

// Lets a JournalEvent travel in a QVariant, which is how QTest stores the columns of a data table.
// `eventLines_data` needs it for its first column, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(JournalEvent)

// Journal lines are written out here by hand, keys in the order QJsonDocument writes them, so
// that the tests hold the file format fixed.
namespace {

// The same instant as `startTime` below, in the form the journal writes it: UTC, with
// milliseconds. The two must be changed together, or no expected line matches what the program
// writes.
const QByteArray T = "2026-12-16T09:30:00.000Z";

// Ids stand in the journal as bare JSON numbers, so the digits go in without quotes.
QByteArray number(quint64 value)
{
    return QByteArray::number(value);
}

QByteArray text(const QString &value)
{
    QString escaped = value;
    // Backslashes have to come first. With the quote first, a"b would become a\"b and the second
    // step would double that new backslash, which leaves the quote unescaped and ends the string
    // too early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return '"' + escaped.toUtf8() + '"';
}

// `lastClock` and `lastRecord` carry the highest ids given so far. A fresh journal leaves out what
// is settled, so without them numbering could start again at an id already used: after a lone
// record 1 is confirmed, nothing but the header still knows of the 1.
QByteArray header(int version = 1, quint64 lastClock = 0, quint64 lastRecord = 0)
{
    return "{\"journal\":\"Zeitlotse\",\"lastClock\":" + number(lastClock) +
           ",\"lastRecord\":" + number(lastRecord) + ",\"t\":\"" + T +
           "\",\"version\":" + number(version) + "}\n";
}

// `kind` is open because a manual entry has the same keys and differs in the event name alone;
// `manual` goes through here.
QByteArray clock(quint64 id, const QString &line, const char *kind = "clock")
{
    return "{\"clock\":" + number(id) + ",\"event\":\"" + kind + "\",\"line\":" + text(line) +
           ",\"t\":\"" + T + "\"}\n";
}

QByteArray manual(quint64 id, const QString &line)
{
    return clock(id, line, "manual");
}

QByteArray sent(quint64 record, quint64 clockId, const QString &stage, const QString &timeType,
                const QString &startNumber, const QString &timeValue, const QString &line,
                const char *request = "portal", const QByteArray &t = T)
{
    return "{\"clock\":" + number(clockId) + ",\"event\":\"sent\",\"line\":" + text(line) +
           ",\"record\":" + number(record) + ",\"request\":\"" + request +
           "\",\"stage\":" + text(stage) + ",\"startNumber\":" + text(startNumber) + ",\"t\":\"" +
           t + "\",\"timeType\":" + text(timeType) + ",\"timeValue\":" + text(timeValue) + "}\n";
}

// Names the record but no clock time. Whoever reads it has to remember the `sent` or `resent` line
// with that record number to know which time was answered.
QByteArray outcome(quint64 record, const char *result, const QString &message = QString())
{
    return "{\"event\":\"outcome\",\"message\":" + text(message) + ",\"record\":" + number(record) +
           ",\"result\":\"" + result + "\",\"t\":\"" + T + "\"}\n";
}

// For the events that need nothing but the id of a clock time: "deleted" and "top".
QByteArray clockEvent(const char *kind, quint64 id)
{
    return "{\"clock\":" + number(id) + ",\"event\":\"" + kind + "\",\"t\":\"" + T + "\"}\n";
}

// Carries no id of the failure entry it takes up again, just the entry's four describing fields.
// Recovery therefore has to find the entry by its content, and `record` is the new number under
// which the answer will come.
QByteArray resent(quint64 record, const QString &stage, const QString &timeType,
                  const QString &startNumber, const QString &line)
{
    return "{\"event\":\"resent\",\"line\":" + text(line) + ",\"record\":" + number(record) +
           ",\"stage\":" + text(stage) + ",\"startNumber\":" + text(startNumber) + ",\"t\":\"" + T +
           "\",\"timeType\":" + text(timeType) + "}\n";
}

// States directly that a clock time is held and why. In a running journal this follows from a
// "not-stored" outcome; here it needs no record before it.
QByteArray held(quint64 id, const QString &message)
{
    return "{\"clock\":" + number(id) + ",\"event\":\"held\",\"message\":" + text(message) +
           ",\"t\":\"" + T + "\"}\n";
}

// A failure entry complete in one line, so that it can be carried over without the `sent` and
// `outcome` lines it came from.
QByteArray failure(quint64 record, const QString &stage, const QString &timeType,
                   const QString &startNumber, const QString &line, const QString &reason)
{
    return "{\"event\":\"failure\",\"line\":" + text(line) + ",\"message\":" + text(reason) +
           ",\"record\":" + number(record) + ",\"stage\":" + text(stage) +
           ",\"startNumber\":" + text(startNumber) + ",\"t\":\"" + T +
           "\",\"timeType\":" + text(timeType) + "}\n";
}

// One string per open clock time, such as "1 14:03:27.41" or "1 14:03:27.41 | held: Meldung". The
// order of the list is kept, so comparing the result checks the order as well. The message appears
// just for held times.
QStringList clockTimesOf(const RecoveredJournal &state)
{
    QStringList list;
    for (const OpenClockTime &open : state.clockTimes)
        list << QString::number(open.clockId) + QLatin1Char(' ') + open.clockLine +
                    (open.held ? QStringLiteral(" | held: ") + open.heldMessage : QString());
    return list;
}

// One string per entry, as stage|type|start number|clock line|reason, for instance
// "7|ZIEL|17|14:03:27.41|Host not found". The list's order is kept: the newest entry is expected
// first.
QStringList failuresOf(const RecoveredJournal &state)
{
    QStringList list;
    for (const FailureEntry &entry : state.failures)
        list << QStringList{entry.stage, entry.timeType, entry.startNumber, entry.clockLine,
                            entry.reason}
                    .join(QLatin1Char('|'));
    return list;
}

// Gives a marker text instead of an empty array when the file cannot be opened, so that a missing
// file is not mistaken for an empty one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Replaces what the file held before. The file is closed when the function returns, so the content
// is in place before a test starts a journal on it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The instant `T` spells out. It is given in UTC and passed to `startJournal`, so the dated names
// the tests expect, such as those with 2026-12-16T09-30-00, do not depend on when the test runs.
const QDateTime startTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC);

// A directory this process cannot change. Permissions do not stop root, so as root the
// directory is made immutable instead (ext file systems).
class ReadOnlyDirectory
{
public:
    // Takes away the write permission first and then tries whether that was enough; chattr is run
    // just when the directory still takes files. Both ways can fail, so a test has to ask
    // `isWritable` afterwards and skip itself if the answer is yes.
    explicit ReadOnlyDirectory(const QString &path) : m_path(path)
    {
        // Reading and entering stay allowed, because the tests still list the directory and open
        // the journal in it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        if (!isWritable())
            return;
        // `execute` returns the exit code, or a negative value when the program cannot be started
        // or crashes. Anything but 0 leaves the flag false, and then there is nothing to take back
        // later.
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
    }
    // Makes the directory changeable again, so that the temporary directory declared before this
    // object can be removed after it.
    ~ReadOnlyDirectory()
    {
        // The immutable flag has to go first: while it is set, not even root can change the
        // permissions.
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {"-i", m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Finds out by creating a file, since permission bits say nothing about what root may do or
    // about the immutable flag. The probe is removed at once, so a later listing of the directory
    // does not show it.
    bool isWritable() const
    {
        QFile probe(m_path + QStringLiteral("/probe"));
        const bool writable = probe.open(QIODevice::WriteOnly);
        if (writable)
            probe.remove();
        return writable;
    }

private:
    QString m_path;
    // True just when chattr worked, so the destructor does not run it for a directory where the
    // permissions were enough.
    bool m_immutable = false;
};

// Runs `work` as a user without root's rights, for whom a read-only file is read-only: in a child
// process as "nobody" when the test runs as root. What `work` returns comes back as text.
QString runUnprivileged(const std::function<QString()> &work)
{
#ifndef Q_OS_UNIX
    return work();
#else
    // Without root's rights the permissions already hold, so the work runs in this process and its
    // text is returned directly.
    if (geteuid() != 0)
        return work();
    // The one way back from the child. It works on a copy of this process's memory, so anything
    // `work` assigns to captured variables is lost to the caller; files it changes and the text it
    // returns are what remains.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Starts as failure, so that a child which cannot give up root's rights reports an error
        // instead of running the work as root.
        int status = 1;
        // The group has to change before the user: once the user id is no longer root's, the
        // process has no right to change its group.
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            const QByteArray said = work().toUtf8();
            status =
                write(pipeEnds[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 1;
        }
        // Ends the child without unwinding or running exit handlers. A normal return would go on
        // with the test in a second process, and its copy of the temporary directory object would
        // delete the directory the parent still uses.
        _exit(status);
    }
    // The parent has to close its own copy of the write end. While one copy is open, `read` never
    // reports the end and the loop below would wait forever.
    close(pipeEnds[1]);
    QByteArray said;
    char buffer[4096];
    ssize_t count;
    // Reads to the end before waiting for the child. The other way round, a child with more text
    // than the pipe holds would block in `write` while the parent blocks in `waitpid`.
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, int(count));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed or returned an error gives a text that no test expects, so the
    // comparison in the caller fails and shows it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<failed as nobody>");
    return QString::fromUtf8(said);
#endif
}

// A tmpfs of 256 KiB (root only), for a disk that runs full; unmounted at the end.
class SmallDisk
{
public:
    // The directory is made first, as a mount needs a place to go. If either step fails
    // `isMounted` stays false, and the test has to skip itself, or it would fill the real disk.
    explicit SmallDisk(const QString &path) : m_path(path)
    {
        m_mounted =
            QDir().mkdir(path) &&
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", path}) == 0;
    }
    // The filling file has to be closed before the unmount, because an open file keeps the file
    // system busy. Declared after the temporary directory, the disk is unmounted before that
    // directory is removed.
    ~SmallDisk()
    {
        m_filler.close();
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    bool isMounted() const { return m_mounted; }
    // Leaves no byte free: the file that fills it stays until `free`.
    bool fill()
    {
        m_filler.setFileName(m_path + "/filler");
        // Unbuffered, so that each write goes to the file system at once and its result tells
        // whether there was room. With a buffer the loops would count bytes that never reached the
        // disk.
        if (!m_filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        // Both loops do their work in the condition: blocks of 4096 bytes until none goes in, then
        // single bytes for whatever a block was too large for.
        while (m_filler.write(QByteArray(4096, 'x')) > 0) {
        }
        while (m_filler.write("x", 1) == 1) {
        }
        return true;
    }
    // Removing the file also closes it, and that gives its room back to the disk.
    bool free() { return m_filler.remove(); }

private:
    QString m_path;
    // A member, so that the file stays open and in place between `fill` and `free` while the test
    // works on the full disk.
    QFile m_filler;
    bool m_mounted = false;
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls the matching `_data`
// slot, where there is one, before each test to get its rows. The tests share no member state:
// those that need files make a temporary directory of their own, so they can run alone or in
// another order.
class TestJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restoredCountsTimesOnly_data();
    void restoredCountsTimesOnly();
    void eventLines_data();
    void eventLines();
    void recovery_data();
    void recovery();
    void writerAppendsAndSyncs();
    void fileWriteProblemsNameTheCause_data();
    void fileWriteProblemsNameTheCause();
    void writerReportsWhatCannotBeWritten_data();
    void writerReportsWhatCannotBeWritten();
    void startWithoutJournal();
    void startKeepsThePreviousJournal();
    void startSetsDamagedJournalAside();
    void startWithUnopenableJournal();
    void startInReadOnlyDirectory();
    void startWithJournalOfAnotherShape_data();
    void startWithJournalOfAnotherShape();
    void readOnlyJournalIsKeptAndAFreshOneStarts();
    void readOnlyJournalOnAFullDiskStaysInPlace();
    void runHeaderOnAFullDiskStaysWhole_data();
    void runHeaderOnAFullDiskStaysWhole();
    void datedNamesTakenByLinksAreSkipped_data();
    void datedNamesTakenByLinksAreSkipped();
    void exportCsv_data();
    void exportCsv();
    void exportWritesOnlyRegularFiles_data();
    void exportWritesOnlyRegularFiles();
};

void TestJournal::eventLines_data()
{
    QTest::addColumn<JournalEvent>("event");
    QTest::addColumn<QByteArray>("line");

    // `T` as a time, which the builders on the right-hand side put into their lines. Record and
    // clock ids differ in the `sent` rows (3 and 4 against 7), so a mix-up of the two would show.
    const QDateTime at = startTime;
    QTest::newRow("clock line") << JournalEvent::clockLineReceived(7, "14:03:27.41", at)
                                << clock(7, "14:03:27.41");
    // The run of four spaces inside the line has to survive as it is.
    QTest::newRow("manual entry") << JournalEvent::manualEntry(8, "Zeiteingabe    10:04:55.050", at)
                                  << manual(8, "Zeiteingabe    10:04:55.050");
    QTest::newRow("portal time record")
        << JournalEvent::recordSent(3, 7, "7", "START A-B", "17", "36300.0", "10:04:55.05",
                                    RequestKind::Portal, at)
        << sent(3, 7, "7", "START A-B", "17", "36300.0", "10:04:55.05");
    QTest::newRow("early-start report")
        << JournalEvent::recordSent(4, 7, "7", "START A-B", "17", "36300.0", "10:04:55.05",
                                    RequestKind::Report, at)
        << sent(4, 7, "7", "START A-B", "17", "36300.0", "10:04:55.05", "report");
    QTest::newRow("confirmed") << JournalEvent::outcome(3, RecordResult::Confirmed, "OK", at)
                               << outcome(3, "confirmed", "OK");
    // The quotes come out with a backslash before them and the ü as its UTF-8 bytes, as `text`
    // writes them.
    QTest::newRow("not stored, message with quotes and umlaut")
        << JournalEvent::outcome(3, RecordResult::NotStored, "Meldung: \"Zeit\" ungültig", at)
        << outcome(3, "not-stored", "Meldung: \"Zeit\" ungültig");
    QTest::newRow("failed") << JournalEvent::outcome(3, RecordResult::Failed, "Host not found", at)
                            << outcome(3, "failed", "Host not found");
    QTest::newRow("deleted") << JournalEvent::deleted(7, at) << clockEvent("deleted", 7);
    QTest::newRow("moved to top") << JournalEvent::movedToTop(7, at) << clockEvent("top", 7);
    QTest::newRow("resent") << JournalEvent::resent(9, "7", "ZIEL", "17", "14:03:27.41", at)
                            << resent(9, "7", "ZIEL", "17", "14:03:27.41");
    QTest::newRow("held") << JournalEvent::held(7, "Meldung", at) << held(7, "Meldung");
    QTest::newRow("failure") << JournalEvent::failure(3, "7", "ZIEL", "17", "14:03:27.41",
                                                      "Host not found", at)
                             << failure(3, "7", "ZIEL", "17", "14:03:27.41", "Host not found");
}

// Each kind is written as it is read back: by this program and by a person.
void TestJournal::eventLines()
{
    QFETCH(JournalEvent, event);
    QFETCH(QByteArray, line);

    // Compares the bytes, so key order, spacing and the closing line feed are all part of the
    // check.
    QCOMPARE(journalLine(event), line);
    // The reader is given the line without its line feed, as it would be after splitting a file
    // into lines.
    const JournalLine read = readJournalLine(line.trimmed());
    QCOMPARE(read.kind, JournalLine::Event);
    // Writes the event that was read once more. A field lost or changed in reading would show here
    // as a different line, with no need to compare the events field by field.
    QCOMPARE(journalLine(read.event), line);
}

// Each row gives the bytes of a journal and what must come out of it: open clock times top first,
// failure entries newest first, the number of records without an answer, and the damage text,
// empty for a sound journal.
void TestJournal::recovery_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QStringList>("clockTimes");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<QString>("damage");

    const QString line1 = "14:03:27.41", line2 = "14:04:02.17", line3 = "14:05:11.80";
    // The base of most rows: two clock times, 1 and 2. Received times go to the end of the list,
    // so untouched they come out as 1, 2.
    const QByteArray two = header() + clock(1, line1) + clock(2, line2);
    // The reason recovery itself gives to a record that got no answer. It is taken from the
    // program, so the rows do not depend on its wording.
    const QString unanswered = unansweredReason();

    // A journal without a single byte is not damaged, though a journal with events and no header
    // is; see the row "no header".
    QTest::newRow("empty") << QByteArray() << QStringList() << QStringList() << 0 << "";
    QTest::newRow("header only") << header() << QStringList() << QStringList() << 0 << "";
    QTest::newRow("one open clock time")
        << header() + clock(1, line1) << QStringList{"1 " + line1} << QStringList() << 0 << "";
    // The outcome names record 1, the `sent` line ties record 1 to clock time 1, and so that time
    // leaves the list.
    QTest::newRow("confirmed") << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
                                      outcome(1, "confirmed")
                               << QStringList{"2 " + line2} << QStringList() << 0 << "";
    // The clock time moves over to the failure list, with the message of the outcome as its
    // reason. It is never in both lists.
    QTest::newRow("failed") << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
                                   outcome(1, "failed", "Host not found")
                            << QStringList{"2 " + line2}
                            << QStringList{"7|ZIEL|17|" + line1 + "|Host not found"} << 0 << "";
    // `resent` takes the entry off the list and opens record 2. The following `sent` has clock id
    // 0, as its clock time is already gone, and the confirmation of record 2 leaves nothing
    // behind.
    QTest::newRow("failed, then resent and confirmed")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
               outcome(1, "failed", "Host not found") + resent(2, "7", "ZIEL", "17", line1) +
               sent(2, 0, "7", "ZIEL", "17", "50607.4", line1) + outcome(2, "confirmed")
        << QStringList{"2 " + line2} << QStringList() << 0 << "";
    // The `resent` line alone already puts record 2 in flight, without a `sent` line after it. The
    // entry comes back with the reason for a missing answer in place of "Host not found".
    QTest::newRow("failed, resent, no answer before the end")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
               outcome(1, "failed", "Host not found") + resent(2, "7", "ZIEL", "17", line1)
        << QStringList{"2 " + line2} << QStringList{"7|ZIEL|17|" + line1 + '|' + unanswered} << 1
        << "";
    // Records 1 and 2 fail with the same content and give two equal entries. A `resent` matches by
    // content, so it must take off one and stop: after record 3 is confirmed, one entry is left
    // and not none.
    QTest::newRow("resending one of two equal failure entries keeps the other")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) + outcome(1, "failed", "a") +
               sent(2, 1, "7", "ZIEL", "17", "50607.4", line1) + outcome(2, "failed", "a") +
               resent(3, "7", "ZIEL", "17", line1) + outcome(3, "confirmed")
        << QStringList{"2 " + line2} << QStringList{"7|ZIEL|17|" + line1 + "|a"} << 0 << "";
    // Neither record has an answer, so both turn into failure entries and both clock times leave
    // the list. Record 2 was sent later and stands first.
    QTest::newRow("in flight at the end, newest failure on top")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
               sent(2, 2, "7", "ZIEL", "18", "50642.1", line2)
        << QStringList()
        << QStringList{"7|ZIEL|18|" + line2 + '|' + unanswered,
                       "7|ZIEL|17|" + line1 + '|' + unanswered}
        << 2 << "";
    // When the second header is read, record 1 is closed as unanswered. The outcome after it comes
    // too late to count: the entry stays and the count is 1.
    QTest::newRow("a later run's header ends what was in flight")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) + header() +
               outcome(1, "confirmed")
        << QStringList{"2 " + line2} << QStringList{"7|ZIEL|17|" + line1 + '|' + unanswered} << 1
        << "";
    // The report is linked to clock time 1 and has no answer, yet the time stays open and nothing
    // is counted as unanswered. A report must not use up the time it was made from.
    QTest::newRow("an early-start report is no record to send again")
        << header() + clock(1, "10:04:55.05") +
               sent(1, 1, "7", "START A-B", "17", "36300.0", "10:04:55.05", "report")
        << QStringList{"1 10:04:55.05"} << QStringList() << 0 << "";
    QTest::newRow("deleted") << two + clockEvent("deleted", 1) << QStringList{"2 " + line2}
                             << QStringList() << 0 << "";
    QTest::newRow("moved to the top")
        << two + clock(3, line3) + clockEvent("top", 3)
        << QStringList{"3 " + line3, "1 " + line1, "2 " + line2} << QStringList() << 0 << "";
    // Clock time 2 has left the list when the "top" event names it. Recovery therefore has to keep
    // the text of settled times, as the event itself carries just the id.
    QTest::newRow("a confirmed clock time brought back to the top")
        << two + sent(1, 2, "7", "ZIEL", "17", "50642.1", line2) + outcome(1, "confirmed") +
               clockEvent("top", 2)
        << QStringList{"2 " + line2, "1 " + line1} << QStringList() << 0 << "";
    // A manual entry goes to the front of the list, unlike a received clock line, which goes to
    // the end.
    QTest::newRow("manual entry goes on top")
        << two + manual(3, "Zeiteingabe    14:06:00.000")
        << QStringList{"3 Zeiteingabe    14:06:00.000", "1 " + line1, "2 " + line2} << QStringList()
        << 0 << "";
    // "not-stored" leaves the time in its place in the list and marks it as held, with the
    // message; nothing goes to the failure list.
    QTest::newRow("answered, not stored: held with the portal's message")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
               outcome(1, "not-stored", "Meldung: Startnummer 17 unbekannt")
        << QStringList{"1 " + line1 + " | held: Meldung: Startnummer 17 unbekannt", "2 " + line2}
        << QStringList() << 0 << "";
    // Start number 17 was refused and 71 accepted. The confirmation of record 2 closes the same
    // clock time 1, held mark included.
    QTest::newRow("held, sent again and confirmed")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
               outcome(1, "not-stored", "Meldung") +
               sent(2, 1, "7", "ZIEL", "71", "50607.4", line1) + outcome(2, "confirmed")
        << QStringList{"2 " + line2} << QStringList() << 0 << "";
    // "returned" differs from "not-stored" in that the time stays open without a held mark.
    QTest::newRow("a notice or an error page leaves the time free")
        << two + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1) +
               outcome(1, "returned", "Meldung: Zeit liegt vor dem Start")
        << QStringList{"1 " + line1, "2 " + line2} << QStringList() << 0 << "";
    // The "top" event does two things to a held time: it moves it to the front and takes the mark
    // away.
    QTest::newRow("a held time freed by double-click")
        << two + sent(1, 2, "7", "ZIEL", "18", "50642.1", line2) +
               outcome(1, "not-stored", "Meldung") + clockEvent("top", 2)
        << QStringList{"2 " + line2, "1 " + line1} << QStringList() << 0 << "";
    // As an earlier version journaled a resend that could not go out: the time as a clock time
    // of its own, then the resend returned. A returned resend goes back to the failure list, so
    // such a journal brings the time back twice, never lost.
    QTest::newRow("a failure entry that could not be sent again, as journaled before")
        << header() + failure(5, "7", "ZIEL", "17", line1, "a") + manual(3, line1) +
               resent(6, "7", "ZIEL", "17", line1) + outcome(6, "returned", "nicht gesendet")
        << QStringList{"3 " + line1} << QStringList{"7|ZIEL|17|" + line1 + "|nicht gesendet"} << 0
        << "";
    // A resent record has no clock time that could be held, so the refusal ends in the failure
    // list with the portal's message as reason.
    QTest::newRow("a resent record not stored goes back to the failure list")
        << header() + resent(2, "7", "ZIEL", "17", line1) + outcome(2, "not-stored", "Meldung")
        << QStringList() << QStringList{"7|ZIEL|17|" + line1 + "|Meldung"} << 0 << "";
    // The form in which open state passes from one journal to the next. Failure entries are
    // written oldest first: 6 comes after 5 in the file and so stands above it in the list.
    QTest::newRow("carried over: held and failure entries")
        << header() + clock(1, line1) + held(1, "Meldung") +
               failure(5, "3", "ZIEL", "9", line2, "a") + failure(6, "4", "ZIEL", "8", line3, "b")
        << QStringList{"1 " + line1 + " | held: Meldung"}
        << QStringList{"4|ZIEL|8|" + line3 + "|b", "3|ZIEL|9|" + line2 + "|a"} << 0 << "";
    // The first 30 bytes of the line end in the middle of a key: {"clock":3,"event":"clock","li.
    // Such a rest without a line feed is reported as a cut-off last line and not counted among the
    // unreadable ones.
    QTest::newRow("damaged last line")
        << two + clock(3, line3).left(30) << QStringList{"1 " + line1, "2 " + line2}
        << QStringList() << 0 << "letzte Zeile abgeschnitten";
    // What matters is whether the last line can be read, not whether it ends in a line feed: clock
    // time 3 is recovered and no damage is reported.
    QTest::newRow("complete last line without its line feed")
        << two + clock(3, line3).trimmed() << QStringList{"1 " + line1, "2 " + line2, "3 " + line3}
        << QStringList() << 0 << "";
    // The six are: bytes that are no JSON, an empty object, an array, a clock event without its
    // line, a negative id and a time stamp that is no date. Each is skipped on its own, so the
    // sound times 1 and 4 on either side still come back.
    QTest::newRow("garbage")
        << header() + "\x01\xff garbage\n" + clock(1, line1) + "{}\n[1,2]\n" +
               "{\"clock\":2,\"event\":\"clock\",\"t\":\"" + T + "\"}\n" +
               "{\"clock\":-2,\"event\":\"clock\",\"line\":\"x\",\"t\":\"" + T + "\"}\n" +
               "{\"clock\":3,\"event\":\"clock\",\"line\":\"x\",\"t\":\"gestern\"}\n" +
               clock(4, line2)
        << QStringList{"1 " + line1, "4 " + line2} << QStringList() << 0 << "6 unlesbare Zeilen";
    // A higher version does not stop the reading: both clock times are recovered, the unknown
    // event "lap" counts as one unreadable line, and the version is reported beside it.
    QTest::newRow("unknown future version")
        << header(2) + clock(1, line1) + "{\"clock\":1,\"event\":\"lap\",\"t\":\"" + T + "\"}\n" +
               clock(2, line2)
        << QStringList{"1 " + line1, "2 " + line2} << QStringList() << 0
        << "1 unlesbare Zeile; Format einer neueren Version (2)";
    QTest::newRow("no header") << clock(1, line1) << QStringList{"1 " + line1} << QStringList() << 0
                               << "Kopfzeile fehlt";
    // Clock id 4 is held after record 5 is refused. The manual entry comes with 4 again and gets
    // 5, the next free clock id; record numbers are counted apart, so record 5 is no clash.
    // "deleted" for 4 then removes the first time, and the renumbered one is left.
    QTest::newRow("an id given twice: the second time gets a new one, held stays on the first")
        << header() + clock(4, line1) + sent(5, 4, "7", "ZIEL", "1", "50607.4", line1) +
               outcome(5, "not-stored", "Meldung") + manual(4, line2) + clockEvent("deleted", 4)
        << QStringList{"5 " + line2} << QStringList() << 0
        << "1 Uhrzeit(en) unter schon vergebener Nummer, neu nummeriert";
    // `replace` works in place, so it is given a copy of the constant `two`.
    QTest::newRow("CR LF line ends")
        << QByteArray(two).replace("\n", "\r\n") << QStringList{"1 " + line1, "2 " + line2}
        << QStringList() << 0 << "";
}

// What a journal leaves open, and that a journal started afresh from it leaves the same open.
void TestJournal::recovery()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, clockTimes);
    QFETCH(QStringList, failures);
    QFETCH(int, unanswered);
    QFETCH(QString, damage);

    // Everything is derived from the bytes in memory; no file takes part in these rows.
    const RecoveredJournal state = recoverJournal(journal);
    QCOMPARE(clockTimesOf(state), clockTimes);
    QCOMPARE(failuresOf(state), failures);
    QCOMPARE(state.unansweredRecords, unanswered);
    QCOMPARE(state.damage.description(), damage);
    // Ties the two answers together: a journal counts as damaged exactly when there is a text to
    // show for it.
    QCOMPARE(state.damage.isDamaged(), !damage.isEmpty());
    QCOMPARE(state.restoredCount(), clockTimes.size() + failures.size());

    // Writes the recovered state as a new journal and reads that one back. Whatever `freshJournal`
    // left out or changed would be lost at the next start.
    const RecoveredJournal again = recoverJournal(freshJournal(state, startTime));
    // Compares the entries themselves and not their flattened strings, so fields that the strings
    // leave out count here too.
    QCOMPARE(again.clockTimes, state.clockTimes);
    QCOMPARE(again.failures, state.failures);
    // The highest ids must survive even when the times and records that had them are settled and
    // no longer written.
    QCOMPARE(again.highestClockId, state.highestClockId);
    QCOMPARE(again.highestRecordId, state.highestRecordId);
    // Records without an answer have become failure entries by now, so the fresh journal has
    // nothing in flight and they are not counted a second time.
    QCOMPARE(again.unansweredRecords, 0);
    // Holds for the damaged rows as well: damage is reported once and not carried into the new
    // journal.
    QVERIFY(!again.damage.isDamaged());
}

void TestJournal::writerAppendsAndSyncs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("zeitlotse.journal");
    {
        // The file does not exist yet. The writer makes it, and the check of the first line below
        // shows that a header comes before the event.
        JournalWriter writer(path);
        QVERIFY(writer.append(JournalEvent::clockLineReceived(41, "14:03:27.41", startTime)));
        // Handed to the operating system at once: another reader sees it before any sync.
        QVERIFY(readAll(path).endsWith(clock(41, "14:03:27.41")));
        QVERIFY(writer.hasUnsyncedEvents());
        QVERIFY(writer.syncToDisk());
        QVERIFY(!writer.hasUnsyncedEvents());
        // This event is left without a sync when the writer goes out of scope. It must be in the
        // file all the same when the next writer opens it.
        QVERIFY(writer.append(JournalEvent::recordSent(
            12, 41, "7", "ZIEL", "17", "50607.4", "14:03:27.41", RequestKind::Portal, startTime)));
        QVERIFY(writer.errorString().isEmpty());
    }
    // A writer opening it again appends, with no second header.
    JournalWriter writer(path);
    QVERIFY(writer.append(JournalEvent::outcome(12, RecordResult::Failed, "Timeout", startTime)));

    const QList<QByteArray> lines = readAll(path).split('\n');
    // Header, clock line, record and outcome end in four line feeds, so splitting gives those four
    // and an empty piece after the last. A second header would make it six.
    QCOMPARE(lines.size(), 5);
    const JournalLine first = readJournalLine(lines[0]);
    QCOMPARE(first.kind, JournalLine::Header);
    QCOMPARE(first.version, 1);
    const RecoveredJournal state = recoverJournal(readAll(path));
    // The three events were written by two writers, yet they have to join up: the outcome names
    // record 12, which the first writer's `sent` line ties to clock time 41.
    QCOMPARE(failuresOf(state), QStringList{"7|ZIEL|17|14:03:27.41|Timeout"});
    QCOMPARE(state.highestClockId, quint64(41));
    QCOMPARE(state.highestRecordId, quint64(12));
    QVERIFY(!state.damage.isDamaged());
}

// The cause is worked out from the error code together with the system's text. ResourceError means
// a full disk whatever the text says; with WriteError the text decides, and an unknown text gives
// the general wording.
void TestJournal::fileWriteProblemsNameTheCause_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("shown");
    QTest::newRow("full disk") << int(QFileDevice::ResourceError) << "Unknown error"
                               << "Kein Platz auf dem Datenträger";
    QTest::newRow("full disk, the system's words")
        << int(QFileDevice::WriteError) << "No space left on device"
        << "Kein Platz auf dem Datenträger";
    QTest::newRow("permissions") << int(QFileDevice::PermissionsError) << "Permission denied"
                                 << "Keine Berechtigung zum Schreiben";
    QTest::newRow("nothing known") << int(QFileDevice::WriteError) << "Unknown error"
                                   << "Schreibfehler";
    // A text that is not recognised but says something is passed on as it is, which is more use
    // than "Schreibfehler".
    QTest::newRow("another cause") << int(QFileDevice::WriteError) << "Input/output error"
                                   << "Input/output error";
}

void TestJournal::fileWriteProblemsNameTheCause()
{
    // The code travels as an int so that the column needs no type registered for it, and is turned
    // back in the call below.
    QFETCH(int, error);
    QFETCH(QString, systemText);
    QFETCH(QString, shown);
    QCOMPARE(fileWriteProblem(QFileDevice::FileError(error), systemText), shown);
}

void TestJournal::writerReportsWhatCannotBeWritten_data()
{
    QTest::addColumn<QString>("path");
    // Two levels are missing, so the file cannot be made; the writer is not expected to create
    // directories.
    QTest::newRow("directory missing") << QDir::tempPath() + "/zeitlotse-missing/dir/journal";
    // On Linux this device can be opened, but each write to it fails for lack of space. It gives
    // the case where opening works and writing does not, without a disk to fill. The row is left
    // out where the device is missing.
    if (QFileInfo::exists("/dev/full"))
        QTest::newRow("disk full") << QStringLiteral("/dev/full");
}

void TestJournal::writerReportsWhatCannotBeWritten()
{
    QFETCH(QString, path);
    JournalWriter writer(path);
    QVERIFY(!writer.append(JournalEvent::clockLineReceived(1, "14:03:27.41")));
    // The message has to name the path; the cause after the colon differs from system to system
    // and is left open.
    QVERIFY2(
        writer.errorString().startsWith("Journal " + path + " kann nicht geschrieben werden: "),
        qPrintable(writer.errorString()));
    // A second try must fail as well. After the first failure the writer may not take an event and
    // report it as written.
    QVERIFY(!writer.append(JournalEvent::clockLineReceived(2, "14:03:28.41")));
}

void TestJournal::startWithoutJournal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const JournalStart start = startJournal(dir.path(), startTime);
    QCOMPARE(start.journalPath, dir.filePath("zeitlotse.journal"));
    QCOMPARE(start.recovered.restoredCount(), 0);
    QCOMPARE(start.messages, QStringList());
    QVERIFY(start.archivePath.isEmpty());
    // The new journal is a header and nothing else, with both last ids at 0.
    QCOMPARE(readAll(start.journalPath), header());
    // Nothing in it: the next start keeps no archive of it.
    QCOMPARE(startJournal(dir.path(), startTime).messages, QStringList());
    // The two starts leave exactly one file, so neither an archive nor a temporary file remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"zeitlotse.journal"});
}

void TestJournal::startKeepsThePreviousJournal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Record 4 is confirmed and record 5 has no answer, so one failure entry is to be expected.
    // The header says record 3 was the last before, and both numberings then go on to 5.
    const QByteArray previous =
        header(1, 0, 3) + clock(4, "14:03:27.41") + clock(5, "14:04:02.17") +
        sent(4, 4, "7", "ZIEL", "17", "50607.4", "14:03:27.41") + outcome(4, "confirmed") +
        sent(5, 5, "7", "ZIEL", "18", "50642.1", "14:04:02.17");
    QVERIFY(writeFile(dir.filePath("zeitlotse.journal"), previous));

    const JournalStart start = startJournal(dir.path(), startTime);
    QCOMPARE(start.archivePath, dir.filePath("zeitlotse-2026-12-16T09-30-00.journal"));
    QCOMPARE(readAll(start.archivePath), previous);
    // A sound journal is archived and never set aside; the two paths exclude each other.
    QVERIFY(start.setAsidePath.isEmpty());
    QCOMPARE(start.messages, QStringList{"Journal zeitlotse.journal aufbewahrt als "
                                         "zeitlotse-2026-12-16T09-30-00.journal"});
    QCOMPARE(failuresOf(start.recovered),
             QStringList{"7|ZIEL|18|14:04:02.17|" + unansweredReason()});
    QCOMPARE(start.recovered.highestClockId, quint64(5));
    QCOMPARE(start.recovered.highestRecordId, quint64(5));

    // The fresh journal holds the open state only, and a second start in the same second keeps
    // it under a name of its own.
    const JournalStart second = startJournal(dir.path(), startTime);
    // The name for this second is taken, so a number is put before the ending. The first archive
    // must not be overwritten, which the last check of this test confirms.
    QCOMPARE(second.archivePath, dir.filePath("zeitlotse-2026-12-16T09-30-00-2.journal"));
    QCOMPARE(second.recovered.failures, start.recovered.failures);
    // One event, the failure entry. The confirmed record and both clock times have dropped out,
    // and the header is not counted as an event.
    QCOMPARE(second.recovered.events, 1);
    // No `sent` line is left in the fresh journal, yet the number 5 must still be known, or the
    // next record would get a number already used.
    QCOMPARE(second.recovered.highestRecordId, quint64(5));
    QCOMPARE(readAll(start.archivePath), previous);
}

void TestJournal::startSetsDamagedJournalAside()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two kinds of damage: "garbage" is a whole line that cannot be read, and the last line breaks
    // off without a line feed. The message below names both.
    const QByteArray damaged = header() + clock(1, "14:03:27.41") + "garbage\n{\"clock\":2,\"ev";
    QVERIFY(writeFile(dir.filePath("zeitlotse.journal"), damaged));

    const JournalStart start = startJournal(dir.path(), startTime);
    QCOMPARE(start.setAsidePath, dir.filePath("zeitlotse-2026-12-16T09-30-00.damaged.journal"));
    // The damaged file is kept byte for byte, including the parts recovery could not use.
    QCOMPARE(readAll(start.setAsidePath), damaged);
    QVERIFY(start.archivePath.isEmpty());
    QCOMPARE(start.messages,
             (QStringList{QString::fromUtf8("Journal zeitlotse.journal beschädigt: 1 unlesbare "
                                            "Zeile; letzte Zeile abgeschnitten"),
                          "Journal zeitlotse.journal beiseitegelegt als "
                          "zeitlotse-2026-12-16T09-30-00.damaged.journal"}));
    QCOMPARE(clockTimesOf(start.recovered), QStringList{"1 14:03:27.41"});
    // The new journal has the recovered time in it and is sound, so the damage is not reported
    // again at the next start.
    const RecoveredJournal fresh = recoverJournal(readAll(start.journalPath));
    QCOMPARE(fresh.clockTimes, start.recovered.clockTimes);
    QVERIFY(!fresh.damage.isDamaged());
}

void TestJournal::startWithUnopenableJournal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A directory where the journal should be: no one can open it as a file.
    QVERIFY(QDir(dir.path()).mkpath("zeitlotse.journal/inside"));

    const JournalStart start = startJournal(dir.path(), startTime);
    // One message for the journal that cannot be read and one for where it was put.
    QCOMPARE(start.messages.size(), 2);
    QVERIFY2(start.messages[0].startsWith("Journal zeitlotse.journal kann nicht gelesen werden: "),
             qPrintable(start.messages[0]));
    QCOMPARE(start.setAsidePath, dir.filePath("zeitlotse-2026-12-16T09-30-00.damaged.journal"));
    // The directory was moved as a whole, with what is inside it.
    QVERIFY(QFileInfo::exists(start.setAsidePath + "/inside"));
    QCOMPARE(readAll(start.journalPath), header());
    // The place of the journal is free again and the new file takes events.
    JournalWriter writer(start.journalPath);
    QVERIFY(writer.append(JournalEvent::clockLineReceived(1, "14:03:27.41")));
}

void TestJournal::startInReadOnlyDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Clock time 1 is open, and time 2 was sent as record 1 without an answer. Both have to come
    // back although nothing in the directory can be renamed or created.
    const QByteArray previous = header() + clock(1, "14:03:27.41") + clock(2, "14:04:02.17") +
                                sent(1, 2, "7", "ZIEL", "17", "50642.1", "14:04:02.17");
    QVERIFY(writeFile(dir.filePath("zeitlotse.journal"), previous));
    // A second directory without a journal, for the case at the end where not even a new file can
    // be made.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());

    // Created after the journal was written, as no new file goes in from here on. Declared after
    // the temporary directories, both objects restore the permissions before those are removed.
    ReadOnlyDirectory readOnly(dir.path());
    ReadOnlyDirectory readOnlyEmpty(empty.path());
    if (readOnly.isWritable() || readOnlyEmpty.isWritable())
        QSKIP("no way to make a directory read-only here");

    // The open state is recovered all the same; the journal stays where it is and goes on.
    const JournalStart start = startJournal(dir.path(), startTime);
    QCOMPARE(clockTimesOf(start.recovered), QStringList{"1 14:03:27.41"});
    QCOMPARE(failuresOf(start.recovered),
             QStringList{"7|ZIEL|17|14:04:02.17|" + unansweredReason()});
    QVERIFY(start.archivePath.isEmpty());
    QVERIFY2(!start.messages.isEmpty() &&
                 start.messages[0].startsWith("Journal zeitlotse.journal kann nicht als "
                                              "zeitlotse-2026-12-16T09-30-00.journal "
                                              "aufbewahrt werden: "),
             qPrintable(start.messages.join('\n')));
    // No archive and no half-made file, even under another name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"zeitlotse.journal"});
    // The old content stays at the beginning: the journal may be added to, but not rewritten.
    QVERIFY(readAll(start.journalPath).startsWith(previous));
    // This run resends the unanswered record; the next start must not bring it back.
    JournalWriter journal(start.journalPath);
    QVERIFY(journal.append(JournalEvent::resent(2, "7", "ZIEL", "17", "14:04:02.17")));
    QVERIFY(journal.append(JournalEvent::outcome(2, RecordResult::Confirmed)));
    // Record 1 has no answer of its own, but its resend as record 2 has. Read together they must
    // leave just clock time 1 open.
    const RecoveredJournal next = recoverJournal(readAll(start.journalPath));
    QCOMPARE(clockTimesOf(next), QStringList{"1 14:03:27.41"});
    QCOMPARE(failuresOf(next), QStringList());

    // No journal and none can be made: said so, and nothing else happens.
    const JournalStart nothing = startJournal(empty.path(), startTime);
    QCOMPARE(nothing.recovered.restoredCount(), 0);
    QVERIFY(!nothing.messages.isEmpty());
    QVERIFY2(nothing.messages[0].startsWith(
                 "Neues Journal zeitlotse.journal kann nicht geschrieben werden: "),
             qPrintable(nothing.messages[0]));
    // The path is given even though the file could not be made. A writer on it fails with a
    // message, so the loss of events does not go unnoticed.
    JournalWriter writer(nothing.journalPath);
    QVERIFY(!writer.append(JournalEvent::clockLineReceived(1, "14:03:27.41")));
    QVERIFY(!writer.errorString().isEmpty());
}

void TestJournal::startWithJournalOfAnotherShape_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("reason");
    // The helper adds one row per shape, each with the shape and the expected reason. Its rows
    // have to fit the two columns above, an int and a QString, in this order.
    addFileShapeRowsWithReason({FileShape::LinkToFile, FileShape::LinkToDevice,
                                FileShape::DanglingLink, FileShape::LinkToFifo, FileShape::Fifo,
                                FileShape::Directory});
}

// The link or node itself is renamed, never its target, and a regular journal starts; nothing is
// opened through it, so a FIFO cannot stop the start.
void TestJournal::startWithJournalOfAnotherShape()
{
#ifndef Q_OS_UNIX
    QSKIP("Links and FIFOs are made by Linux calls in this test");
#endif
    QFETCH(int, shape);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString journal = dir.filePath("zeitlotse.journal");
    QString target;
    QVERIFY(makeFileShape(journal, FileShape(shape), &target));
    // Asked before the start, because afterwards the path leads to the new journal.
    const bool link = QFileInfo(journal).isSymLink();

    // Opening a FIFO waits until someone opens its other end. The limit makes a start that waits
    // at all fail here.
    QElapsedTimer took;
    took.start();
    const JournalStart start = startJournal(dir.path(), startTime);
    QVERIFY(took.elapsed() < 2000);
    QCOMPARE(start.messages,
             (QStringList{"Journal zeitlotse.journal kann nicht gelesen werden: " + reason,
                          "Journal zeitlotse.journal beiseitegelegt als "
                          "zeitlotse-2026-12-16T09-30-00.damaged.journal"}));
    QCOMPARE(start.setAsidePath, dir.filePath("zeitlotse-2026-12-16T09-30-00.damaged.journal"));
    // Still a link if it was one before: the link was renamed, not the file it leads to.
    QCOMPARE(QFileInfo(start.setAsidePath).isSymLink(), link);
    QCOMPARE(start.journalPath, journal);
    // Both questions are needed, as `isFile` follows links and would also be true for a link to a
    // regular file.
    QVERIFY(!QFileInfo(journal).isSymLink() && QFileInfo(journal).isFile());
    QCOMPARE(readAll(journal), header());
    JournalWriter writer(start.journalPath);
    QVERIFY(writer.append(JournalEvent::clockLineReceived(1, "14:03:27.41")));
    // An empty text means the target is as it was. It is asked after the writer has appended, so
    // that a write through the link would show too.
    QCOMPARE(changeToTarget(FileShape(shape), target), QString());
    // What was set aside is no journal to read for an export.
    QCOMPARE(journalFiles(dir.path()), QStringList{journal});
    QStringList problems;
    QCOMPARE(readJournalFiles(dir.path(), &problems).size(), 1);
    QCOMPARE(problems, QStringList());
}

void TestJournal::readOnlyJournalIsKeptAndAFreshOneStarts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The work below runs as "nobody", who must be able to rename the journal and create a new one
    // here. That needs write permission on the directory, which a temporary directory does not
    // give to others.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString journal = dir.filePath("zeitlotse.journal");
    const QByteArray previous = header() + clock(1, "14:03:27.41") + clock(2, "14:04:02.17") +
                                sent(1, 2, "7", "ZIEL", "17", "50642.1", "14:04:02.17");
    QVERIFY(writeFile(journal, previous));
    // Read-only for everyone, and readable for "nobody", who has to recover the open state from
    // it.
    QFile::setPermissions(journal, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    // Three answers in one text, as text is all that comes back from the child: messages, archive
    // path, and whether the new journal can be written. The last is asked inside, since root could
    // write to it in any case.
    const QString said = runUnprivileged([&] {
        const JournalStart start = startJournal(dir.path(), startTime);
        return start.messages.join('\n') + "|" + start.archivePath + "|" +
               (QFileInfo(start.journalPath).isWritable() ? "writable" : "read-only");
    });
    QCOMPARE(said, "Journal zeitlotse.journal ist schreibgeschützt, aufbewahrt als "
                   "zeitlotse-2026-12-16T09-30-00.journal|" +
                       dir.filePath("zeitlotse-2026-12-16T09-30-00.journal") + "|writable");
    // Kept as it was; the fresh journal holds the open state.
    QCOMPARE(readAll(dir.filePath("zeitlotse-2026-12-16T09-30-00.journal")), previous);
    const RecoveredJournal fresh = recoverJournal(readAll(journal));
    QCOMPARE(clockTimesOf(fresh), QStringList{"1 14:03:27.41"});
    QCOMPARE(failuresOf(fresh), QStringList{"7|ZIEL|17|14:04:02.17|" + unansweredReason()});
    // The next start finds a writable journal and says nothing about it.
    const QString next = runUnprivileged(
        [&] { return startJournal(dir.path(), startTime.addSecs(60)).messages.join('\n'); });
    // This start is given a time 60 seconds later, so its dated name does not meet the archive of
    // the first one.
    QVERIFY2(!next.contains("schreibgeschützt"), qPrintable(next));
}

// No room for a fresh journal: the read-only one goes back to its place, so that the next start
// finds its open time in it and not only in an archive.
void TestJournal::readOnlyJournalOnAFullDiskStaysInPlace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Others may enter this directory but not write to it; what they may change is on the small
    // disk mounted inside.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    const QString disk = dir.filePath("disk");
    QVERIFY(QDir().mkdir(disk));
    // Mounted here and not with `SmallDisk`, because "nobody" needs write permission on the disk
    // and that takes the option mode=777.
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=256k,mode=777", "tmpfs", disk});
    // True when mount is missing, does not finish in ten seconds, or refuses, as it does without
    // root's rights.
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("no small tmpfs can be mounted here (root only)");
    // Also runs when a QVERIFY leaves the test early. `filler` is declared later and therefore
    // closed first, so the disk is not busy at the unmount.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {disk}); });
    const QString journal = disk + "/zeitlotse.journal";
    const QByteArray previous = header() + clock(1, "14:03:27.41");
    QVERIFY(writeFile(journal, previous));
    QFile::setPermissions(journal, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Filled after the journal is in place. Whole blocks are enough here, since a new file would
    // need a block of its own.
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    while (filler.write(QByteArray(4096, 'x')) > 0) {
    }

    const QString said =
        runUnprivileged([&] { return startJournal(disk, startTime).messages.join('\n'); });
    // The reason and the return to the old place have to follow each other directly; further
    // messages before or after them are allowed.
    QVERIFY2(said.contains("Neues Journal zeitlotse.journal kann nicht geschrieben werden: Kein "
                           "Platz auf dem Datenträger\nJournal zeitlotse.journal bleibt an "
                           "seinem Platz"),
             qPrintable(said));
    QCOMPARE(readAll(journal), previous);
}

void TestJournal::runHeaderOnAFullDiskStaysWhole_data()
{
    QTest::addColumn<QByteArray>("lastLine");
    QTest::addColumn<QString>("damage");
    QTest::newRow("whole") << QByteArray() << "";
    // The first 20 bytes of the line, {"clock":9,"event":" and nothing more. It is expected as an
    // unreadable line and not as a cut-off last line, because by the time it is read again other
    // lines stand after it.
    QTest::newRow("cut off before") << clock(9, "14:09:00.00").left(20) << "1 unlesbare Zeile";
}

// No room for the kept copy, and only a few bytes for the header of the new run: the header is
// written whole once there is room, before this run's events, and a line cut off before stays a
// line of its own. Read back, the run's first event is there and its boundary ends what was in
// flight before it, so the answered resend does not come back.
void TestJournal::runHeaderOnAFullDiskStaysWhole()
{
    QFETCH(QByteArray, lastLine);
    QFETCH(QString, damage);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after `dir`, so it is unmounted before the directory around it is removed.
    SmallDisk disk(dir.filePath("disk"));
    if (!disk.isMounted())
        QSKIP("no small tmpfs can be mounted here (root only)");
    const QString journal = dir.filePath("disk/zeitlotse.journal");
    const QString line1 = "14:03:27.41", line2 = "14:04:02.17";
    const QByteArray events =
        header() + clock(1, line1) + sent(1, 1, "7", "ZIEL", "17", "50607.4", line1);
    // Blank lines to leave 10 bytes in the file's last page: all that a full tmpfs still takes.
    const QByteArray previous =
        events + QByteArray(4096 - 10 - events.size() - lastLine.size() - 1, ' ') + '\n' + lastLine;
    // In both rows the file has 4096 - 10 = 4086 bytes: the padding shrinks by the length of the
    // cut-off line. The ten bytes left in the page are far too few for a header but enough for a
    // line feed, and that difference is what is tested. The file has to be there before the disk
    // is filled.
    QVERIFY(writeFile(journal, previous));
    QVERIFY(disk.fill());

    const JournalStart start = startJournal(dir.filePath("disk"), startTime);
    QVERIFY2(start.messages.contains("Journal zeitlotse.journal kann nicht weitergeschrieben "
                                     "werden: Kein Platz auf dem Datenträger"),
             qPrintable(start.messages.join('\n')));
    // Whole lines or none: no part of the header.
    QCOMPARE(readAll(journal), previous + (lastLine.isEmpty() ? "" : "\n"));
    // The window's writer goes on with the journal; the disk is still full.
    JournalWriter writer(start.journalPath);
    // The header that found no room is handed on by `startJournal`, so that the writer can put it
    // in later.
    QVERIFY(!start.runHeader.isEmpty());
    // Has to come before the first `append`. It fails for want of room, but the writer keeps the
    // header and puts it ahead of this run's events.
    QVERIFY(!writer.startRun(start.runHeader));
    // `false` means not written yet. The three events stay with the writer in their order until
    // `catchUp` can write them.
    QVERIFY(!writer.append(JournalEvent::clockLineReceived(2, line2, startTime)));
    QVERIFY(!writer.append(JournalEvent::resent(2, "7", "ZIEL", "17", line1, startTime)));
    QVERIFY(!writer.append(JournalEvent::outcome(2, RecordResult::Confirmed, "", startTime)));
    QVERIFY(disk.free());
    // With the filler gone there is room again; the header goes in first and the three events
    // after it.
    QVERIFY(writer.catchUp());

    // Step by step: record 1 of clock time 1 has no answer, the new header makes it a failure
    // entry, `resent` takes that entry off as record 2, and the outcome confirms it. What stays
    // open is clock time 2, this run's first event.
    const RecoveredJournal next = recoverJournal(readAll(journal));
    QCOMPARE(clockTimesOf(next), QStringList{"2 " + line2});
    QCOMPARE(failuresOf(next), QStringList());
    QCOMPARE(next.damage.description(), damage);
}

void TestJournal::datedNamesTakenByLinksAreSkipped_data()
{
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QString>("ending");
    // A sound journal and a damaged one, because the two are kept under different endings and each
    // has to look for a free name.
    QTest::newRow("kept") << header() + clock(1, "14:03:27.41") << ".journal";
    QTest::newRow("set aside") << header() + clock(1, "14:03:27.41") + "garbage\n"
                               << ".damaged.journal";
}

// Links placed under the names a journal is kept by are neither written through nor replaced.
void TestJournal::datedNamesTakenByLinksAreSkipped()
{
#ifndef Q_OS_UNIX
    QSKIP("Links are made by Linux calls in this test");
#endif
    QFETCH(QByteArray, previous);
    QFETCH(QString, ending);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("zeitlotse.journal"), previous));
    const QString base = dir.filePath("zeitlotse-2026-12-16T09-30-00");
    QString target;
    // The first name is taken by a link to an existing file, the second, with "-2", by a link that
    // leads nowhere. A plain question whether the file exists follows the link and would call the
    // second name free.
    QVERIFY(makeFileShape(base + ending, FileShape::LinkToFile, &target));
    QVERIFY(QFile::link(dir.filePath("nowhere"), base + "-2" + ending));

    const JournalStart start = startJournal(dir.path(), startTime);
    // One of the two paths is empty in each row, so joining them gives the one that was used. Both
    // taken names are passed over, which leads to "-3".
    QCOMPARE(start.archivePath + start.setAsidePath, base + "-3" + ending);
    QCOMPARE(readAll(base + "-3" + ending), previous);
    QCOMPARE(changeToTarget(FileShape::LinkToFile, target), QString());
    // Writing through the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
    QVERIFY(QFileInfo(base + ending).isSymLink() && QFileInfo(base + "-2" + ending).isSymLink());
}

void TestJournal::exportCsv_data()
{
    QTest::addColumn<QByteArrayList>("journals");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QByteArray>("csv");

    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding and show
    // umlauts correctly.
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray head =
        bom + "Datum;Uhrzeit;Zeitwert;Startnummer;WP;Zeitart;Ergebnis;Meldung\r\n";
    const QDate day(2026, 12, 16);

    // A clock time that was never sent gives no row, just the mark and the column titles.
    QTest::newRow("no records") << QByteArrayList{header() + clock(1, "14:03:27.41")} << day
                                << head;
    // Outcomes are matched by record number, however many lines lie between, and the rows keep the
    // order of sending. The time column takes just the time of day out of the line: "AB
    // 14:03:27.41" gives 14:03:27.41, and "resend dummy" has none and leaves the column empty.
    // Record 4 has no outcome and is shown as "keine Antwort"; "returned" reads the same as
    // "not-stored".
    QTest::newRow("every outcome")
        << QByteArrayList{header() + sent(1, 1, "7", "ZIEL", "17", "50607.4", "AB 14:03:27.41") +
                          sent(2, 2, "7", "START A-B", "18", "36300.0", "10:04:55.05") +
                          sent(3, 0, "12", "FAHRZEIT", "19", "7.9", "Zeiteingabe    00:00:07.900") +
                          sent(4, 0, "12", "ZIEL", "20", "0.", "resend dummy") +
                          outcome(1, "confirmed", "Zeit gespeichert") +
                          outcome(2, "not-stored", "Meldung: Fahrzeug nicht gestartet") +
                          outcome(3, "failed", "Connection refused") +
                          sent(5, 5, "7", "ZIEL", "21", "50700.0", "14:05:00.00") +
                          outcome(5, "returned", "Meldung: Zeit liegt vor dem Start")}
        << day
        << head + "16.12.2026;14:03:27.41;50607.4;17;7;ZIEL;bestätigt;Zeit gespeichert\r\n"
                  "16.12.2026;10:04:55.05;36300.0;18;7;START A-B;nicht gespeichert;"
                  "Meldung: Fahrzeug nicht gestartet\r\n"
                  "16.12.2026;00:00:07.900;7.9;19;12;FAHRZEIT;fehlgeschlagen;Connection refused\r\n"
                  "16.12.2026;;0.;20;12;ZIEL;keine Antwort;\r\n"
                  "16.12.2026;14:05:00.00;50700.0;21;7;ZIEL;nicht gespeichert;"
                  "Meldung: Zeit liegt vor dem Start\r\n";
    // A field with a semicolon or a quote is put in quotes, and the quotes inside are doubled:
    // 12;"B" becomes "12;""B""".
    QTest::newRow("start number and message with ; and quotes")
        << QByteArrayList{header() + sent(1, 1, "7", "ZIEL", "12;\"B\"", "50607.4", "14:03:27.41") +
                          outcome(1, "not-stored", "Meldung: \"Fahrer; gesperrt\"")}
        << day
        << head + "16.12.2026;14:03:27.41;50607.4;\"12;\"\"B\"\"\";7;ZIEL;nicht gespeichert;"
                  "\"Meldung: \"\"Fahrer; gesperrt\"\"\"\r\n";
    // A message that begins with = gets an apostrophe in front, so that a spreadsheet shows it as
    // text and does not calculate it. The line break stays in the field, held together by the
    // quotes.
    QTest::newRow("line break and formula in a message")
        << QByteArrayList{header() + sent(1, 1, "7", "ZIEL", "17", "50607.4", "14:03:27.41") +
                          outcome(1, "failed", "=HYPERLINK(\"x\")\nzweite Zeile")}
        << day
        << head + "16.12.2026;14:03:27.41;50607.4;17;7;ZIEL;fehlgeschlagen;"
                  "\"'=HYPERLINK(\"\"x\"\")\nzweite Zeile\"\r\n";
    // Sent at half past midnight in Berlin: the 16th there, though still the 15th in UTC.
    QTest::newRow("the date where it was sent, other days left out")
        << QByteArrayList{header() +
                          sent(1, 1, "7", "ZIEL", "17", "1.0", "00:00:01.0", "portal",
                               "2026-12-15T23:59:00.000Z") +
                          sent(2, 2, "7", "ZIEL", "18", "2.0", "00:00:02.0", "portal",
                               "2026-12-16T00:30:00.000+01:00") +
                          sent(3, 3, "7", "ZIEL", "19", "3.0", "00:00:03.0", "portal",
                               "2026-12-17T08:00:00.000Z")}
        << day << head + "16.12.2026;00:00:02.0;2.0;18;7;ZIEL;keine Antwort;\r\n";
    const QByteArray archived = header() + sent(1, 1, "7", "ZIEL", "17", "1.0", "00:00:01.0") +
                                sent(2, 1, "7", "START A-B", "17", "60.0", "00:00:51.0", "report");
    // The same archive twice must give its record once. The report in it gives no row, and neither
    // does the `failure` line in the third journal, which just carries the entry over. Record 3 is
    // the same time sent again and has a row of its own.
    QTest::newRow("archives first, a journal kept twice listed once, no reports")
        << QByteArrayList{archived, archived,
                          header(1, 1, 2) + failure(1, "7", "ZIEL", "17", "00:00:01.0", "x") +
                              sent(3, 0, "7", "ZIEL", "17", "1.0", "00:00:01.0") +
                              outcome(3, "confirmed")}
        << day
        << head + "16.12.2026;00:00:01.0;1.0;17;7;ZIEL;keine Antwort;\r\n"
                  "16.12.2026;00:00:01.0;1.0;17;7;ZIEL;bestätigt;\r\n";

    // Taken before midnight, confirmed after it: exported under the day it was taken.
    const QByteArray lateClock = "{\"clock\":9,\"event\":\"clock\",\"line\":\"23:59:58.10\",\"t\":"
                                 "\"2026-12-16T23:59:58.000+01:00\"}\n";
    // Five seconds into the 17th, in the offset the line is written with.
    const QByteArray afterMidnight = "2026-12-17T00:00:05.000+01:00";
    // The clock event is dated the 16th and the record that refers to it by id 9 the 17th. The
    // export follows the id back to the clock event to find the day.
    const QByteArray lateJournal =
        header() + lateClock +
        sent(9, 9, "7", "ZIEL", "30", "86398.1", "23:59:58.10", "portal", afterMidnight) +
        outcome(9, "confirmed", "Zeit gespeichert");
    const QByteArray lateRow = "16.12.2026;23:59:58.10;86398.1;30;7;ZIEL;bestätigt;Zeit "
                               "gespeichert\r\n";
    QTest::newRow("taken before midnight, sent after it")
        << QByteArrayList{lateJournal} << day << head + lateRow;
    // The counterpart to the row before: asked for the 17th, the same journal gives no record, so
    // none is listed under two days.
    QTest::newRow("not under the day it was sent")
        << QByteArrayList{lateJournal} << day.addDays(1) << head;
    // A failure entry sent again carries no clock id: its time of day tells the day.
    QTest::newRow("resent after midnight")
        << QByteArrayList{header() +
                          sent(9, 0, "7", "ZIEL", "30", "86398.1", "23:59:58.10", "portal",
                               afterMidnight) +
                          outcome(9, "confirmed", "Zeit gespeichert")}
        << day << head + lateRow;
    // With no clock id, the time of day is compared with the time of sending. 00:00:03.10 lies
    // before 00:00:05 and so belongs to the same day, the 17th; 23:59:58.10 in the row above lies
    // after it and can just be from the day before.
    QTest::newRow("taken just after midnight")
        << QByteArrayList{header() +
                          sent(9, 0, "7", "ZIEL", "30", "3.1", "00:00:03.10", "portal",
                               afterMidnight) +
                          outcome(9, "confirmed", "Zeit gespeichert")}
        << day.addDays(1)
        << head + "17.12.2026;00:00:03.10;3.1;30;7;ZIEL;bestätigt;Zeit gespeichert\r\n";
}

void TestJournal::exportCsv()
{
    QFETCH(QByteArrayList, journals);
    QFETCH(QDate, date);
    QFETCH(QByteArray, csv);
    // Compares bytes, so the mark at the beginning, the quoting and the CR LF line ends are all
    // checked.
    QCOMPARE(recordsCsv(journals.toVector(), date), csv);
}

void TestJournal::exportWritesOnlyRegularFiles_data()
{
    QTest::addColumn<int>("shape"); // -1: a regular file is there already, -2: nothing is
    QTest::addColumn<QString>("problem");
    QTest::newRow("new file") << -2 << "";
    QTest::newRow("regular file") << -1 << "";
    // Adds its rows to the two columns above by position: the shape, then the text that
    // `writeExportFile` is to report for it.
    addFileShapeRowsWithReason(
        {FileShape::LinkToFile, FileShape::DanglingLink, FileShape::Fifo, FileShape::Directory});
}

void TestJournal::exportWritesOnlyRegularFiles()
{
#ifndef Q_OS_UNIX
    QSKIP("Links and FIFOs are made by Linux calls in this test");
#endif
    QFETCH(int, shape);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("zeiten.csv");
    QString target;
    // The value -2 matches neither branch and leaves the path empty.
    if (shape == -1)
        QVERIFY(writeFile(path, "alt"));
    else if (shape >= 0)
        QVERIFY(makeFileShape(path, FileShape(shape), &target));
    QString said;
    // Success is expected exactly in the rows without a problem text.
    QCOMPARE(writeExportFile(path, "neu", &said), problem.isEmpty());
    QCOMPARE(said, problem);
    // The old content "alt" has to be gone completely and not just written over in part.
    if (problem.isEmpty())
        QCOMPARE(readAll(path), QByteArray("neu"));
    // Nothing may have been written through a link to the file it leads to.
    QCOMPARE(changeToTarget(FileShape(shape), target), QString());
}

void TestJournal::restoredCountsTimesOnly_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("count");
    QTest::newRow("times") << QStringList{"10:00:01.1", "10:00:02.2"} << false << 0 << 2;
    QTest::newRow("noise is no time") << QStringList{"\x01?x", "resend dummy"} << false << 0 << 0;
    // With a semicolon in place of the colon this does not read as a time. It counts because its
    // checksum was wrong: the line was a time before it was damaged.
    QTest::newRow("a damaged line was a time") << QStringList{"10;00:01.1"} << true << 0 << 1;
    // The noise adds nothing and the two failure entries add two.
    QTest::newRow("failure entries count") << QStringList{"\x01?x"} << false << 2 << 2;
}

// What the restore message says came back: times, not lines of noise.
void TestJournal::restoredCountsTimesOnly()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, damaged);
    QFETCH(int, failures);
    QFETCH(int, count);
    // Built by hand and not read from a journal, so that the count is tested apart from the
    // recovery.
    RecoveredJournal state;
    for (const QString &line : lines) {
        OpenClockTime open;
        open.clockLine = line;
        // The flag holds for all lines of a row, so a row cannot mix damaged and sound lines.
        open.checksumWrong = damaged;
        state.clockTimes << open;
    }
    // Empty entries are enough, as failure entries are counted by their number and not by what
    // they say.
    state.failures.resize(failures);
    QCOMPARE(state.restoredCount(), count);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output included after
// it belongs to a class declared in this source file and has to come after that declaration.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
