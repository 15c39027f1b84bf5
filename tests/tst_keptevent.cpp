/*
 * Checks that an event and a clock port written to disk come back unchanged, and that a file which
 * can't be used yields nothing plus a reason. Qt Test fetches the rows from each `_data` slot and
 * runs the slot of the same name once per row. Most tests build a path in a fresh temporary
 * folder, write through the keep functions or as raw bytes, then read back and compare. Tests that
 * derive a path from a working directory first redirect the configuration folder, which is
 * process-wide state and is put back when the test returns. An empty message means success
 * throughout.
 */
#include "config/keptevent.h"

#include "support/fileshapes.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// QFETCH and `addColumn<KeptEvent>` move the rows through Qt's metatype system, so the type has to
// be declared here, at global scope and ahead of both.
Q_DECLARE_METATYPE(KeptEvent)

namespace {

// Every field of an event, the flag last, so that two events compare in one step.
QStringList fieldsOf(const std::optional<KeptEvent> &event)
{
    // A list of one entry can't equal the eight entries of a real event, so "nothing" never passes
    // for an event whose fields are all empty.
    if (!event)
        return {QStringLiteral("<nothing>")};
    const Configuration &c = event->configuration;
    // An invalid date would turn into an empty string; the marker makes a missing day readable in
    // the output of a failed comparison.
    return {c.onlinePortal,
            c.eventDirectory,
            c.apiKey,
            c.stage,
            c.timeType,
            c.timingService,
            event->earlyStartReports ? QStringLiteral("früh") : QStringLiteral("nicht früh"),
            event->day.isValid() ? event->day.toString(Qt::ISODate) : QStringLiteral("<kein Tag>")};
}

// Leaves `earlyStartReports` and `day` at their defaults; rows that need them set them afterwards.
// The configuration is filled by position and its values are all strings, so a changed member
// order would still compile and put values in the wrong fields.
KeptEvent someEvent(const QString &apiKey = QStringLiteral("Schlüssel-1"))
{
    KeptEvent event;
    event.configuration = {QStringLiteral("https://online.tw-sportsoft.de/"),
                           QStringLiteral("rallye-2026"),
                           apiKey,
                           QStringLiteral("3"),
                           QStringLiteral("START"),
                           QString()};
    return event;
}

// Replaces what the file held but creates no folders, so the parent must exist. Empty content
// counts as success too (0 bytes written, size 0) and leaves an empty file behind, which the
// read-only probe relies on.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What stands in `folder`, hidden entries too: a write that failed or succeeded leaves nothing
// of its own behind.
QStringList entriesOf(const QString &folder)
{
    // `QDir::System` brings in FIFOs and broken links, which the other filters leave out. A folder
    // that doesn't exist gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Points the user's configuration folder at `folder` for as long as it lives.
class ConfigHome
{
public:
    // The old value is saved in the initialiser list, before the body overwrites it. An instance
    // must exist before a path is asked for, and it is declared after the temporary folder so that
    // the variable is restored before that folder goes.
    explicit ConfigHome(const QString &folder)
        : m_wasSet(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          m_previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }
    ~ConfigHome()
    {
        // `qgetenv` returns an empty array both for an unset variable and for one set to nothing;
        // the flag tells the two apart, so an unset variable is unset again instead of being left
        // empty.
        if (m_wasSet)
            qputenv("XDG_CONFIG_HOME", m_previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace

// Where a kept event must land: the folder ConfigHome names on Linux; Windows has no such
// variable, and the user's own configuration folder is the place there.
static QString configBase(const QTemporaryDir &dir)
{
#ifdef Q_OS_WIN
    // Both branches end in a slash, because the path pattern in onePathPerWorkingDirectory appends
    // the next folder name directly.
    Q_UNUSED(dir);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/';
#else
    // Must name the same subfolder the tests hand to ConfigHome, otherwise the checks on the
    // path's beginning fail.
    return dir.filePath("profil/");
#endif
}

class TestKeptEvent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void otherShapesAreRefused_data();
    void otherShapesAreRefused();
    void unusableFilesReadAsNothing_data();
    void unusableFilesReadAsNothing();
    void failedWriteKeepsEarlierFile_data();
    void failedWriteKeepsEarlierFile();
    void onePathPerWorkingDirectory_data();
    void onePathPerWorkingDirectory();
    void keptDayDecidesUse_data();
    void keptDayDecidesUse();
    void dayOfAnOlderOrDamagedFile_data();
    void dayOfAnOlderOrDamagedFile();
    void clockPortRoundTrip_data();
    void clockPortRoundTrip();
    void unusableClockPortFiles_data();
    void unusableClockPortFiles();
};

void TestKeptEvent::roundTrip_data()
{
    QTest::addColumn<KeptEvent>("event");
    // A file readable by all stands at the path before: the kept one must not inherit its mode.
    QTest::addColumn<bool>("readableFileBefore");

    // Sets each field that `fieldsOf` lists to something non-empty, with characters such as '='
    // and '&' and umlauts that a careless writer would split or garble.
    KeptEvent every = someEvent(QStringLiteral("a+b=c&d e ä1 Öbc ß"));
    every.configuration.timingService = QStringLiteral("https://zeitnahme.example");
    every.earlyStartReports = true;
    every.day = QDate(2026, 5, 16);
    QTest::newRow("every field, early-start reports") << every << false;
    QTest::newRow("every field, over a file readable by all") << every << true;
    QTest::newRow("empty fields") << KeptEvent() << false;
    // Each of these characters means something in the INI form of QSettings: blanks at the ends
    // are dropped unless quoted, '@' introduces typed values, ';' starts a comment and ','
    // separates list entries.
    KeptEvent quoted = someEvent(QStringLiteral("  @\"x\";y,z\\ \t"));
    quoted.configuration.stage = QStringLiteral("WP 3; Nacht");
    QTest::newRow("blanks around, quotes, '@', ';', ',' and a backslash") << quoted << false;
}

// What is kept reads back field for field, also as the ".konf" file whose form it has, and only
// its owner may read it from the moment it stands there.
void TestKeptEvent::roundTrip()
{
    QFETCH(KeptEvent, event);
    QFETCH(bool, readableFileBefore);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ConfigHome home(dir.filePath("profil"));
    // The working directory "arbeit" is never created; a path can be derived for it all the same.
    const QString path = keptEventPath(dir.filePath("arbeit"));
    QVERIFY2(path.startsWith(configBase(dir)), qPrintable(path));
#ifdef Q_OS_WIN
    // This test program's own folder in the user's profile: what earlier rows left goes.
    QDir(QFileInfo(path).path()).removeRecursively();
#endif
    if (readableFileBefore) {
        // `writeFile` makes no folders, so the one for the earlier file is created first.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, "[General]\nApiKey=alt\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    }

    QCOMPARE(keepEvent(path, event), QString());

#ifdef Q_OS_UNIX
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits, so 0600 must match exactly. With the earlier file in place (0644) this shows
    // that its mode did not survive.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
#endif
    QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{QFileInfo(path).fileName()});
    // Starts non-empty so that the later comparison proves a successful read clears the message,
    // not merely that it left it alone.
    QString problem = QStringLiteral("stale");
    QCOMPARE(fieldsOf(readKeptEvent(path, &problem)), fieldsOf(event));
    QCOMPARE(problem, QString());
    // A ".konf" file has no day.
    const KeptEvent asKonf{readConfiguration(path, &problem), event.earlyStartReports, event.day};
    // The flag and the day were copied from the expected event, so only the configuration part is
    // really compared here.
    QCOMPARE(fieldsOf(asKonf), fieldsOf(event));
}

void TestKeptEvent::otherShapesAreRefused_data()
{
    // The shape travels as a plain int, which needs no metatype declaration, and is cast back to
    // FileShape in the test.
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("reason");
    addFileShapeRowsWithReason({FileShape::LinkToFile, FileShape::LinkToDevice,
                                FileShape::DanglingLink, FileShape::LinkToFifo, FileShape::Fifo,
                                FileShape::Directory});
}

// Nothing is written through a link or into a node, and nothing is read from one: a FIFO would
// block the program.
void TestKeptEvent::otherShapesAreRefused()
{
#ifndef Q_OS_UNIX
    QSKIP("Links and FIFOs are made by Linux calls in this test");
#endif
    QFETCH(int, shape);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ereignis.konf");
    QString target;
    QVERIFY(makeFileShape(path, FileShape(shape), &target));
    // Noted before the write attempt, so that a link replaced by a file of its own shows up
    // afterwards.
    const bool link = QFileInfo(path).isSymLink();

    const QString refusal = keepEvent(path, someEvent());
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    QCOMPARE(changeToTarget(FileShape(shape), target), QString());
    QCOMPARE(QFileInfo(path).isSymLink(), link);
    // QFileInfo follows links, so a link to a regular file reports `isFile()` as true; only for
    // the other shapes does a regular file at the path mean that something was written there.
    QVERIFY(!QFileInfo(path).isFile() || link);

    QString problem;
    QCOMPARE(fieldsOf(readKeptEvent(path, &problem)), fieldsOf(std::nullopt));
    QVERIFY2(problem.contains(reason), qPrintable(problem));
}

void TestKeptEvent::unusableFilesReadAsNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("reason");     // empty: none is given

    // A complete, valid file. The rows built from it by one replacement or one addition have a
    // single defect, so the expected reason can only come from that.
    const QByteArray whole = "[General]\nApiKey=k\nOnlinePortal=p\nVerzeichnisName=v\nWP=1\n"
                             "Zeitart=START\nFruehstartmeldung=1\n";
    QTest::newRow("no file") << QByteArray() << QString();
    // The padding sits in a ';' comment line, which leaves the keys intact: size alone must cause
    // the refusal.
    QTest::newRow("larger than 8 kB") << whole + "; " + QByteArray(8 * 1024, 'x') + "\n"
                                      << "größer als 8 kB";
    // Empty but not null, so the test does create a file, unlike the "no file" row.
    QTest::newRow("empty") << QByteArray("") << "fehlt";
    QByteArray garbage;
    // A fixed formula instead of random bytes, so a failure can be repeated: i = 7 gives (259 + 1)
    // % 256 = 4. At 2000 bytes it stays below the size limit and is refused for its content.
    for (int i = 0; i < 2000; ++i)
        garbage += char((i * 37 + i / 7) % 256);
    QTest::newRow("garbage") << garbage << "fehlt";
    QTest::newRow("a key missing") << QByteArray(whole).replace("WP=1\n", "") << "\"WP\" fehlt";
    // A missing flag must not be read as "no early-start reports"; the whole file is refused.
    QTest::newRow("no early-start key")
        << QByteArray(whole).replace("Fruehstartmeldung=1\n", "") << "\"Fruehstartmeldung\" fehlt";
    QTest::newRow("early-start neither 0 nor 1")
        << QByteArray(whole).replace("Fruehstartmeldung=1", "Fruehstartmeldung=ja")
        << "weder 0 noch 1";
}

void TestKeptEvent::unusableFilesReadAsNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ereignis.konf");
    if (!content.isNull())
        QVERIFY(writeFile(path, content));

    QString problem = QStringLiteral("stale");
    QCOMPARE(fieldsOf(readKeptEvent(path, &problem)), fieldsOf(std::nullopt));
    // A file that isn't there is no problem: the result is nothing and the message is emptied.
    if (reason.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(reason), qPrintable(problem));
}

void TestKeptEvent::failedWriteKeepsEarlierFile_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << true << QStringLiteral("neu") << "aufbewahrt werden: ";
    // The key alone has 8 * 1024 characters, so the text around it is bound to push the file over
    // the limit.
    QTest::newRow("larger than 8 kB")
        << false << QString(8 * 1024, QLatin1Char('k')) << "größer als 8 kB";
}

void TestKeptEvent::failedWriteKeepsEarlierFile()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, apiKey);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("profil");
    const QString path = folder + "/ereignis.konf";
    const KeptEvent earlier = someEvent(QStringLiteral("alt"));
    // The folder does not exist yet, so this call also has to create it.
    QCOMPARE(keepEvent(path, earlier), QString());

    bool immutable = false;
    // Runs on every way out, including the early returns of QSKIP and QCOMPARE, and before `dir`
    // deletes the tree because it was declared later. It sees the final value of `immutable`
    // through the reference. The attribute has to go first, since an immutable folder refuses a
    // change of mode.
    const auto restore = qScopeGuard([&] {
        if (immutable)
            QProcess::execute(QStringLiteral("chattr"), {"-i", folder});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (readOnlyFolder) {
        // Without write permission no entry can be added, replaced or removed, while read and
        // execute still let the test list the folder and open the earlier file.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // The mode does not stop root; an immutable folder does (ext file systems).
        if (writeFile(folder + "/probe", "")) {
            // Has to go before the folder becomes immutable; afterwards it could not be removed
            // and would appear in the final listing.
            QFile::remove(folder + "/probe");
            // `QProcess::execute` gives a negative value when the program can't be started, so a
            // system without chattr ends in the skip below.
            immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", folder}) == 0;
            if (!immutable || writeFile(folder + "/probe", ""))
                QSKIP("no way to make a folder read-only here");
        }
    }

    const QString refusal = keepEvent(path, someEvent(apiKey));
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    QCOMPARE(fieldsOf(readKeptEvent(path)), fieldsOf(earlier));
    QCOMPARE(entriesOf(folder), QStringList{"ereignis.konf"});
}

void TestKeptEvent::onePathPerWorkingDirectory_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("two folders") << "a"
                                 << "b" << false;
    QTest::newRow("one folder") << "a"
                                << "a" << true;
    QTest::newRow("one folder, once through \"..\"") << "a"
                                                     << "b/../a" << true;
    // Neither spelling names an existing folder, so a path that can only be resolved on disk isn't
    // enough; both must still lead to one file.
    QTest::newRow("a folder not made yet") << "neu"
                                           << "b/../neu" << true;
#ifdef Q_OS_UNIX
    // Cleaning the text of the path would not make these two equal; the link has to be followed.
    QTest::newRow("one folder, once through a link") << "a"
                                                     << "link-to-a" << true;
#endif
}

void TestKeptEvent::onePathPerWorkingDirectory()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("link-to-a")));
    const ConfigHome home(dir.filePath("profil"));

    const QString firstPath = keptEventPath(dir.filePath(first));
    const QString secondPath = keptEventPath(dir.filePath(second));
    QCOMPARE(firstPath == secondPath, same);
    // In the user's configuration folder, named by a hash of the working directory's path.
    const QRegularExpression name("^" + QRegularExpression::escape(configBase(dir)) +
                                  "[^/]+/ereignis-[0-9a-f]{40}\\.konf$");
    // Anchored at both ends: exactly one folder below the base, then the name with 40 lower-case
    // hex digits. The base is escaped because a temporary path may hold characters special to a
    // pattern.
    QVERIFY2(name.match(firstPath).hasMatch(), qPrintable(firstPath));
    QVERIFY2(name.match(secondPath).hasMatch(), qPrintable(secondPath));
}

void TestKeptEvent::keptDayDecidesUse_data()
{
    QTest::addColumn<QDate>("kept");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("used");
    const QDate today(2026, 5, 16);
    QTest::newRow("same day") << today << today << true;
    QTest::newRow("yesterday") << today.addDays(-1) << today << false;
    QTest::newRow("a week ago") << today.addDays(-7) << today << false;
    // Gives 2025-05-16, which catches a comparison that looks at month and day only.
    QTest::newRow("a year ago, the same date") << today.addYears(-1) << today << false;
    // 2026-05-19 lies ahead of today; a check for "not older than today" would wrongly accept it.
    QTest::newRow("a day to come (a clock set wrong)") << today.addDays(3) << today << false;
    QTest::newRow("no day (an older file)") << QDate() << today << false;
    // An invalid today must not match, even though the kept day is a proper one.
    QTest::newRow("no today (a clock without a date)") << today << QDate() << false;
}

// Only the event of the same day goes on unasked.
void TestKeptEvent::keptDayDecidesUse()
{
    QFETCH(QDate, kept);
    QFETCH(QDate, today);
    QFETCH(bool, used);
    // Only `Use` counts as used; the test does not tell the other outcomes apart.
    QCOMPARE(keptEventUse(kept, today) == KeptEventUse::Use, used);
}

void TestKeptEvent::dayOfAnOlderOrDamagedFile_data()
{
    QTest::addColumn<QByteArray>("dayLine");
    QTest::addColumn<QDate>("day");
    QTest::newRow("none (an older version)") << QByteArray() << QDate();
    QTest::newRow("a date") << QByteArray("Tag=2026-05-09\n") << QDate(2026, 5, 9);
    QTest::newRow("not a date") << QByteArray("Tag=gestern\n") << QDate();
    // Has the right form, but February has no 30th, so it must end as no day and not roll over
    // into March.
    QTest::newRow("no such date") << QByteArray("Tag=2026-02-30\n") << QDate();
    QTest::newRow("empty") << QByteArray("Tag=\n") << QDate();
}

// A file without a usable day is read whole, with no day: a start then asks.
void TestKeptEvent::dayOfAnOlderOrDamagedFile()
{
    QFETCH(QByteArray, dayLine);
    QFETCH(QDate, day);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("ereignis.konf");
    QVERIFY(writeFile(path, "[General]\nApiKey=k\nOnlinePortal=p\nVerzeichnisName=v\nWP=1\n"
                            "Zeitart=START\nFruehstartmeldung=1\n" +
                                dayLine));
    QString problem = QStringLiteral("stale");
    const std::optional<KeptEvent> kept = readKeptEvent(path, &problem);
    // An unusable day is not reported as a problem, unlike an unusable early-start flag.
    QCOMPARE(problem, QString());
    // Returns on failure, so the lines below never dereference an empty optional.
    QVERIFY(kept);
    QCOMPARE(kept->configuration.apiKey, QString("k"));
    QCOMPARE(kept->day, day);
}

void TestKeptEvent::clockPortRoundTrip_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<bool>("open");
    QTest::newRow("COM3, open") << "COM3" << true;
    QTest::newRow("COM12, closed") << "COM12" << false;
    QTest::newRow("a device path") << "/dev/ttyUSB0" << true;
    QTest::newRow("Windows' long form with backslashes") << "\\\\.\\COM10" << true;
    // A blank at each end must survive, along with the characters that the INI form treats
    // specially.
    QTest::newRow("blanks, '=', ';', '@' and umlauts") << " Uhr = ä;@1 " << false;
}

// The clock's port stands beside the kept event, under the same hash, and reads back as written.
void TestKeptEvent::clockPortRoundTrip()
{
    QFETCH(QString, portName);
    QFETCH(bool, open);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ConfigHome home(dir.filePath("profil"));
    const QString path = keptClockPortPath(dir.filePath("arbeit"));
    const QString eventPath = keptEventPath(dir.filePath("arbeit"));
    QCOMPARE(QFileInfo(path).path(), QFileInfo(eventPath).path());
    // Skips the prefixes, "uhr-" with 4 characters and "ereignis-" with 9, and compares the 40
    // hash digits that follow.
    QCOMPARE(QFileInfo(path).fileName().mid(4, 40), QFileInfo(eventPath).fileName().mid(9, 40));
    QVERIFY2(QFileInfo(path).fileName().startsWith("uhr-"), qPrintable(path));
#ifdef Q_OS_WIN
    QDir(QFileInfo(path).path()).removeRecursively();
#endif
    // Writes another port with the opposite state first. For "COM3, open" that is COM1, closed, so
    // the second call has to replace both values, and a write that kept the earlier file would
    // show.
    QCOMPARE(keepClockPort(path, {QStringLiteral("COM1"), !open}), QString());
    QCOMPARE(keepClockPort(path, {portName, open}), QString());
    // Only the port was kept in this test, so its file must be the sole entry: no event file and
    // no leftover of the two writes.
    QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{QFileInfo(path).fileName()});
    QString problem = QStringLiteral("stale");
    const std::optional<KeptClockPort> kept = readKeptClockPort(path, &problem);
    QCOMPARE(problem, QString());
    QVERIFY(kept);
    QCOMPARE(kept->portName, portName);
    QCOMPARE(kept->open, open);
}

void TestKeptEvent::unusableClockPortFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("reason");     // empty: none is given
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray("") << "nennt keine Schnittstelle";
    QTest::newRow("no port") << QByteArray("[General]\nOffen=1\n") << "nennt keine Schnittstelle";
    // The quotes preserve the blanks, so the value read is two blanks and not an empty string; a
    // plain check for empty would let it through.
    QTest::newRow("a blank port") << QByteArray("[General]\nSchnittstelle=\"  \"\nOffen=1\n")
                                  << "nennt keine Schnittstelle";
    // The file holds the escape as text, a backslash followed by x1b, and the control character
    // only appears once the value is decoded. The next row has the raw byte in the file.
    QTest::newRow("a control character in the port, as QSettings escapes it")
        << QByteArray("[General]\nSchnittstelle=COM3\\x1b[2J\nOffen=1\n")
        << "nennt keine Schnittstelle";
    QTest::newRow("a control character in the port, as it is")
        << QByteArray("[General]\nSchnittstelle=COM3\x1b[2J\nOffen=1\n")
        << "nennt keine Schnittstelle";
    // One character over the limit, taken from the constant so that the row follows if the limit
    // changes.
    QTest::newRow("a port name longer than any")
        << "[General]\nSchnittstelle=" + QByteArray(MaxPortNameLength + 1, 'C') + "\nOffen=1\n"
        << "nennt keine Schnittstelle";
    QTest::newRow("open neither 0 nor 1")
        << QByteArray("[General]\nSchnittstelle=COM3\nOffen=ja\n") << "weder 0 noch 1";
    // The port and the flag are valid and the padding is a comment, so only the size can be the
    // reason.
    QTest::newRow("larger than 8 kB")
        << "[General]\nSchnittstelle=COM3\nOffen=1\n; " + QByteArray(8 * 1024, 'x') + "\n"
        << "größer als 8 kB";
}

// What is not a port the system could have named is not opened at a start.
void TestKeptEvent::unusableClockPortFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("uhr.ini");
    if (!content.isNull())
        QVERIFY(writeFile(path, content));
    QString problem = QStringLiteral("stale");
    // Only the absence of a result is checked here; the message below tells a missing file from a
    // refused one.
    QVERIFY(!readKeptClockPort(path, &problem));
    if (reason.isEmpty())
        QCOMPARE(problem, QString());
    else
        QVERIFY2(problem.contains(reason), qPrintable(problem));
}

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestKeptEvent)
#include "tst_keptevent.moc"
