#include "config/konfiguration.h"
#include "eventwindow.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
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
};

// Fills the event data dialog (null texts stay as shown) and closes it with `button`.
ModalDialogs::Action fillEventDialog(Shown *shown, int serverIndex, const QString &directory,
                                     const QString &key, QDialogButtonBox::StandardButton button)
{
    return [=](QWidget *modal) {
        auto *server = modal->findChild<QComboBox *>("servercomboBox");
        auto *directoryField = modal->findChild<QLineEdit *>("verzeichnisslineEdit");
        auto *keyField = modal->findChild<QLineEdit *>("apikeylineEdit");
        *shown = {server->currentText(), directoryField->text(), keyField->text(), keyField->echoMode()};
        if (serverIndex >= 0)
            server->setCurrentIndex(serverIndex);
        if (!directory.isNull())
            directoryField->setText(directory);
        if (!key.isNull())
            keyField->setText(key);
        modal->findChild<QDialogButtonBox *>("buttonBox")->button(button)->click();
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

Konfiguration readBack(const QString &file)
{
    return readKonfiguration(file);
}

QStringList values(const Konfiguration &k)
{
    return {k.onlinePortal, k.verzeichnisName, k.apiKey, k.wp, k.zeitart};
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
    void filesOfOtherInstallations();
    void hostileFiles_data();
    void hostileFiles();
    void keysAsWritten_data();
    void keysAsWritten();
    void savingOverAHostileFile();
    void unwritablePlaceWritesNothing();

    void firstUseClosedWithoutChange();
    void noTransmissionAfterAnEvent();
    void cancelAppliesTheEdits_data();
    void cancelAppliesTheEdits();
    void reopeningRebuildsTheAddress();

    void saveAndLoadThroughTheWindow();
    void fileWithOnlyTheKey();
    void fileWithoutEventKeys();
    void fileWithoutTransmission();
    void stageAndTimeType_data();
    void stageAndTimeType();
    void savingWithoutStage();
    void cancelledFileDialogs();
    void badFiles_data();
    void badFiles();
};

void TestConfig::fileRoundTrip_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::newRow("plain") << QStringList{"https://online.dmsb.de/", "rallye-2026", "abc123", "7", "ZIEL"};
    QTest::newRow("non-ASCII and blanks") << QStringList{noTransmission, "Rallye Süd – Ä Ö ß", " a+b= c d ", "12", "START A-B"};
    QTest::newRow("INI syntax in values") << QStringList{"x;y", "[General]", "k=\"v\"\\n#", "", ""};
    QTest::newRow("commas") << QStringList{"a,b", "a, b,", ",", "", ""};
    QTest::newRow("@ at the start") << QStringList{"@Variant(x)", "@@", "@ByteArray(k)", "@", ""};
    QTest::newRow("NUL and control characters")
        << QStringList{"", QString("a") + QChar(0) + "b", "\x01\t\r\n", QString(QChar(0)), ""};
}

void TestConfig::fileRoundTrip()
{
    QFETCH(QStringList, written);
    ScratchDirectory dir;
    const QString file = dir.path() + "/a.konf";
    writeKonfiguration(file, {written[0], written[1], written[2], written[3], written[4]});
    QCOMPARE(values(readBack(file)), written);
    // All at the top level, where other installations look for them.
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.childGroups(), QStringList());
    QCOMPARE(settings.childKeys().size(), 5);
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
    writeKonfiguration(file, {"p", "v", "k", "5", "ZIEL"});
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value("Bemerkung").toString(), QString("von Hand"));
    QCOMPARE(settings.value("WP").toString(), QString("5"));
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
    QCOMPARE(values(readBack(file)), (QStringList{noTransmission, "Rallye Süd", " a+b= c d", "7", "START A-B"}));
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
    QCOMPARE(values(readKonfiguration(file, &refusal)), loaded);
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
    writeKonfiguration(file, {"p", "v", "k", "5", "ZIEL"});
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
    writeKonfiguration(file, {"p", "v", "k", "5", "ZIEL"});
    QVERIFY(!QFile::exists(file));
}

void TestConfig::firstUseClosedWithoutChange()
{
    EventWindow ew;
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, -1, {}, {}, QDialogButtonBox::Cancel));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, noTransmission);
    QVERIFY(shown.directory.isEmpty());
    QVERIFY(shown.key.isEmpty());
    QCOMPARE(shown.keyEcho, QLineEdit::PasswordEchoOnEdit);
    QTest::qWait(1200);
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
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: lightgreen"; }));

    // The stand-in's address is no item: the dialog shows item 0, and closing it takes that.
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, -1, {}, {}, QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, noTransmission);
    QCOMPARE(shown.directory, QString("ev"));
    QCOMPARE(shown.key, QString("k+y"));
    QCOMPARE(ew.portalLabel->text(), address);

    // Times still go to the address, and its check goes on every second.
    const int checks = ew.requestsTo("/ev/api.php").size();
    ew.select(2, "ZIEL");
    ew.clockList->addItem("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0 && ew.timeRecords().size() == 1; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/ev/api.php").size() >= checks + 2; }, 3000));

    const QString saved = ew.dir.path() + "/saved.konf";
    ew.dialogs.then(chooseFile(saved));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(values(readBack(saved)), (QStringList{noTransmission, "ev", "k+y", "2", "ZIEL"}));
}

void TestConfig::cancelAppliesTheEdits_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("accessCheck");
    QTest::newRow("plain") << "rallye" << twSportsoft + "rallye/api.php" << QByteArray("EVENT_URL=rallye");
    QTest::newRow("trailing slash") << "rallye/" << twSportsoft + "rallye//api.php" << QByteArray("EVENT_URL=rallye/");
    QTest::newRow("leading blanks") << "  rallye" << twSportsoft + "  rallye/api.php" << QByteArray("EVENT_URL=%20%20rallye");
}

void TestConfig::cancelAppliesTheEdits()
{
    QFETCH(QString, directory);
    QFETCH(QString, address);
    QFETCH(QByteArray, accessCheck);

    EventWindow ew;
    ew.secrets << "geheim 7";
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, 1, directory, "geheim 7", QDialogButtonBox::Cancel));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(ew.portalLabel->text(), address);
    // The address check heads for the preset portal (and ends at the local trap), the access
    // check for the timing service.
    QVERIFY(waitUntil([&] { return tunnelsTo(ew, "online.tw-sportsoft.de:443") == 1; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));
    QCOMPARE(ew.requestsTo("/api/check")[0].body, accessCheck);
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: red"; }));
    QVERIFY(ew.dir.logText().contains(" Info: \"\"\n"));
}

void TestConfig::reopeningRebuildsTheAddress()
{
    EventWindow ew;
    ew.secrets << "geheim";
    ew.answerTimingService = [](const RecordedRequest &) { return ScriptedAnswer::reply(200, "unbekannt"); };
    Shown shown;
    ew.dialogs.then(fillEventDialog(&shown, 2, "rallye", "geheim", QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    // The access check's answer replaces the address with the prompt.
    QVERIFY(waitUntil([&] { return ew.dialogs.seen.size() == 2; }));
    QCOMPARE(ew.dialogs.seen[1].text, QString("Status: 200 unbekannt"));
    QCOMPARE(ew.portalLabel->text(), QString("Veranstaltungsdaten auswählen"));

    ew.dialogs.then(fillEventDialog(&shown, -1, {}, {}, QDialogButtonBox::Ok));
    trigger(ew, "actionVeranstaltung");
    QCOMPARE(shown.server, QString("https://online.dmsb.de/"));
    QCOMPARE(shown.directory, QString("rallye"));
    QCOMPARE(shown.key, QString("geheim"));
    QCOMPARE(ew.portalLabel->text(), QString("https://online.dmsb.de/rallye/api.php"));
    QVERIFY(waitUntil([&] { return tunnelsTo(ew, "online.dmsb.de:443") == 2; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 2; }));
    QVERIFY(ew.dir.logText().contains(" Info: \"https://online.dmsb.de/\"\n"));
}

void TestConfig::saveAndLoadThroughTheWindow()
{
    const QString key = QStringLiteral(" a+b= c d");
    EventWindow ew;
    ew.secrets << key << "anders";
    QVERIFY(ew.load({{"OnlinePortal", ew.server.baseUrl() + "/"}, {"VerzeichnisName", "Rallye Süd"},
                     {"ApiKey", key}, {"WP", "7"}, {"Zeitart", "ZIEL"}}));
    QCOMPARE(ew.stages->currentText(), QString("WP 7"));
    QCOMPARE(ew.timeTypes->currentText(), QString("ZIEL"));
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/Rallye Süd/api.php");

    const QString saved = ew.dir.path() + "/saved.konf";
    QStringList filters;
    ew.dialogs.then(chooseFile(saved, &filters));
    trigger(ew, "actionKonfiguration_speichern");
    QCOMPARE(ew.dialogs.seen.last().title, QString("Konfiguration speichern unter"));
    QCOMPARE(filters, (QStringList{"Konfiguration (*.konf)", "All Files (*)"}));
    QCOMPARE(values(readBack(saved)), (QStringList{ew.server.baseUrl() + "/", "Rallye Süd", key, "7", "ZIEL"}));

    // Another event in between, then the saved one back.
    QVERIFY(ew.load({{"VerzeichnisName", "anders"}, {"ApiKey", "anders"}, {"WP", "2"}, {"Zeitart", "START A-B"}}));
    QCOMPARE(ew.stages->currentText(), QString("WP 2"));
    ew.dialogs.then(chooseFile(saved, &filters));
    trigger(ew, "actionKonfiguration_laden");
    QCOMPARE(ew.dialogs.seen.last().title, QString("Select a file..."));
    QCOMPARE(filters, QStringList{"Zeitlotse Konfiguration (*.konf)"});
    QCOMPARE(ew.stages->currentText(), QString("WP 7"));
    QCOMPARE(ew.timeTypes->currentText(), QString("ZIEL"));
    QCOMPARE(ew.portalLabel->text(), ew.server.baseUrl() + "/Rallye Süd/api.php");

    ew.clockList->addItem("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    const RecordedRequest record = ew.timeRecords()[0];
    QCOMPARE(record.path, QByteArray("/Rallye%20S%C3%BCd/api.php"));
    QVERIFY2(record.body.startsWith("API_KEY=%20a+b%3D%20c%20d&"), record.body.constData());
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

void TestConfig::fileWithoutEventKeys()
{
    EventWindow ew;
    QVERIFY(ew.load({{"Andere", "x"}}));
    QCOMPARE(ew.portalLabel->text(), QString("/api.php"));
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: red"; }));
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 1; }));
    QCOMPARE(ew.requestsTo("/api/check")[0].body, QByteArray("EVENT_URL"));
    QVERIFY(ew.dialogs.seen.isEmpty());
}

void TestConfig::fileWithoutTransmission()
{
    EventWindow ew;
    QVERIFY(ew.load({{"OnlinePortal", noTransmission}, {"VerzeichnisName", "ev"}}));
    QCOMPARE(ew.portalLabel->text(), noTransmission + "ev/api.php");
    QVERIFY(waitUntil([&] { return ew.portalLabel->styleSheet() == "background-color: red"; }));
    QTest::qWait(1200); // no periodic check: the label holds no "http"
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
    QTest::newRow("WP 7, ZIEL") << "7" << "ZIEL" << "WP 7" << "ZIEL";
    QTest::newRow("WP 0") << "0" << "" << "WP 2" << "START A-B";
    QTest::newRow("WP 21") << "21" << "" << "WP 2" << "START A-B";
    QTest::newRow("time type of no item") << "" << "Ziel" << "WP 2" << "START A-B";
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
    // The stage watch polls the stage the file named, shown or not.
    QCOMPARE(EventWindow::item(ew.requestsTo("/api/state")[0], "wp"), wp.isEmpty() ? QString() : wp);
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
    QTest::addColumn<bool>("refused");
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &byte : binary)
        byte = char(random.bounded(256));
    QByteArray large;
    while (large.size() < 6 * 1024 * 1024)
        large += "[Abschnitt" + QByteArray::number(large.size()) + "]\nSchluessel=" + QByteArray(200, 'x') + "\n";

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("binary") << binary << false;
    QTest::newRow("several megabytes") << large << true;
    QTest::newRow("JSON") << QByteArray(R"({"OnlinePortal":"https://x/","ApiKey":"j"})") << false;
    QTest::newRow("keys in another section")
        << QByteArray("[Veranstaltung]\nOnlinePortal=https://x/\nApiKey=j\n") << false;
    QTest::newRow("NUL in a key") << QByteArray("Api\0Key=j\n", 10) << false;
    // Unpacked by QSettings, this string list of 2^31-1 entries ends the program.
    QTest::newRow("serialized list in another key")
        << QByteArray("[General]\nBemerkung=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n") << false;
}

void TestConfig::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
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
    ew.clockList->addItem("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    QVERIFY(ew.timeRecords()[0].body.startsWith("API_KEY=k+y&"));
    QCOMPARE(ew.requestsTo("/api/check").size(), refused ? 1 : 2);
    if (!refused) {
        QVERIFY(ew.dialogs.seen.isEmpty());
        return;
    }
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QCOMPARE(ew.dialogs.seen[0].title, QString("Hinweis"));
    QCOMPARE(ew.dialogs.seen[0].text,
             QString("Die Datei \"bad.konf\" ist größer als 64 kB und damit "
                     "keine Konfigurationsdatei; sie wird nicht geladen."));
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
