#include "app/logfile.h"
#include "config/configuration.h"
#include "config/eventdata.h"
#include "config/keptevent.h"
#include "config/veranstaltungsdialog.h"
#include "dispatch/timeledger.h"
#include "eventwindow.h"
#include "fileshapes.h"
#include "ui/guardedquestion.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QSettings>
#include <QtTest>

namespace {

const QString noTransmission = QStringLiteral("- keine Übertragung -");
const QString twSportsoft = QStringLiteral("https://online.tw-sportsoft.de/");

void trigger(EventWindow &ew, const char *action)
{
    ew.window.findChild<QAction *>(action)->trigger();
}

// What the event data dialog showed when it opened.
struct Shown
{
    QString server;
    QString directory;
    QString key;
    QLineEdit::EchoMode keyEcho = QLineEdit::Normal;
    QString timingService;
};

// Fills the event data dialog (null texts stay as shown) and closes it with `button`.
ModalDialogs::Action fillEventDialog(Shown *shown, int serverIndex, const QString &directory,
                                     const QString &key, QDialogButtonBox::StandardButton button)
{
    return [=](QWidget *modal) {
        auto *server = modal->findChild<QComboBox *>("servercomboBox");
        auto *directoryField = modal->findChild<QLineEdit *>("verzeichnisslineEdit");
        auto *keyField = modal->findChild<QLineEdit *>("apikeylineEdit");
        *shown = {server->currentText(), directoryField->text(), keyField->text(),
                  keyField->echoMode(),
                  modal->findChild<QLineEdit *>("timingServiceLineEdit")->text()};
        if (serverIndex >= 0)
            server->setCurrentIndex(serverIndex);
        if (!directory.isNull())
            directoryField->setText(directory);
        if (!key.isNull())
            keyField->setText(key);
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(button)->click();
    };
}

// Fills the directory, key and timing service fields of the event data dialog (null texts
// stay as shown) and closes it: "OK", "Cancel", or "close" for the window's close button. The
// click is queued, so that a box it opens is handled like any other modal.
ModalDialogs::Action closeEventDialog(Shown *shown, const QString &closer,
                                      const QString &directory = {}, const QString &key = {},
                                      const QString &timingService = {})
{
    return [=](QWidget *modal) {
        auto *server = modal->findChild<QComboBox *>("servercomboBox");
        auto *directoryField = modal->findChild<QLineEdit *>("verzeichnisslineEdit");
        auto *keyField = modal->findChild<QLineEdit *>("apikeylineEdit");
        auto *timingField = modal->findChild<QLineEdit *>("timingServiceLineEdit");
        *shown = {server->currentText(), directoryField->text(), keyField->text(),
                  keyField->echoMode(), timingField->text()};
        if (!directory.isNull())
            directoryField->setText(directory);
        if (!key.isNull())
            keyField->setText(key);
        if (!timingService.isNull())
            timingField->setText(timingService);
        auto *buttons = modal->findChild<QDialogButtonBox *>("buttonBox");
        if (closer == "OK")
            QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click",
                                      Qt::QueuedConnection);
        else if (closer == "Cancel")
            QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Cancel), "click",
                                      Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
    };
}

ModalDialogs::Action chooseFile(const QString &path, QStringList *filters = nullptr)
{
    return [=](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (filters)
            *filters = dialog->nameFilters();
        // selectFile() leaves the name field alone while it has the focus: type it in.
        dialog->selectFile(path);
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    };
}

Configuration readBack(const QString &file)
{
    return readConfiguration(file);
}

QStringList values(const Configuration &k)
{
    return {k.onlinePortal, k.eventDirectory, k.apiKey, k.stage, k.timeType};
}

int tunnelsTo(const EventWindow &ew, const QByteArray &hostAndPort)
{
    int count = 0;
    for (const RecordedRequest &request : ew.outside.requests)
        if (request.method == "CONNECT" && request.path == hostAndPort)
            ++count;
    return count;
}

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileRoundTrip_data();
    void fileRoundTrip();
    void savingKeepsOtherKeys();
    void timingServiceKeyOnlyWhenSet();
    void filesOfOtherInstallations();
    void hostileFiles_data();
    void hostileFiles();
    void keysAsWritten_data();
    void keysAsWritten();
    void savingOverAHostileFile();
    void unwritablePlaceWritesNothing();
    void addressRefusal_data();
    void addressRefusal();
    void builtInTimingService_data();
    void builtInTimingService();

    void dialogRoundTrip_data();
    void dialogRoundTrip();
    void firstUseClosedWithoutChange();
    void noTransmissionAfterAnEvent();
    void dialogClosings_data();
    void dialogClosings();
    void okAppliesTheEdits_data();
    void okAppliesTheEdits();
    void reopeningRebuildsTheAddress();
    void addressRefusedInTheDialog_data();
    void addressRefusedInTheDialog();
    void composedAddressRefusedInAFile_data();
    void composedAddressRefusedInAFile();
    void filesThatAreNoConfiguration_data();
    void filesThatAreNoConfiguration();
    void fifoOfferedThroughTheWindow();
    void keysInAnySpelling_data();
    void keysInAnySpelling();
    void savingRefusesOtherThanARegularFile_data();
    void savingRefusesOtherThanARegularFile();
    void addressesShownWithoutCredentials();

    void saveAndLoadThroughTheWindow();
    void keptEventOfAnotherDayAsksOnce_data();
    void keptEventOfAnotherDayAsksOnce();
    void fileWithOnlyTheKey();
    void fileWithoutEventKeys();
    void fileWithoutTransmission();
    void stageAndTimeType_data();
    void stageAndTimeType();
    void savingWithoutStage();
    void cancelledFileDialogs();
    void badFiles_data();
    void badFiles();
    void customBaseAndTimingServiceSurviveSaveAndLoad();
    void filesWithAddressesInClear_data();
    void filesWithAddressesInClear();
    void loopbackInClearAccepted();
    void eventComesBackAfterARestart();
};

void TestConfig::fileRoundTrip_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("timingService");
    QTest::newRow("plain") << QStringList{"https://online.dmsb.de/", "rallye-2026", "abc123", "7",
                                          "ZIEL"}
                           << "";
    QTest::newRow("non-ASCII and blanks")
        << QStringList{noTransmission, "Rallye Süd – Ä Ö ß", " a+b= c d ", "12", "START A-B"} << "";
    QTest::newRow("INI syntax in values")
        << QStringList{"x;y", "[General]", "k=\"v\"\\n#", "", ""} << "";
    QTest::newRow("custom portal, timing service")
        << QStringList{"https://test.veranstalter.example:8443/portal/", "rallye", "k", "3", "ZIEL"}
        << "https://zeitnahme.veranstalter.example";
    QTest::newRow("commas") << QStringList{"a,b", "a, b,", ",", "", ""} << "";
    QTest::newRow("@ at the start")
        << QStringList{"@Variant(x)", "@@", "@ByteArray(k)", "@", ""} << "";
    QTest::newRow("NUL and control characters")
        << QStringList{"", QString("a") + QChar(0) + "b", "\x01\t\r\n", QString(QChar(0)), ""}
        << "";
}

void TestConfig::fileRoundTrip()
{
    QFETCH(QStringList, written);
    QFETCH(QString, timingService);
    ScratchDirectory dir;
    const QString file = dir.path() + "/a.konf";
    writeConfiguration(file,
                       {written[0], written[1], written[2], written[3], written[4], timingService});
    QCOMPARE(values(readBack(file)), written);
    QCOMPARE(readBack(file).timingService, timingService);
    // All at the top level, where other installations look for them.
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.childGroups(), QStringList());
    QCOMPARE(settings.childKeys().size(), timingService.isEmpty() ? 5 : 6);
}

void TestConfig::savingKeepsOtherKeys()
{
    ScratchDirectory dir;
    const QString file = dir.path() + "/a.konf";
    {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Bemerkung", "von Hand");
        settings.setValue("WP", "3");
    }
    writeConfiguration(file, {"p", "v", "k", "5", "ZIEL", ""});
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value("Bemerkung").toString(), QString("von Hand"));
    QCOMPARE(settings.value("WP").toString(), QString("5"));
}

void TestConfig::timingServiceKeyOnlyWhenSet()
{
    ScratchDirectory dir;
    const QString file = dir.path() + "/a.konf";
    writeConfiguration(file, {"p", "v", "k", "5", "ZIEL", "https://zeit.example"});
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("Zeitnahmedienst").toString(),
             QString("https://zeit.example"));
    // Saved again without an address: the key goes, so a load does not bring the old one back.
    writeConfiguration(file, {"p", "v", "k", "5", "ZIEL", ""});
    QVERIFY(!QSettings(file, QSettings::IniFormat).contains("Zeitnahmedienst"));
    QCOMPARE(readBack(file).timingService, QString());
}

void TestConfig::filesOfOtherInstallations()
{
    // As QSettings writes such a file: non-ASCII escaped, blanks and '=' quoted.
    ScratchDirectory dir;
    const QString file = dir.path() + "/organiser.konf";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("[General]\n"
              "ApiKey=\" a+b= c d\"\n"
              "OnlinePortal=- keine \\xdc\\x62\\x65rtragung -\n"
              "VerzeichnisName=Rallye S\\xfc\\x64\n"
              "WP=7\n"
              "Zeitart=START A-B\n");
    out.close();
    QCOMPARE(values(readBack(file)),
             (QStringList{noTransmission, "Rallye Süd", " a+b= c d", "7", "START A-B"}));
}

void TestConfig::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("loaded"); // the five values, in the order of the file's keys
    QTest::addColumn<bool>("refused");

    const QStringList none{"", "", "", "", ""};
    auto key = [](const QString &apiKey) { return QStringList{"", "", apiKey, "", ""}; };
    const QString nul(QChar(0));

    // A serialized string list of 2^31-1 entries, as QSettings would unpack it.
    QTest::newRow("@Variant")
        << QByteArray("[General]\nApiKey=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
        << key("@Variant(" + nul + nul + nul + "\v\u007f\u00ff\u00ff\u00ff)") << false;
    QTest::newRow("@Variant in a list")
        << QByteArray("ApiKey=a,@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
        << key("a,@Variant(" + nul + nul + nul + "\v\u007f\u00ff\u00ff\u00ff)") << false;
    QTest::newRow("@ByteArray") << QByteArray("ApiKey=@ByteArray(abc)\n") << key("@ByteArray(abc)")
                                << false;
    QTest::newRow("@DateTime") << QByteArray("WP=@DateTime(\\0\\0\\0\\x10)\n")
                               << QStringList{"", "", "",
                                              "@DateTime(" + nul + nul + nul + "\u0010)", ""}
                               << false;
    QTest::newRow("@Invalid") << QByteArray("ApiKey=@Invalid()\n") << key("@Invalid()") << false;
    QTest::newRow("@@, written for a leading @")
        << QByteArray("ApiKey=@@Variant(x)\n") << key("@Variant(x)") << false;
    QTest::newRow("@String, written for a NUL")
        << QByteArray("ApiKey=@String(a\\0b)\n") << key("a" + nul + "b") << false;
    QTest::newRow("comma list") << QByteArray("ApiKey=abc,def\n") << key("abc,def") << false;
    QTest::newRow("comma list with blanks") << QByteArray("Zeitart= START , A-B \n")
                                            << QStringList{"", "", "", "", "START , A-B"} << false;
    QTest::newRow("quoted comma") << QByteArray("ApiKey=\"abc,def\"\n") << key("abc,def") << false;
    QTest::newRow("escaped comma and semicolon")
        << QByteArray("ApiKey=abc\\,def\\;g\n") << key("abc,def;g") << false;
    QTest::newRow("comment after a value") << QByteArray("ApiKey=abc;def\n") << key("abc") << false;
    QTest::newRow("NUL bytes") << QByteArray("ApiKey=a\0b\nWP\0=7\n", 16) << key("a" + nul + "b")
                               << false;
    QTest::newRow("long hex escape") << QByteArray("ApiKey=\\x" + QByteArray(5000, 'f') + "\n")
                                     << key(QString(QChar(0xffff))) << false;
    QTest::newRow("long octal escape") << QByteArray("ApiKey=\\" + QByteArray(5000, '7') + "\n")
                                       << key(QString(QChar(0xffff))) << false;
    QTest::newRow("unclosed quote")
        << QByteArray("ApiKey=\"abc\nWP=7\n") << key("abc\nWP=7\n") << false;
    QTest::newRow("UTF-8 text") << QByteArray("VerzeichnisName=Rallye S\xc3\xbc\x64\n")
                                << QStringList{"", "Rallye Süd", "", "", ""} << false;
    QTest::newRow("Latin-1 text") << QByteArray("VerzeichnisName=Rallye S\xfc\x64\n")
                                  << QStringList{"", "Rallye Süd", "", "", ""} << false;
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xef\xbb\xbf[General]\nVerzeichnisName=S\xc3\xbc\x64\n")
        << QStringList{"", "Süd", "", "", ""} << false;
    QTest::newRow("key quoted by the writer")
        << QByteArray("Api%3BKey=x\nApi%4Bey=y\n") << key("y") << false;
    QTest::newRow("other section") << QByteArray("[Other]\nApiKey=x\n[general]\nWP=3\n")
                                   << QStringList{"", "", "", "3", ""} << false;

    QByteArray limit = "ApiKey=abc\n;";
    limit += QByteArray(64 * 1024 - limit.size() - 1, 'x') + '\n';
    QTest::newRow("64 kB") << limit << key("abc") << false;
    QTest::newRow("64 kB + 1") << limit + ' ' << none << true;
    QTest::newRow("64 kB + 1 of NUL bytes") << QByteArray(64 * 1024 + 1, '\0') << none << true;
}

void TestConfig::hostileFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, loaded);
    QFETCH(bool, refused);

    ScratchDirectory dir;
    const QString file = dir.path() + "/hostile.konf";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    QString refusal;
    QCOMPARE(values(readConfiguration(file, &refusal)), loaded);
    QCOMPARE(!refusal.isEmpty(), refused);
    if (refused)
        QVERIFY2(refusal.contains("hostile.konf") && refusal.contains("64 kB"),
                 qPrintable(refusal));
}

void TestConfig::keysAsWritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("comma in a key") << QByteArray("Api,Key=1\n") << QString("Api,Key") << "1";
    QTest::newRow("';' quoted by the writer")
        << QByteArray("Bemerkung%3Bx=1\n") << QString("Bemerkung;x") << "1";
    QTest::newRow("non-ASCII quoted by the writer")
        << QByteArray("Stra%U00dfe=1\n") << QString("Straße") << "1";
    QTest::newRow("blanks around '='") << QByteArray("  WP \t= 7 \n") << QString("WP") << "7";
    QTest::newRow("backslash for '/'") << QByteArray("a\\b=1\n") << QString("a/b") << "1";
    QTest::newRow("in a section") << QByteArray("[Teil%20A]\nWP=1\n") << QString("Teil A/WP")
                                  << "1";
    QTest::newRow("later one wins") << QByteArray("WP=1\nWP=2\n") << QString("WP") << "2";
}

void TestConfig::keysAsWritten()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QHash<QString, QString> read = readIniValues(content);
    QCOMPARE(read.value(key, "<missing>"), value);
    QCOMPARE(read.size(), 1);
}

void TestConfig::savingOverAHostileFile()
{
    // QSettings reads a file before it writes it: one it must not read is replaced.
    ScratchDirectory dir;
    const QString file = dir.path() + "/a.konf";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("[General]\nApiKey=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n[X]\nv=a,@Variant("
              "\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n");
    out.close();
    writeConfiguration(file, {"p", "v", "k", "5", "ZIEL", ""});
    QCOMPARE(values(readBack(file)), (QStringList{"p", "v", "k", "5", "ZIEL"}));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QVERIFY(!readIniValues(in.readAll()).contains("X/v"));
}

void TestConfig::unwritablePlaceWritesNothing()
{
    ScratchDirectory dir;
    QFile blocker(dir.path() + "/datei");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = dir.path() + "/datei/a.konf"; // a directory that cannot be made
    writeConfiguration(file, {"p", "v", "k", "5", "ZIEL", ""});
    QVERIFY(!QFile::exists(file));
}

void TestConfig::addressRefusal_data()
{
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("timingService");
    QTest::addColumn<QString>("reason"); // a text the refusal holds; empty: accepted

    QTest::newRow("https") << "https://online.dmsb.de/"
                           << "ev"
                           << "https://zeit.example"
                           << "";
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("no transmission") << noTransmission << "@anderswo"
                                     << ""
                                     << "";
    QTest::newRow("no portal, the directory an address") << ""
                                                         << "http://example.org/ev"
                                                         << ""
                                                         << "darf kein \":\" enthalten";
    QTest::newRow("loopback in clear") << "http://127.0.0.1:8080/"
                                       << "ev"
                                       << "http://localhost:9000"
                                       << "";
    QTest::newRow("directory with '-', '_', '%' and letters") << "https://online.dmsb.de/"
                                                              << "rallye-süd_2026%20"
                                                              << ""
                                                              << "";
    QTest::newRow("portal in clear") << "http://portal.example/"
                                     << "ev"
                                     << "https://zeit.example"
                                     << "\"http://portal.example/\" ist nicht verschlüsselt";
    QTest::newRow("timing service in clear") << "https://online.dmsb.de/"
                                             << "ev"
                                             << "http://zeit.example"
                                             << "\"http://zeit.example\" ist nicht verschlüsselt";
    QTest::newRow("both in clear") << "http://portal.example/"
                                   << "ev"
                                   << "http://zeit.example"
                                   << "\"http://portal.example/\"";
    QTest::newRow("with password") << "http://user:geheim@portal.example/"
                                   << "ev"
                                   << ""
                                   << "\"http://portal.example/\"";
    // An address that is none at all is called so, not "unencrypted".
    QTest::newRow("no scheme") << "online.dmsb.de/"
                               << "ev"
                               << ""
                               << "\"online.dmsb.de/\" ist keine Webadresse";
    QTest::newRow("timing service without scheme") << ""
                                                   << ""
                                                   << "zeit.example"
                                                   << "\"zeit.example\" ist keine Webadresse";
    QTest::newRow("blank in the host") << "https://online dmsb.de/"
                                       << "ev"
                                       << ""
                                       << "ist keine Webadresse";
    QTest::newRow("ftp") << "ftp://online.dmsb.de/"
                         << "ev"
                         << ""
                         << "beginnt nicht mit \"https://\"";

    // The event directory is one segment of the path.
    const QString base = "http://127.0.0.1:8080";
    for (const char *sign : {"@", "/", "\\", "?", "#", ":"})
        QTest::newRow(qPrintable(QString("directory with \"%1\"").arg(sign)))
            << base << QString("ev%1example.org").arg(sign) << ""
            << QString("darf kein \"%1\" enthalten").arg(sign);
    QTest::newRow("directory beginning with '@', base without '/'") << base << "@example.org"
                                                                    << ""
                                                                    << "darf kein \"@\" enthalten";
    QTest::newRow("directory with a blank") << base + "/"
                                            << "ev 1"
                                            << ""
                                            << "darf keine Leerzeichen enthalten";
    QTest::newRow("directory with a tab") << base + "/"
                                          << "ev\t1"
                                          << ""
                                          << "darf keine Leerzeichen enthalten";
    QTest::newRow("directory with a control character") << base + "/"
                                                        << "ev\x01"
                                                        << ""
                                                        << "darf keine Steuerzeichen enthalten";
    QTest::newRow("directory '.'") << base + "/"
                                   << "."
                                   << ""
                                   << "darf nicht \".\" oder \"..\" sein";
    QTest::newRow("directory '..'") << base + "/"
                                    << ".."
                                    << ""
                                    << "darf nicht \".\" oder \"..\" sein";
    // The composed address itself must stay on the base's scheme, host and port.
    QTest::newRow("base without '/': the directory lengthens the port")
        << "http://127.0.0.1:80"
        << "80"
        << ""
        << "Die Adresse \"http://127.0.0.1:8080/api.php\" führt zu einem anderen Server als "
           "\"http://127.0.0.1:80\"";
    QTest::newRow("base without '/': the directory lengthens the host")
        << "https://online.dmsb"
        << ".evil.example"
        << ""
        << "führt zu einem anderen Server";
    QTest::newRow("base without '/': the directory lengthens a loopback host")
        << "http://127.0.0.1"
        << "x"
        << ""
        << "führt zu einem anderen Server";
    QTest::newRow("timing service base ending in '@'") << ""
                                                       << ""
                                                       << "https://zeit.example/x@"
                                                       << "";
    QTest::newRow("timing service base with user info and no host") << ""
                                                                    << ""
                                                                    << "https://127.0.0.1:1@"
                                                                    << "ist keine Webadresse";
}

void TestConfig::addressRefusal()
{
    QFETCH(QString, portal);
    QFETCH(QString, directory);
    QFETCH(QString, timingService);
    QFETCH(QString, reason);
    const QString refusal = ::addressRefusal(portal, directory, timingService);
    if (reason.isEmpty()) {
        QCOMPARE(refusal, QString());
        return;
    }
    QVERIFY2(refusal.contains(reason), qPrintable(refusal));
    QVERIFY(!refusal.contains("geheim"));
}

void TestConfig::builtInTimingService_data()
{
    QTest::addColumn<QString>("chosen");  // in the dialog or a ".konf" file
    QTest::addColumn<QString>("builtIn"); // by the organiser's build
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<QString>("stored"); // in a ".konf" file saved then

    QTest::newRow("none at all") << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("built in only") << ""
                                   << "https://zeit.example"
                                   << "https://zeit.example"
                                   << "";
    QTest::newRow("chosen only") << "https://z.example/"
                                 << ""
                                 << "https://z.example"
                                 << "https://z.example";
    QTest::newRow("chosen overrides") << "https://z.example"
                                      << "https://zeit.example"
                                      << "https://z.example"
                                      << "https://z.example";
    QTest::newRow("chosen as built in") << " https://zeit.example/"
                                        << "https://zeit.example/"
                                        << "https://zeit.example"
                                        << "";
    QTest::newRow("blank is none chosen") << "  "
                                          << "https://zeit.example"
                                          << "https://zeit.example"
                                          << "";
}

void TestConfig::builtInTimingService()
{
    QFETCH(QString, chosen);
    QFETCH(QString, builtIn);
    QFETCH(QString, inUse);
    QFETCH(QString, stored);
    QCOMPARE(timingServiceInUse(chosen, builtIn), inUse);
    QCOMPARE(timingServiceToStore(timingServiceInUse(chosen, builtIn), builtIn), stored);
}

void TestConfig::dialogRoundTrip_data()
{
    QTest::addColumn<QString>("portalBase"); // empty: no transmission
    QTest::addColumn<QString>("timingService");
    QTest::addColumn<QString>("portalShown");
    QTest::addColumn<QString>("timingServiceShown");
    QTest::addColumn<int>("items");

    QTest::newRow("preset") << "https://online.dmsb.de/"
                            << ""
                            << "https://online.dmsb.de/"
                            << "" << 4;
    QTest::newRow("no transmission")
        << ""
        << "https://zeit.example" << noTransmission << "https://zeit.example" << 4;
    QTest::newRow("custom portal") << "https://test.veranstalter.example/"
                                   << ""
                                   << "https://test.veranstalter.example/"
                                   << "" << 5;
    QTest::newRow("custom portal, no slash") << "https://online.dmsb.de"
                                             << ""
                                             << "https://online.dmsb.de"
                                             << "" << 5;
    QTest::newRow("user and password") << "https://tk:geheim@test.example/"
                                       << "https://tk:geheim2@zeit.example"
                                       << "https://test.example/"
                                       << "https://zeit.example" << 5;
}

void TestConfig::dialogRoundTrip()
{
    QFETCH(QString, portalBase);
    QFETCH(QString, timingService);
    QFETCH(QString, portalShown);
    QFETCH(QString, timingServiceShown);
    QFETCH(int, items);

    const EventData given{portalBase, "Rallye Süd ", " a+b", timingService, !portalBase.isEmpty()};
    veranstaltungsdialog dialog;
    dialog.setEventData(given);
    auto *server = dialog.findChild<QComboBox *>("servercomboBox");
    auto *timingField = dialog.findChild<QLineEdit *>("timingServiceLineEdit");
    QCOMPARE(server->currentText(), portalShown);
    QCOMPARE(server->count(), items);
    QCOMPARE(timingField->text(), timingServiceShown);
    QVERIFY(dialog.eventData() == given);

    // What the operator types replaces the address shown.
    timingField->setText("https://neu.example");
    QCOMPARE(dialog.eventData().timingServiceBase, QString("https://neu.example"));
    server->setCurrentIndex(0);
    QVERIFY(!dialog.eventData().transmit);
    QCOMPARE(dialog.eventData().portalBase, QString());
    server->setCurrentIndex(3);
    QCOMPARE(dialog.eventData().portalBase, QString("https://online.adac-motorsport.de/"));
    QVERIFY(dialog.eventData().transmit);
}

void TestConfig::firstUseClosedWithoutChange()
{
    EventWindow ew(TestServer::Scheme::Https, false);
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, -1, {}, {}, QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, noTransmission);
    QVERIFY(shown.directory.isEmpty());
    QVERIFY(shown.key.isEmpty());
    QVERIFY(shown.timingService.isEmpty());
    QCOMPARE(shown.keyEcho, QLineEdit::PasswordEchoOnEdit);
    QTest::qWait(quickTicks(5));
    QVERIFY(ew.server.requests.isEmpty());
    QVERIFY(ew.outside.requests.isEmpty());
    QCOMPARE(ew.portalLabel->text(), QString("Veranstaltungsdaten auswählen"));

    const QString saved = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(saved));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(values(readBack(saved)), (QStringList{noTransmission, "", "", "", ""}));
    QCOMPARE(ew.dir.logText().count(" Info: \"\"\n"), 1); // the portal base, still empty
}

void TestConfig::noTransmissionAfterAnEvent()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    const QString address = ew.server.baseUrl() + "/ev/api.php";
    QVERIFY(
        waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));

    // Choosing no transmission changes the portal base only.
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, 0, "anders", "anders", QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, ew.server.baseUrl() + "/");
    QCOMPARE(shown.directory, QString("ev"));
    QCOMPARE(shown.key, QString("k+y"));
    QCOMPARE(ew.portalLabel->text(), address);

    // Times still go to the address, and its check goes on every tick.
    const int checks = ew.requestsTo("/ev/api.php").size();
    ew.select(2, "ZIEL");
    ew.addClockLine("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0 && ew.timeRecords().size() == 1; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/ev/api.php").size() >= checks + 2; }, 3000));

    const QString saved = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(saved));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(values(readBack(saved)), (QStringList{noTransmission, "ev", "k+y", "2", "ZIEL"}));
}

void TestConfig::dialogClosings_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("closer");
    QTest::addColumn<QString>("portalShown");
    QTest::addColumn<QStringList>("saved"); // portal base, event directory, API key
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("newChecks");

    // "<s>" stands for the stand-in's base address. The dialog is edited before it is closed.
    const QString dmsb = "https://online.dmsb.de/";
    const QString prompt = "Veranstaltungsdaten auswählen";
    for (const QString &closer : QStringList{"Cancel", "close"}) {
        const QByteArray how = closer.toLatin1();
        QTest::newRow("preset, " + how)
            << "preset" << closer << dmsb << QStringList{dmsb, "ev", "k+y"} << dmsb + "ev/api.php"
            << 0;
        QTest::newRow("custom, " + how)
            << "custom" << closer << "<s>/" << QStringList{"<s>/", "ev", "k+y"} << "<s>/ev/api.php"
            << 0;
        QTest::newRow("no transmission, " + how)
            << "no transmission" << closer << noTransmission
            << QStringList{noTransmission, "ev", "k+y"} << noTransmission + "ev/api.php" << 0;
        QTest::newRow("empty, " + how)
            << "empty" << closer << noTransmission << QStringList{"", "", ""} << prompt << 0;
    }
    QTest::newRow("preset, OK") << "preset"
                                << "OK" << dmsb << QStringList{dmsb, "neu", "neu-key"}
                                << dmsb + "neu/api.php" << 1;
    QTest::newRow("custom, OK") << "custom"
                                << "OK"
                                << "<s>/" << QStringList{"<s>/", "neu", "neu-key"}
                                << "<s>/neu/api.php" << 1;
    // Without a portal the event stays as it was.
    QTest::newRow("no transmission, OK")
        << "no transmission"
        << "OK" << noTransmission << QStringList{noTransmission, "ev", "k+y"}
        << noTransmission + "ev/api.php" << 0;
    QTest::newRow("empty, OK") << "empty"
                               << "OK" << noTransmission << QStringList{noTransmission, "", ""}
                               << prompt << 0;
}

void TestConfig::dialogClosings()
{
    QFETCH(QString, start);
    QFETCH(QString, closer);
    QFETCH(QString, portalShown);
    QFETCH(QStringList, saved);
    QFETCH(QString, label);
    QFETCH(int, newChecks);
    EventWindow ew;
    const QString standIn = ew.server.baseUrl();
    ew.secrets << "k+y"
               << "neu-key";
    if (start == "preset")
        QVERIFY(ew.load({{"OnlinePortal", "https://online.dmsb.de/"},
                         {"VerzeichnisName", "ev"},
                         {"ApiKey", "k+y"}}));
    else if (start == "custom")
        QVERIFY(ew.setEvent());
    else if (start == "no transmission")
        QVERIFY(ew.load(
            {{"OnlinePortal", noTransmission}, {"VerzeichnisName", "ev"}, {"ApiKey", "k+y"}}));
    const int checks = start == "empty" ? 0 : 1;
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == checks; }));

    Shown shown;
    ew.dialogs.then(closeEventDialog(&shown, closer, "neu", "neu-key"));
    trigger(ew, "actionVeranstaltung");
    QVERIFY(waitUntil(
        [&] { return ew.dialogs.seen.size() == 1 && !QApplication::activeModalWidget(); }));
    QCOMPARE(shown.server, portalShown.replace("<s>", standIn));
    QCOMPARE(ew.portalLabel->text(), label.replace("<s>", standIn));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == checks + newChecks; }));
    QTest::qWait(300);
    QCOMPARE(ew.requestsTo("/api/check").size(), checks + newChecks);

    const QString file = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(file));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(values(readBack(file)).mid(0, 3), saved.replaceInStrings("<s>", standIn));
}

void TestConfig::okAppliesTheEdits_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("accessCheck");
    QTest::newRow("plain") << "rallye" << twSportsoft + "rallye/api.php"
                           << QByteArray("EVENT_URL=rallye");
    QTest::newRow("umlaut and dash") << "rallye-süd" << twSportsoft + "rallye-süd/api.php"
                                     << QByteArray("EVENT_URL=rallye-s%C3%BCd");
}

void TestConfig::okAppliesTheEdits()
{
    QFETCH(QString, directory);
    QFETCH(QString, address);
    QFETCH(QByteArray, accessCheck);

    EventWindow ew;
    ew.secrets << "geheim 7";
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, 1, directory, "geheim 7", QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(ew.portalLabel->text(), address);
    // The address check heads for the preset portal (and ends at the local trap), the access
    // check for the timing service.
    QVERIFY(waitUntil([&] { return tunnelsTo(ew, "online.tw-sportsoft.de:443") >= 1; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));
    QCOMPARE(ew.requestsTo("/api/check")[0].body, accessCheck);
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: red"; }));
    QVERIFY(ew.dir.logText().contains(" Info: \"\"\n"));
}

void TestConfig::reopeningRebuildsTheAddress()
{
    EventWindow ew;
    ew.secrets << "geheim";
    ew.answerTimingService = [](const RecordedRequest &) {
        return ScriptedAnswer::reply(200, "unbekannt");
    };
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, 2, "rallye", "geheim", QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    // The access check's answer is a notice; the address stays shown.
    QVERIFY(waitUntil([&] { return ew.notices.contains("Zeitnahmedienst: unbekannt"); }));
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.portalLabel->text(), QString("https://online.dmsb.de/rallye/api.php"));
    // The address check ends at the local trap: not reachable, and checked on every tick.
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: red"; }));
    QVERIFY(waitUntil([&] { return tunnelsTo(ew, "online.dmsb.de:443") >= 2; }));

    ew.dialogs.then(fillEventDialog(&shown, -1, {}, {}, QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, QString("https://online.dmsb.de/"));
    QCOMPARE(shown.directory, QString("rallye"));
    QCOMPARE(shown.key, QString("geheim"));
    QCOMPARE(ew.portalLabel->text(), QString("https://online.dmsb.de/rallye/api.php"));
    // Set again, the address begins unchecked, and both checks go out anew.
    QCOMPARE(ew.portalLabel->styleSheet(), QString());
    const int tunnels = tunnelsTo(ew, "online.dmsb.de:443");
    QVERIFY(waitUntil([&] { return tunnelsTo(ew, "online.dmsb.de:443") > tunnels; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 2; }));
    QVERIFY(ew.dir.logText().contains(" Info: \"https://online.dmsb.de/\"\n"));
}

void TestConfig::addressRefusedInTheDialog_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("timingService"); // "-": the stand-in's
    QTest::addColumn<QString>("reason");
    QTest::newRow("timing service in clear") << "anders"
                                             << "http://zeit.example"
                                             << "\"http://zeit.example\"";
    QTest::newRow("directory beginning with '@'") << "@example.org"
                                                  << "-"
                                                  << "darf kein \"@\" enthalten";
    QTest::newRow("trailing slash") << "rallye/"
                                    << "-"
                                    << "darf kein \"/\" enthalten";
    QTest::newRow("leading blanks") << "  rallye"
                                    << "-"
                                    << "darf keine Leerzeichen enthalten";
    QTest::newRow("'..'") << ".."
                          << "-"
                          << "darf nicht \".\" oder \"..\" sein";
    QTest::newRow("timing service that is no address") << "anders"
                                                       << "zeit example"
                                                       << "ist keine Webadresse";
}

void TestConfig::addressRefusedInTheDialog()
{
    QFETCH(QString, directory);
    QFETCH(QString, timingService);
    QFETCH(QString, reason);
    EventWindow ew;
    QVERIFY(ew.setEvent());
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));
    if (timingService == "-")
        timingService = ew.server.baseUrl();
    ew.secrets << "anders";
    Shown shown;
    Shown again;
    Qt::TextFormat format = Qt::RichText;
    ew.dialogs.then(closeEventDialog(&shown, "OK", directory, "anders", timingService));
    ew.dialogs.then([&](QWidget *modal) {
        format = qobject_cast<QMessageBox *>(modal)->textFormat();
        ModalDialogs::accept()(modal);
    });
    ew.dialogs.then(closeEventDialog(&again, "Cancel"));
    trigger(ew, "actionVeranstaltung");

    QCOMPARE(ew.dialogs.seen.size(), 3);
    QCOMPARE(ew.dialogs.seen[1].title, QString("Hinweis"));
    QVERIFY2(ew.dialogs.seen[1].text.contains(reason), qPrintable(ew.dialogs.seen[1].text));
    QCOMPARE(format, Qt::PlainText);
    // The dialog stays open with what was typed, to be corrected or cancelled.
    QCOMPARE(ew.dialogs.seen[2].className, QString("veranstaltungsdialog"));
    QCOMPARE(again.timingService, timingService);
    QCOMPARE(again.directory, directory);

    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/ev/api.php");
    QTest::qWait(quickTicks(5));
    QCOMPARE(ew.requestsTo("/api/check").size(), 1);
    QVERIFY(ew.outside.requests.isEmpty());
    const QString saved = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(saved));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(readBack(saved).timingService, ew.server.baseUrl());
    QCOMPARE(readBack(saved).eventDirectory, QString("ev"));
}

void TestConfig::addressesShownWithoutCredentials()
{
    EventWindow ew;
    ew.secrets << "k+y"
               << "geheim";
    const QString base = ew.server.baseUrl();
    const QString withUser = QString(base).replace("https://", "https://tk:geheim@");
    QVERIFY(ew.load({{"OnlinePortal", withUser + "/"},
                     {"VerzeichnisName", "ev"},
                     {"ApiKey", "k+y"},
                     {"Zeitnahmedienst", withUser}}));
    QCOMPARE(ew.portalLabel->text(), base + "/ev/api.php");
    // The requests use the addresses as given.
    QVERIFY(waitUntil([&] {
        return ew.requestsTo("/api/check").size() == 1 && !ew.requestsTo("/ev/api.php").isEmpty();
    }));

    Shown shown;
    ew.dialogs.then(closeEventDialog(&shown, "OK"));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, base + "/");
    QCOMPARE(shown.timingService, base);
    QCOMPARE(ew.portalLabel->text(), base + "/ev/api.php");

    // OK without a change keeps user and password.
    const QString saved = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(saved));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(readBack(saved).onlinePortal, withUser + "/");
    QCOMPARE(readBack(saved).timingService, withUser);
}

void TestConfig::saveAndLoadThroughTheWindow()
{
    const QString key = QStringLiteral(" a+b= c d");
    EventWindow ew;
    ew.secrets << key << "anders";
    QVERIFY(ew.load({{"OnlinePortal", ew.server.baseUrl() + "/"},
                     {"VerzeichnisName", "Rallye-Süd"},
                     {"ApiKey", key},
                     {"WP", "7"},
                     {"Zeitart", "ZIEL"}}));
    QCOMPARE(ew.stages->currentText(), QString("WP 7"));
    QCOMPARE(ew.timeTypes->currentText(), QString("ZIEL"));
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/Rallye-Süd/api.php");

    const QString saved = ew.dir.path() + "/saved.konf";
    QStringList filters;
    ew.dialogs.then(chooseFile(saved, &filters));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(ew.dialogs.seen.last().title, QString("Konfiguration speichern unter"));
    QCOMPARE(filters, (QStringList{"Konfiguration (*.konf)", "Alle Dateien (*)"}));
    QCOMPARE(values(readBack(saved)),
             (QStringList{ew.server.baseUrl() + "/", "Rallye-Süd", key, "7", "ZIEL"}));

    // Another event in between, then the saved one back.
    QVERIFY(ew.load({{"VerzeichnisName", "anders"},
                     {"ApiKey", "anders"},
                     {"WP", "2"},
                     {"Zeitart", "START A-B"}}));
    QCOMPARE(ew.stages->currentText(), QString("WP 2"));
    ew.dialogs.then(chooseFile(saved, &filters));
    trigger(ew, "actionKonfiguration_laden");
    QCOMPARE(ew.dialogs.seen.last().title, QString("Konfiguration laden"));
    QCOMPARE(filters, QStringList{"Zeitlotse Konfiguration (*.konf)"});
    QCOMPARE(ew.stages->currentText(), QString("WP 7"));
    QCOMPARE(ew.timeTypes->currentText(), QString("ZIEL"));
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/Rallye-Süd/api.php");

    ew.addClockLine("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    const RecordedRequest record = ew.timeRecords()[0];
    QCOMPARE(record.path, QByteArray("/Rallye-S%C3%BCd/api.php"));
    QVERIFY2(record.body.startsWith("API_KEY=%20a%2Bb%3D%20c%20d&"), record.body.constData());
    QCOMPARE(EventWindow::item(record, "WP_LAUF_NR"), QString("7"));
}

void TestConfig::fileWithOnlyTheKey()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));
    ew.secrets << "neu";
    QVERIFY(ew.load({{"ApiKey", "neu"}}));
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/ev/api.php");
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 2; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/ev/api.php").size() >= 2; }));
    QCOMPARE(ew.requestsTo("/ev/api.php")[1].body, QByteArray("API_KEY=neu"));
}

// Refused with a notice that says so, rather than loading nothing without a word.
void TestConfig::fileWithoutEventKeys()
{
    EventWindow ew;
    QVERIFY(ew.load({{"Andere", "x"}}));
    QCOMPARE(ew.portalLabel->text(), QString("Veranstaltungsdaten auswählen"));
    QCOMPARE(ew.notices.size(), 1);
    QVERIFY2(ew.currentNotice().contains("enthält keine Einstellungen von Zeitlotse"),
             qPrintable(ew.currentNotice()));
    QCOMPARE(ew.window.findChild<NoticeBoard *>()->current().kind, NoticeBoard::Kind::Alert);
    QVERIFY(ew.dialogs.seen.isEmpty());
    QTest::qWait(quickTicks(5));
    QVERIFY(ew.server.requests.isEmpty());
}

void TestConfig::fileWithoutTransmission()
{
    EventWindow ew;
    QVERIFY(ew.load({{"OnlinePortal", noTransmission}, {"VerzeichnisName", "ev"}}));
    QCOMPARE(ew.portalLabel->text(), noTransmission + "ev/api.php");
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: red"; }));
    QTest::qWait(quickTicks(5)); // the address leads nowhere: no check reaches a server
    QCOMPARE(ew.requestsTo("/api/check").size(), 1);
    QCOMPARE(ew.server.requests.size(), 1);
    QVERIFY(ew.outside.requests.isEmpty());
}

void TestConfig::stageAndTimeType_data()
{
    QTest::addColumn<QString>("wp");
    QTest::addColumn<QString>("timeType");
    QTest::addColumn<QString>("stageShown");
    QTest::addColumn<QString>("timeTypeShown");
    QTest::newRow("WP 7, ZIEL") << "7"
                                << "ZIEL"
                                << "WP 7"
                                << "ZIEL";
    QTest::newRow("WP 0") << "0"
                          << ""
                          << "WP 2"
                          << "START A-B";
    QTest::newRow("WP 21") << "21"
                           << ""
                           << "WP 2"
                           << "START A-B";
    QTest::newRow("time type of no item") << ""
                                          << "Ziel"
                                          << "WP 2"
                                          << "START A-B";
}

void TestConfig::stageAndTimeType()
{
    QFETCH(QString, wp);
    QFETCH(QString, timeType);
    QFETCH(QString, stageShown);
    QFETCH(QString, timeTypeShown);

    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(2, "START A-B");
    QVERIFY(ew.load({{"WP", wp}, {"Zeitart", timeType}}));
    QCOMPARE(ew.stages->currentText(), stageShown);
    QCOMPARE(ew.timeTypes->currentText(), timeTypeShown);
    ew.stageWatch->setChecked(true);
    QVERIFY(waitUntil([&] { return !ew.requestsTo("/api/state").isEmpty(); }, 3000));
    ew.stageWatch->setChecked(false);
    // What goes out is what the lists show: a stage or time type they do not offer is not
    // taken, for the stage watch nor for a time.
    const QString stage = stageShown.mid(3);
    QCOMPARE(EventWindow::item(ew.requestsTo("/api/state")[0], "wp"), stage);
    ew.addClockLine("10:01:04.00");
    ew.confirm("12");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    QCOMPARE(EventWindow::item(ew.timeRecords()[0], "WP_LAUF_NR"), stage);
    QCOMPARE(EventWindow::item(ew.timeRecords()[0], "ART"), timeTypeShown.section(' ', 0, 0));
}

void TestConfig::savingWithoutStage()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    const QString saved = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(saved));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(values(readBack(saved)).mid(3), (QStringList{"", ""}));

    ew.select(5, "ZIEL");
    QVERIFY(QMetaObject::invokeMethod(&ew.window, "loadSettings", Q_ARG(QString, saved)));
    QCOMPARE(ew.stages->currentText(), QString("WP 5"));
    QCOMPARE(ew.timeTypes->currentText(), QString("ZIEL"));
}

void TestConfig::cancelledFileDialogs()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    QVERIFY(ew.load({{"WP", "4"}}));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 2; }));
    const QString label = ew.portalLabel->text();

    ew.dialogs.then(ModalDialogs::reject());
    trigger(ew, "actionKonfiguration_laden");
    QCOMPARE(ew.portalLabel->text(), label);
    QCOMPARE(ew.stages->currentText(), QString("WP 4"));

    // Cancelling the save writes nothing but takes the selectors as the current stage.
    ew.select(9, "ZIEL");
    const QStringList before = QDir(ew.dir.path()).entryList(QDir::Files);
    ew.dialogs.then(ModalDialogs::reject());
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(QDir(ew.dir.path()).entryList(QDir::Files), before);
    QCOMPARE(ew.dialogs.seen.size(), 2);

    ew.stageWatch->setChecked(true);
    QVERIFY(waitUntil([&] { return !ew.requestsTo("/api/state").isEmpty(); }, 3000));
    ew.stageWatch->setChecked(false);
    QCOMPARE(EventWindow::item(ew.requestsTo("/api/state")[0], "wp"), QString("9"));
    QCOMPARE(ew.requestsTo("/api/check").size(), 2); // the cancelled load checked nothing
}

void TestConfig::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("refusal"); // empty: loaded
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &byte : binary)
        byte = char(random.bounded(256));
    QByteArray large;
    while (large.size() < 6 * 1024 * 1024)
        large += "[Abschnitt" + QByteArray::number(large.size()) +
                 "]\nSchluessel=" + QByteArray(200, 'x') + "\n";

    // A file without a single key of this program is refused and says so.
    const QString noKeys = QString::fromUtf8(
        "Die Datei \"bad.konf\" enthält keine Einstellungen von Zeitlotse; sie wird nicht "
        "geladen.");
    QTest::newRow("empty") << QByteArray() << noKeys;
    QTest::newRow("binary") << binary << noKeys;
    QTest::newRow("several megabytes")
        << large
        << QString::fromUtf8("Die Datei \"bad.konf\" ist größer als 64 kB und damit keine "
                             "Konfigurationsdatei; sie wird nicht geladen.");
    QTest::newRow("JSON") << QByteArray(R"({"OnlinePortal":"https://x/","ApiKey":"j"})") << noKeys;
    QTest::newRow("keys in another section")
        << QByteArray("[Veranstaltung]\nOnlinePortal=https://x/\nApiKey=j\n") << noKeys;
    QTest::newRow("NUL in a key") << QByteArray("Api\0Key=j\n", 10) << noKeys;
    // Unpacked by QSettings, this string list of 2^31-1 entries ends the program.
    QTest::newRow("serialized list in another key")
        << QByteArray("[General]\nBemerkung=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n")
        << noKeys;
    QTest::newRow("a key among junk")
        << QByteArray("\x01\x02 Unsinn\n[General]\n}{=\nWP=3\n") << QString();
}

void TestConfig::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);
    const bool refused = !refusal.isEmpty();
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(3, "ZIEL");
    const QString file = ew.dir.path() + "/bad.konf";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();

    QVERIFY(QMetaObject::invokeMethod(&ew.window, "loadSettings", Q_ARG(QString, file)));
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/ev/api.php");
    QCOMPARE(ew.stages->currentText(), QString("WP 3"));
    QCOMPARE(ew.timeTypes->currentText(), QString("ZIEL"));
    // A refused file is not loaded at all: no checks either.
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == (refused ? 1 : 2); }));
    ew.addClockLine("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    QVERIFY(ew.timeRecords()[0].body.startsWith("API_KEY=k%2By&"));
    QCOMPARE(ew.requestsTo("/api/check").size(), refused ? 1 : 2);
    // Said in the window, without a box.
    QVERIFY(ew.dialogs.seen.isEmpty());
    if (!refused) {
        QVERIFY(ew.notices.isEmpty());
        return;
    }
    QCOMPARE(ew.notices, QStringList{refusal});
}

void TestConfig::customBaseAndTimingServiceSurviveSaveAndLoad()
{
    EventWindow ew(TestServer::Scheme::Https, false);
    ew.secrets << "k+y";
    const QString base = ew.server.baseUrl();
    const QStringList written{base + "/portal/", "ev", "k+y", "3", "ZIEL"};
    QVERIFY(ew.load({{"OnlinePortal", written[0]},
                     {"VerzeichnisName", written[1]},
                     {"ApiKey", written[2]},
                     {"WP", written[3]},
                     {"Zeitart", written[4]},
                     {"Zeitnahmedienst", base}}));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));

    Shown shown;
    ew.dialogs.then(closeEventDialog(&shown, "OK"));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, written[0]);
    QCOMPARE(shown.timingService, base);
    QCOMPARE(ew.portalLabel->text(), base + "/portal/ev/api.php");
    const QString first = ew.dir.path() + "/first.konf";
    ew.dialogs.then(chooseFile(first));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(values(readBack(first)), written);
    QCOMPARE(readBack(first).timingService, base);

    // A window of its own in the same folder starts with the event kept there, and loads the
    // file again: each time the same event, checked again.
    MainWindow fresh;
    QCOMPARE(fresh.findChild<QLabel *>("portallabel")->text(), base + "/portal/ev/api.php");
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 3; }));
    QVERIFY(QMetaObject::invokeMethod(&fresh, "loadSettings", Q_ARG(QString, first)));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 4; }));
    Shown again;
    ew.dialogs.then(closeEventDialog(&again, "Cancel"));
    fresh.findChild<QAction *>("actionVeranstaltung")->trigger();
    QCOMPARE(again.server, written[0]);
    QCOMPARE(again.directory, written[1]);
    QCOMPARE(again.key, written[2]);
    QCOMPARE(again.timingService, base);
    QCOMPARE(fresh.findChild<QLabel *>("portallabel")->text(), base + "/portal/ev/api.php");
    const QString second = ew.dir.path() + "/second.konf";
    ew.dialogs.then(chooseFile(second));
    fresh.findChild<QAction *>("actionKonfiguration_speichern")->trigger();
    QCOMPARE(values(readBack(second)), written);
    QCOMPARE(readBack(second).timingService, base);
}

void TestConfig::filesWithAddressesInClear_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("portal") << "OnlinePortal"
                            << "http://portal.example/"
                            << "http://portal.example/";
    QTest::newRow("portal with password") << "OnlinePortal"
                                          << "http://tk:geheim@portal.example/"
                                          << "http://portal.example/";
    QTest::newRow("portal by another scheme") << "OnlinePortal"
                                              << "ftp://portal.example/"
                                              << "ftp://portal.example/";
    QTest::newRow("timing service") << "Zeitnahmedienst"
                                    << "http://zeit.example"
                                    << "http://zeit.example";
}

void TestConfig::filesWithAddressesInClear()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, quoted);
    EventWindow ew;
    QVERIFY(ew.setEvent());
    QVERIFY(
        waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));
    ew.select(3, "ZIEL");
    ew.secrets << "anders-key"
               << "geheim";
    QVERIFY(ew.load(
        {{key, value}, {"VerzeichnisName", "anders"}, {"ApiKey", "anders-key"}, {"WP", "7"}}));

    // Said in the window, as plain text, without a box.
    QCOMPARE(ew.notices.size(), 1);
    const QString text = ew.currentNotice();
    QVERIFY2(text.contains('"' + quoted + '"') && text.contains("nicht geladen"), qPrintable(text));
    QVERIFY(!text.contains("geheim"));
    auto *noticeLabel = ew.window.findChild<QLabel *>("noticeLabel");
    // The strip shows the notice's lines side by side.
    QCOMPARE(noticeLabel->text(), QString(text).replace('\n', " · "));
    QCOMPARE(noticeLabel->textFormat(), Qt::PlainText);
    QVERIFY(ew.dialogs.seen.isEmpty());

    // Nothing of the file is taken: the event in force goes on with its own key.
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/ev/api.php");
    QCOMPARE(ew.stages->currentText(), QString("WP 3"));
    ew.addClockLine("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    QVERIFY(ew.timeRecords()[0].body.startsWith("API_KEY=k%2By&"));
    QTest::qWait(quickTicks(5));
    QCOMPARE(ew.requestsTo("/api/check").size(), 1);
    QVERIFY(ew.outside.requests.isEmpty());
}

void TestConfig::loopbackInClearAccepted()
{
    EventWindow ew(TestServer::Scheme::Http, false);
    ew.secrets << "k+y";
    const QString base = ew.server.baseUrl();
    QVERIFY2(base.startsWith("http://127.0.0.1:"), qPrintable(base));
    QVERIFY(ew.load({{"OnlinePortal", base + "/"}, {"VerzeichnisName", "ev"}, {"ApiKey", "k+y"}}));
    QCOMPARE(ew.portalLabel->text(), base + "/ev/api.php");
    QVERIFY(
        waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));

    // Typed with blanks and a closing slash, as operators do.
    Shown shown;
    ew.dialogs.then(closeEventDialog(&shown, "OK", {}, {}, " " + base + "/ "));
    trigger(ew, "actionVeranstaltung");
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));
    QCOMPARE(ew.requestsTo("/api/check")[0].body, QByteArray("EVENT_URL=ev"));
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QVERIFY(ew.outside.requests.isEmpty());
}

void TestConfig::composedAddressRefusedInAFile_data()
{
    QTest::addColumn<QString>("portal"); // "<s>": the stand-in's scheme, host and port
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("timingService"); // "-": the stand-in's
    QTest::addColumn<QString>("reason");
    QTest::newRow("base without '/', directory '@' and a host") << "<s>"
                                                                << "@example.org"
                                                                << "-"
                                                                << "darf kein \"@\" enthalten";
    QTest::newRow("directory with '/' and a host") << "<s>/"
                                                   << "ev/..%2F@example.org"
                                                   << "-"
                                                   << "darf kein \"/\" enthalten";
    QTest::newRow("base without '/', directory making the port no number")
        << "<s>"
        << ".example.org"
        << "-"
        << "ist keine Webadresse";
    QTest::newRow("timing service without its host") << "<s>/"
                                                     << "ev"
                                                     << "http://127.0.0.1:1@"
                                                     << "ist keine Webadresse";
    // No portal in the file nor in the window: the directory alone makes the address.
    QTest::newRow("no portal, directory an address") << ""
                                                     << "https://example.org/ev"
                                                     << "-"
                                                     << "darf kein \":\" enthalten";
    QTest::newRow("no portal, directory an address in clear") << ""
                                                              << "http://example.org/ev"
                                                              << "-"
                                                              << "darf kein \":\" enthalten";
}

// A ".konf" on a local portal in clear whose composed address would lead to another machine:
// refused with its reason, and not a single request leaves, to any host.
void TestConfig::composedAddressRefusedInAFile()
{
    QFETCH(QString, portal);
    QFETCH(QString, directory);
    QFETCH(QString, timingService);
    QFETCH(QString, reason);
    EventWindow ew(TestServer::Scheme::Http, false);
    ew.secrets << "k+y";
    if (timingService == "-")
        timingService = ew.server.baseUrl();
    QVERIFY(ew.load({{"OnlinePortal", portal.replace("<s>", ew.server.baseUrl())},
                     {"VerzeichnisName", directory},
                     {"ApiKey", "k+y"},
                     {"Zeitnahmedienst", timingService}}));
    QCOMPARE(ew.notices.size(), 1);
    QVERIFY2(ew.notices[0].contains(reason), qPrintable(ew.notices[0]));
    QVERIFY(ew.notices[0].endsWith("Die Konfiguration wurde nicht geladen."));
    QCOMPARE(ew.portalLabel->text(), QString("Veranstaltungsdaten auswählen"));
    ew.stageWatch->setChecked(true); // no timing service: refused with a notice
    QCOMPARE(ew.notices.size(), 2);
    QVERIFY(ew.dialogs.seen.isEmpty());
    QTest::qWait(quickTicks(5));
    QCOMPARE(ew.server.requests.size(), 0);
    QCOMPARE(ew.outside.requests.size(), 0);
}

void TestConfig::filesThatAreNoConfiguration_data()
{
    QTest::addColumn<int>("shape"); // a FileShape, or -1 for a regular file of `content`
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray text = "[General]\r\nOnlinePortal=https://online.dmsb.de/\r\nApiKey=k\r\n";
    QByteArray utf16le("\xff\xfe");
    QByteArray utf16be("\xfe\xff");
    QByteArray utf16bare;
    for (const char ch : text) {
        utf16le += QByteArray(1, ch) + '\0';
        utf16be += '\0' + QByteArray(1, ch);
        utf16bare += QByteArray(1, ch) + '\0';
    }
    for (const FileShape shape : {FileShape::Fifo, FileShape::LinkToFifo, FileShape::LinkToFile,
                                  FileShape::LinkToDevice, FileShape::Directory})
        QTest::newRow(fileShapeName(shape))
            << int(shape) << QByteArray() << "ist " + whyNoRegularFile(shape);
    QTest::newRow("UTF-16 LE with BOM") << -1 << utf16le << "ist in UTF-16";
    QTest::newRow("UTF-16 BE with BOM") << -1 << utf16be << "ist in UTF-16";
    QTest::newRow("UTF-16 without BOM") << -1 << utf16bare << "ist in UTF-16";
    QTest::newRow("no key of this program")
        << -1 << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") << "enthält keine Einstellungen";
    QTest::newRow("empty") << -1 << QByteArray() << "enthält keine Einstellungen";
    QTest::newRow("UTF-8 as written") << -1 << text << "";
}

void TestConfig::filesThatAreNoConfiguration()
{
    QFETCH(int, shape);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    ScratchDirectory dir;
    const QString file = dir.path() + "/veranstaltung.konf";
    if (shape < 0) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    } else {
        QVERIFY(makeFileShape(file, FileShape(shape)));
    }
    QElapsedTimer took;
    took.start();
    QString refusal;
    const Configuration read = readConfiguration(file, &refusal);
    QVERIFY(took.elapsed() < 2000); // a FIFO was never opened
    if (reason.isEmpty()) {
        QCOMPARE(refusal, QString());
        QCOMPARE(read.onlinePortal, QString("https://online.dmsb.de/"));
        return;
    }
    QVERIFY2(refusal.startsWith("Die Datei \"veranstaltung.konf\" " + reason), qPrintable(refusal));
    QCOMPARE(values(read), (QStringList{"", "", "", "", ""}));
}

void TestConfig::fifoOfferedThroughTheWindow()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    const QString fifo = ew.dir.path() + "/angeboten.konf";
    QVERIFY(makeFileShape(fifo, FileShape::Fifo));
    ew.dialogs.then(chooseFile(fifo));
    QElapsedTimer took;
    took.start();
    trigger(ew, "actionKonfiguration_laden");
    QVERIFY(took.elapsed() < 5000);
    // The file dialog only; the refusal is a notice.
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.notices,
             QStringList{"Die Datei \"angeboten.konf\" ist keine gewöhnliche Datei (Gerät, FIFO "
                         "oder Socket); sie wird nicht geladen."});
    // The event stays as it was.
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/ev/api.php");
}

void TestConfig::keysInAnySpelling_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("lower case") << QByteArray("onlineportal=p\nverzeichnisname=v\napikey=k\nwp=5\n"
                                              "zeitart=ZIEL\n")
                                << QStringList{"p", "v", "k", "5", "ZIEL"};
    QTest::newRow("upper case") << QByteArray("[GENERAL]\nONLINEPORTAL=p\nAPIKEY=k\nZEITART=ZIEL\n")
                                << QStringList{"p", "", "k", "", "ZIEL"};
    QTest::newRow("later spelling wins")
        << QByteArray("ApiKey=erst\napiKEY=dann\n") << QStringList{"", "", "dann", "", ""};
    QTest::newRow("in another section")
        << QByteArray("[Anders]\napikey=k\nWP=3\n") << QStringList{"", "", "", "", ""};
}

void TestConfig::keysInAnySpelling()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, loaded);
    ScratchDirectory dir;
    const QString file = dir.path() + "/schreibweise.konf";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    QCOMPARE(values(readConfiguration(file)), loaded);

    // Saved over it, the key is written once, as this program spells it.
    QCOMPARE(writeConfiguration(file, {"p2", "v2", "k2", "6", "START A-B", ""}), QString());
    QCOMPARE(values(readConfiguration(file)), (QStringList{"p2", "v2", "k2", "6", "START A-B"}));
    int apiKeys = 0;
    for (const QString &written : QSettings(file, QSettings::IniFormat).childKeys())
        apiKeys += written.compare("ApiKey", Qt::CaseInsensitive) == 0;
    QCOMPARE(apiKeys, 1);
}

void TestConfig::savingRefusesOtherThanARegularFile_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("reason");
    addFileShapeRowsWithReason(
        {FileShape::LinkToFile, FileShape::DanglingLink, FileShape::Fifo, FileShape::Directory},
        "ist ");
}

void TestConfig::savingRefusesOtherThanARegularFile()
{
    QFETCH(int, shape);
    QFETCH(QString, reason);
    EventWindow ew;
    QVERIFY(ew.setEvent());
    const QString file = ew.dir.path() + "/gespeichert.konf";
    QString target;
    QVERIFY(makeFileShape(file, FileShape(shape), &target));
    const QFileInfo before(file);
    const QString refusal =
        "Die Datei \"gespeichert.konf\" " + reason + "; die Konfiguration wird nicht gespeichert.";
    QCOMPARE(writeConfiguration(file, {"p", "v", "k", "5", "ZIEL", ""}), refusal);
    // Through the window's file dialog where it does not ask about replacing: a link that
    // leads nowhere, which QSettings would follow and create.
    if (shape == int(FileShape::DanglingLink)) {
        ew.dialogs.then(chooseFile(file));
        trigger(ew, "actionKonfiguration_speichern");
        // The file dialog only; the refusal is a notice.
        QCOMPARE(ew.dialogs.seen.size(), 1);
        QCOMPARE(ew.notices, QStringList{refusal});
    }
    // Neither the link nor where it leads has changed.
    const QFileInfo after(file);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(changeToTarget(FileShape(shape), target), QString());
}

// The event loaded in one window is there in the next window started in the same folder: the
// address, the stage, the time type, the early-start box and the key its times go out with.
void TestConfig::eventComesBackAfterARestart()
{
    ScratchDirectory dir;
    TestServer::trustTestCertificate();
    TestServer server;
    QVERIFY(server.start());
    server.setResponder([](const RecordedRequest &request) {
        if (request.body.contains("ACTION=ZEIT_SPEICHERN"))
            return stored();
        return ScriptedAnswer::reply(200); // the address and access checks pass
    });
    struct LogToFile
    {
        LogToFile() { qInstallMessageHandler(logMessageHandler); }
        ~LogToFile() { qInstallMessageHandler(nullptr); }
    } logToFile;
    const QString key = QStringLiteral(" Neu+start=1 ");
    const QString address = server.baseUrl() + "/ev/api.php";
    const auto requestsTo = [&](const QByteArray &path) {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : qAsConst(server.requests))
            if (request.path == path)
                found << request;
        return found;
    };

    {
        MainWindow first;
        first.setTimings(quickTimings());
        const QString file = dir.path() + "/event.konf";
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue("OnlinePortal", server.baseUrl() + "/");
            settings.setValue("VerzeichnisName", "ev");
            settings.setValue("ApiKey", key);
            settings.setValue("Zeitnahmedienst", server.baseUrl());
        }
        QVERIFY(QMetaObject::invokeMethod(&first, "loadSettings", Q_ARG(QString, file)));
        auto *firstLabel = first.findChild<QLabel *>("portallabel");
        QCOMPARE(firstLabel->text(), address);
        // Both checks of loading are answered before the window goes.
        QVERIFY(
            waitUntil([&] { return firstLabel->styleSheet() == "background-color: lightgreen"; }));
        QVERIFY(waitUntil([&] { return requestsTo("/api/check").size() == 1; }));
        first.findChild<QComboBox *>("WPcomboBox")->setCurrentIndex(6);
        first.findChild<QComboBox *>("ZeitartcomboBox")->setCurrentText("ZIEL");
        first.findChild<QCheckBox *>("msg_checkBox")->setChecked(true);
        // The file is not needed again.
        QVERIFY(QFile::remove(file));
    }
    const int addressChecksBefore = requestsTo("/ev/api.php").size();

    // Kept for the owner alone, in the user's configuration folder.
    const QString kept = keptEventPath(QDir::currentPath());
    QVERIFY(!kept.isEmpty());
    QVERIFY2(QFileInfo(kept).isFile(), qPrintable(kept));
    QVERIFY2(kept.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/"), qPrintable(kept));
    const QFile::Permissions mode =
        QFile::permissions(kept) &
        ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QCOMPARE(int(mode), int(QFile::ReadOwner | QFile::WriteOwner));

    MainWindow next;
    // No tick comes while the window is not shown: what sends the checks is its first frame.
    Timings noTick = quickTimings();
    noTick.tickMs = 600000;
    next.setTimings(noTick);
    auto *label = next.findChild<QLabel *>("portallabel");
    QCOMPARE(label->text(), address);
    QCOMPARE(next.findChild<QComboBox *>("WPcomboBox")->currentText(), QString("WP 6"));
    QCOMPARE(next.findChild<QComboBox *>("ZeitartcomboBox")->currentText(), QString("ZIEL"));
    QVERIFY(next.findChild<QCheckBox *>("msg_checkBox")->isChecked());
    // The checks wait for the window's first frame, which must not wait for the TLS library the
    // first HTTPS request loads.
    QTest::qWait(300);
    QCOMPARE(requestsTo("/ev/api.php").size(), addressChecksBefore);
    QCOMPARE(requestsTo("/api/check").size(), 1);
    // Then they go out at once: the portal's with the key, the timing service's as well.
    next.show();
    QVERIFY(waitUntil([&] { return label->styleSheet() == "background-color: lightgreen"; }));
    QVERIFY(waitUntil([&] { return requestsTo("/api/check").size() == 2; }));
    QCOMPARE(requestsTo("/ev/api.php").value(addressChecksBefore).body,
             "API_KEY=" + QUrl::toPercentEncoding(key));
    next.setTimings(quickTimings());

    // A time typed in the new window goes out with the key kept, to the portal and to the
    // timing service kept with it.
    next.findChild<QPushButton *>("WPStateButton")->setChecked(true);
    next.findChild<TimeLedger *>("timeLedger")->receiveClockLine("10:04:55.05");
    auto *startNumber = next.findChild<QLineEdit *>("StartNrlineEdit");
    startNumber->setText("12");
    QTest::keyClick(startNumber, Qt::Key_Return);
    QCOMPARE(startNumber->text(), QString());
    QList<RecordedRequest> records;
    QVERIFY(waitUntil([&] {
        records.clear();
        for (const RecordedRequest &request : requestsTo("/ev/api.php"))
            if (request.body.contains("ACTION=ZEIT_SPEICHERN&"))
                records << request;
        return records.size() == 1;
    }));
    QVERIFY2(records[0].body.startsWith("API_KEY=" + QUrl::toPercentEncoding(key) + "&"),
             records[0].body.constData());
    QCOMPARE(EventWindow::item(records[0], "API_KEY"), key);
    QCOMPARE(EventWindow::item(records[0], "WP_LAUF_NR"), QString("6"));
    QCOMPARE(EventWindow::item(records[0], "ART"), QString("ZIEL"));
    QCOMPARE(EventWindow::item(records[0], "STARTNUMMER"), QString("12"));

    QVERIFY(waitUntil([&] { return requestsTo("/api/store").size() == 1; }));
    QCOMPARE(requestsTo("/api/store")[0].method, QByteArray("PUT"));
    next.findChild<QPushButton *>("WPStateButton")->setChecked(false);

    // The key is never written to the log, plainly or percent-encoded.
    const QString log = dir.logText();
    QVERIFY2(log.contains(" Info: \"veranstaltung=ev&wp=6&startnummer=12&zielzeit=36295.0\"\n"),
             qPrintable(log));
    QVERIFY(!log.contains(key.trimmed()));
    QVERIFY(!log.contains(QString::fromLatin1(QUrl::toPercentEncoding(key))));
}

void TestConfig::keptEventOfAnotherDayAsksOnce_data()
{
    QTest::addColumn<int>("keptDaysAgo"); // -1: a file of an older version, without a day
    QTest::addColumn<QString>("answer");  // to the question; then, or "konf" after No
    QTest::addColumn<bool>("used");
    QTest::newRow("a week ago, Yes") << 7 << "Yes" << true;
    QTest::newRow("a week ago, No") << 7 << "No" << false;
    QTest::newRow("a week ago, Enter on the question") << 7 << "Enter" << false;
    QTest::newRow("a week ago, No, then the .konf loaded") << 7 << "konf" << true;
    QTest::newRow("without a day, No") << -1 << "No" << false;
    QTest::newRow("today's: no question") << 0 << "" << true;
}

// A week later in the same folder the kept event is shown with its day but not used: one
// question once the window shows, No the default; until the operator says yes, loads a ".konf"
// or sets the event data, no check goes to its address, the label does not turn green, and Enter
// is refused as without an event.
void TestConfig::keptEventOfAnotherDayAsksOnce()
{
    QFETCH(int, keptDaysAgo);
    QFETCH(QString, answer);
    QFETCH(bool, used);
    EventWindow ew;
    QVERIFY(ew.setEvent());
    const QString address = ew.server.baseUrl() + "/ev/api.php";
    QVERIFY(
        waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));
    const QString path = keptEventPath(QDir::currentPath());
    std::optional<KeptEvent> kept = readKeptEvent(path);
    QVERIFY(kept);
    QCOMPARE(kept->day, QDate::currentDate());
    const QDate keptDay = keptDaysAgo < 0 ? QDate() : QDate::currentDate().addDays(-keptDaysAgo);
    kept->day = keptDay;
    // A key of its own: what the first window keeps checking is not the kept event's.
    const QString oldKey = QStringLiteral("Schluessel-der-Vorwoche");
    ew.secrets << oldKey;
    kept->configuration.apiKey = oldKey;
    QCOMPARE(keepEvent(path, *kept), QString());
    const auto withOldKey = [&] {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : qAsConst(ew.server.requests))
            if (request.body.contains("API_KEY=" + oldKey.toLatin1()))
                found << request;
        return found;
    };
    const int dialogsBefore = ew.dialogs.seen.size();

    if (answer == "Yes" || answer == "No" || answer == "konf")
        ew.dialogs.then([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            box->done(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
        });
    else if (answer == "Enter")
        ew.dialogs.then([](QWidget *modal) {
            // Past the guard against keys typed before it showed.
            QTest::qWait(QuestionKeyGuardMs + 100);
            QTest::keyClick(modal, Qt::Key_Return);
        });
    MainWindow next;
    next.setTimings(quickTimings());
    auto *label = next.findChild<QLabel *>("portallabel");
    const QString day = keptDay.isValid() ? "vom " + keptDay.toString("dd.MM.yyyy") : "ohne Tag";
    const QString waiting = address + " (" + day + ", nicht bestätigt)";
    QCOMPARE(label->text(), keptDaysAgo == 0 ? address : waiting);
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QVERIFY(
        waitUntil([&] { return ew.dialogs.seen.size() == dialogsBefore + (keptDaysAgo != 0); }));
    if (keptDaysAgo != 0) {
        const ModalDialogs::Seen &question = ew.dialogs.seen.last();
        QCOMPARE(question.title, QString("Aufbewahrte Veranstaltung"));
        QCOMPARE(question.text,
                 "In diesem Ordner ist die Veranstaltung " + address + " aufbewahrt, " +
                     (keptDay.isValid() ? "zuletzt verwendet am " + keptDay.toString("dd.MM.yyyy")
                                        : QString("von einer älteren Version von Zeitlotse, "
                                                  "ohne Tag")) +
                     ".\n\nHeute an sie senden?\n\nBei Nein wird nichts an sie gesendet, bis sie "
                     "unter \"Veranstaltungsdaten\" bestätigt oder eine Konfiguration geladen "
                     "wird.");
    }
    if (answer == "konf") {
        QCOMPARE(label->text(), waiting);
        const QString file = ew.dir.path() + "/neu.konf";
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue("VerzeichnisName", "ev");
        }
        QVERIFY(QMetaObject::invokeMethod(&next, "loadSettings", Q_ARG(QString, file)));
    }
    QTest::qWait(quickTicks(3));
    next.findChild<TimeLedger *>("timeLedger")->receiveClockLine("14:03:27.41");
    next.findChild<QComboBox *>("WPcomboBox")->setCurrentIndex(3);
    next.findChild<QComboBox *>("ZeitartcomboBox")->setCurrentText("ZIEL");
    auto *number = next.findChild<QLineEdit *>("StartNrlineEdit");
    number->setText("17");
    QTest::keyClick(number, Qt::Key_Return);
    if (used) {
        QCOMPARE(label->text(), address);
        QVERIFY(waitUntil([&] { return label->styleSheet() == "background-color: lightgreen"; }));
        QVERIFY(waitUntil([&] {
            const QList<RecordedRequest> sent = withOldKey();
            return std::any_of(sent.begin(), sent.end(), [](const RecordedRequest &r) {
                return r.body.contains("ACTION=ZEIT_SPEICHERN");
            });
        }));
        QCOMPARE(readKeptEvent(path)->day, QDate::currentDate());
        return;
    }
    QCOMPARE(label->text(), waiting);
    QCOMPARE(label->styleSheet(), QString());
    QVERIFY2(label->toolTip().contains("es wird nichts an sie gesendet"),
             qPrintable(label->toolTip()));
    QCOMPARE(next.findChild<NoticeBoard *>()->current().text, QString("kein Server angegeben"));
    QCOMPARE(number->text(), QString("17"));
    QCOMPARE(withOldKey().size(), 0);
    QCOMPARE(ew.timeRecords().size(), 0);
    QCOMPARE(readKeptEvent(path)->day, keptDay);
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
