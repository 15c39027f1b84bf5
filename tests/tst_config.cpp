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
    QByteArray binary(64 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &byte : binary)
        byte = char(random.bounded(256));
    QByteArray large;
    while (large.size() < 6 * 1024 * 1024)
        large += "[Abschnitt" + QByteArray::number(large.size()) + "]\nSchluessel=" + QByteArray(200, 'x') + "\n";

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary") << binary;
    QTest::newRow("several megabytes") << large;
    QTest::newRow("JSON") << QByteArray(R"({"OnlinePortal":"https://x/","ApiKey":"j"})");
    QTest::newRow("keys in another section") << QByteArray("[Veranstaltung]\nOnlinePortal=https://x/\nApiKey=j\n");
    QTest::newRow("NUL in a key") << QByteArray("Api\0Key=j\n", 10);
}

void TestConfig::badFiles()
{
    QFETCH(QByteArray, content);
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
    QVERIFY(waitUntil([&] { return ew.requestsTo("/api/check").size() == 2; }));
    ew.clockList->addItem("10:04:55.05");
    ew.confirm("8");
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 1; }));
    QVERIFY(ew.timeRecords()[0].body.startsWith("API_KEY=k%2By&"));
    QVERIFY(ew.dialogs.seen.isEmpty());
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
