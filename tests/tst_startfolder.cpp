/*
 * Checks that chooseStartFolder keeps a folder in which files can be made, turns to a folder below
 * the documents otherwise, and says in its note what it did. The rows name folders below a scratch
 * directory; chosen() makes them, has ReadOnlyFolder block one of them, and compares the folder,
 * the moved flag and the note. Where no blocked folder can be made, the test is skipped and does
 * not fail.
 */
#include "app/startfolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// On a folder the execute bit allows entering it and looking up names; without it the probe would
// fail for another reason than the missing write bit.
const QFile::Permissions readOnlyMode = QFile::ReadOwner | QFile::ExeOwner;
const QFile::Permissions writableMode = readOnlyMode | QFile::WriteOwner;

// A folder in which no file can be made: by its mode, or for root, whom the mode does not stop,
// by a read-only tmpfs mounted on it (unmounted at the end).
class ReadOnlyFolder
{
public:
    // Trying to write decides, not the user's id. The outcome is in problem(): empty means that
    // the folder refuses new files.
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        if (!QDir().mkpath(path)) {
            m_problem = "cannot make " + path;
            return;
        }
        QFile::setPermissions(path, readOnlyMode);
        if (!canWrite())
            return;
        QFile::setPermissions(path, writableMode);
        // execute() gives the exit code, or a negative number when the program cannot be started,
        // so a missing mount command counts as not mounted too.
        m_mounted =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", path}) == 0;
        // A mount that can still be written to is a problem as well; m_mounted stays true then, so
        // that the destructor unmounts it.
        if (!m_mounted || canWrite())
            m_problem = "no read-only folder can be made here";
    }
    // The unmount comes first, as the mode has to be set on the folder itself and not on what is
    // mounted over it. Writable again, the folder can be cleaned up with the rest.
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_path});
        QFile::setPermissions(m_path, writableMode);
    }
    QString problem() const { return m_problem; }

private:
    bool canWrite() const
    {
        QFile probe(QDir(m_path).filePath("probe"));
        const bool made = probe.open(QIODevice::WriteOnly);
        // remove() closes the file before deleting it, and does nothing of note when the open
        // failed and there is no file.
        probe.remove();
        return made;
    }

    QString m_path;
    bool m_mounted = false;
    QString m_problem;
};

} // namespace

class TestStartFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chosen_data();
    void chosen();
};

void TestStartFolder::chosen_data()
{
    // Folders below the test's scratch folder: "schreibbar" can be written, "programme" cannot.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("documents"); // "" for none
    QTest::addColumn<bool>("ownFolderThere");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("note"); // a part of it; "" for none
    QTest::newRow("writable: stays") << "schreibbar"
                                     << "dokumente" << false << "schreibbar" << false << "";
    QTest::newRow("read-only: to the documents, made")
        << "programme"
        << "dokumente" << false << "dokumente/Zeitlotse" << true
        << "kann Zeitlotse keine Dateien anlegen (ein Programmordner oder schreibgeschützt): "
           "Journal, Protokoll und Sperrdatei liegen in ";
    QTest::newRow("read-only: to the documents, there already")
        << "programme"
        << "dokumente" << true << "dokumente/Zeitlotse" << true << "liegen in ";
    // Both candidates are the same blocked folder, so there is nowhere to go: the current folder
    // stays and moved is false.
    QTest::newRow("read-only, documents read-only too: stays and says so")
        << "programme"
        << "programme" << false << "programme" << false
        << "ist nicht beschreibbar: ohne Journal und Protokoll";
    QTest::newRow("read-only, no documents folder: stays and says so")
        << "programme"
        << "" << false << "programme" << false << "kein Dokumente-Ordner";
    // No step of the test makes "fehlt"; a folder that is not there is treated like one that
    // cannot be written.
    QTest::newRow("missing: to the documents")
        << "fehlt"
        << "dokumente" << false << "dokumente/Zeitlotse" << true << "liegen in ";
}

void TestStartFolder::chosen()
{
#ifndef Q_OS_UNIX
    QSKIP("The read-only folder is made by its mode or a read-only tmpfs");
#endif
    QFETCH(QString, current);
    QFETCH(QString, documents);
    QFETCH(bool, ownFolderThere);
    QFETCH(QString, chosen);
    QFETCH(bool, moved);
    QFETCH(QString, note);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("schreibbar")));
    QVERIFY(QDir().mkpath(dir.filePath("dokumente")));
    if (ownFolderThere)
        QVERIFY(QDir().mkpath(dir.filePath("dokumente/Zeitlotse")));
    // Declared after the scratch directory and therefore destroyed before it, so the mount is gone
    // when the directory is deleted.
    ReadOnlyFolder programs(dir.filePath("programme"));
    if (!programs.problem().isEmpty())
        QSKIP(qPrintable(programs.problem()));

    // No documents folder is passed as a null string. Joined to the scratch path, the empty name
    // would mean the scratch folder itself, which can be written.
    const StartFolder start = chooseStartFolder(
        dir.filePath(current), documents.isEmpty() ? QString() : dir.filePath(documents));
    QCOMPARE(start.folder, dir.filePath(chosen));
    QCOMPARE(start.moved, moved);
    // Each string contains the empty one, so a row that expects no note has to compare for
    // equality.
    if (note.isEmpty())
        QCOMPARE(start.note, QString());
    else
        QVERIFY2(start.note.contains(note), qPrintable(start.note));
    if (moved) {
        QVERIFY(canKeepFilesIn(start.folder));
        QVERIFY2(start.note.contains(dir.filePath(chosen)), qPrintable(start.note));
    }
    // The probes leave nothing behind.
    for (const QString &folder : {QString("schreibbar"), QString("dokumente/Zeitlotse")})
        QCOMPARE(QDir(dir.filePath(folder))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
}

QTEST_GUILESS_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
