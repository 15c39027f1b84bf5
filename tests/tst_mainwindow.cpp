/*
 * Checks a Qt Widgets main window from the outside: tests build a real MainWindow, look its
 * children up by object name and compare properties, geometry, menus and private slots with
 * expected values. Table-driven tests pair a _data function with the test of the same name, which
 * then runs once per row. Object names thus form a contract between the window and these tests,
 * and renaming a widget breaks the lookup. The timer test goes further: it writes a configuration
 * file, loads it through a private slot and counts the requests that reach a local TestServer. A
 * scratch directory lives from initTestCase to cleanupTestCase, around all the tests.
 */
#include "app/logfile.h"
#include "app/noticeboard.h"
#include "testserver.h"
#include "testwindow.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Filled by captureWarnings. It stands at namespace scope because a Qt message handler is a plain
// function pointer and cannot carry state of its own. It keeps its content between uses, so a test
// clears it before installing the handler.
QStringList capturedWarnings;
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // While this handler is installed it takes the place of the previous one, so messages of the
    // other types are dropped rather than printed.
    if (type == QtWarningMsg)
        capturedWarnings << message;
}

// Writes a minimal configuration as an INI file into `dir` and returns its path. A second call
// with the same directory overwrites the three keys in the same file.
QString konfFile(const QString &dir, const QString &portal, const QString &directory)
{
    const QString file = dir + QStringLiteral("/test.konf");
    // The values reach the disk at the latest when `settings` is destroyed at the end of this
    // function, so the caller gets the path of a finished file.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue("OnlinePortal", portal);
    settings.setValue("VerzeichnisName", directory);
    settings.setValue("ApiKey", "k");
    return file;
}

// Whether `layout` or one nested in it places `widget`.
bool inLayout(const QLayout *layout, const QWidget *widget)
{
    // The null test on `layout` ends the recursion: an item holding a widget or a spacer returns
    // null from layout(), and the nested call then falls through to false.
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // widget() is null for spacers and nested layouts, so `widget` must not be null, or the
        // first such item would count as a match.
        if (item->widget() == widget || inLayout(item->layout(), widget))
            return true;
    }
    return false;
}

} // namespace

// QTestLib runs the private slots in declared order, except that initTestCase and cleanupTestCase
// frame the run and a name ending in _data supplies the rows for its test. A new test has to be
// declared among these slots to be run at all.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so what is set up here holds for every window the tests
    // build.
    void initTestCase()
    {
        TestServer::trustTestCertificate();
        // The windows keep their journal in the working directory: none of another run's.
        m_dir = std::make_unique<ScratchDirectory>();
    }
    // Lets go of the directory at the end of the run and not only when the test object is
    // destroyed.
    void cleanupTestCase() { m_dir.reset(); }
    void widgets_data();
    void widgets();
    void selectorItems();
    void menusAndShortcuts();
    void startState();
    void slotsInDeclaredOrder();
    void everyNamedSlotFindsItsSignal();
    void widgetsKeepTheirArrangementWhenResized();
    void severalNoticesStand();
    void iconFromFileOrBuiltIn_data();
    void iconFromFileOrBuiltIn();
    void timerRules_data();
    void timerRules();
    void beendenClosesTheWindow();

private:
    // Owned by the test object and empty outside the span from initTestCase to cleanupTestCase.
    std::unique_ptr<ScratchDirectory> m_dir;
};

// One row per widget, tagged with its object name. Values are matched to columns by position, so a
// row must stream all six in the order declared here. An empty string is an expectation too: the
// property has to be empty, it is not skipped.
void TestMainWindow::widgets_data()
{
    QTest::addColumn<QString>("name");
    // The exact class from the meta object, so a subclass is listed under its own name:
    // "AddressLabel" and "NoticeLabel", not "QLabel". "Line" is the one name that is no class;
    // widgets() derives it from the frame shape.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("container"); // the widget its layout places it in
    // Widgets without a text property, such as lists, combo boxes and plain frames, yield an empty
    // string here, so their rows say "".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("statusTip");

    QTest::newRow("connectButton") << "connectButton"
                                   << "QPushButton"
                                   << "centralwidget"
                                   << "Uhr verbinden"
                                   << ""
                                   << "vor Verbindung COM einstellen";
    QTest::newRow("Comlabel") << "Comlabel"
                              << "QLabel"
                              << "centralwidget"
                              << "Kein COM"
                              << ""
                              << "";
    QTest::newRow("portallabel")
        << "portallabel"
        << "AddressLabel"
        << "centralwidget"
        << "Veranstaltungsdaten auswählen"
        << ""
        << "Veranstaltungsadresse - grün wenn gültig / rot bei Adressfehler";
    // The trailing space belongs to the expected text; the comparison is exact.
    QTest::newRow("WPStateButton") << "WPStateButton"
                                   << "QPushButton"
                                   << "centralwidget"
                                   << "WP Status "
                                   << ""
                                   << "";
    // A bare container. Rows further down name it as their own container, so its object name is
    // checked twice over: as a widget and as a parent.
    QTest::newRow("layoutWidget") << "layoutWidget"
                                  << "QWidget"
                                  << "centralwidget"
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("horizontalLayoutWidget_2") << "horizontalLayoutWidget_2"
                                              << "QWidget"
                                              << "centralwidget"
                                              << ""
                                              << ""
                                              << "";
    QTest::newRow("horizontalLayoutWidget_3") << "horizontalLayoutWidget_3"
                                              << "QWidget"
                                              << "centralwidget"
                                              << ""
                                              << ""
                                              << "";
    // Found although it is hidden without a notice: findChild goes by the object tree and not by
    // visibility.
    QTest::newRow("noticeFrame")
        << "noticeFrame"
        << "QFrame"
        << "centralwidget"
        << ""
        << ""
        << "Hinweis - mit Esc oder \"OK\" quittieren; die nächste gespeicherte Zeit löscht ihn";
    QTest::newRow("noticeLabel") << "noticeLabel"
                                 << "NoticeLabel"
                                 << "noticeFrame"
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("noticeAckButton") << "noticeAckButton"
                                     << "QToolButton"
                                     << "noticeFrame"
                                     << "OK"
                                     << "Hinweis quittieren (Esc)"
                                     << "";
    QTest::newRow("statuslistWidget") << "statuslistWidget"
                                      << "QListWidget"
                                      << "centralwidget"
                                      << ""
                                      << "Statusmeldungen onlinesystem"
                                      << "Übertragungsstatus";
    QTest::newRow("returnListWidget") << "returnListWidget"
                                      << "QListWidget"
                                      << "centralwidget"
                                      << ""
                                      << "Fahrtzeitliste"
                                      << "WP Status";
    // The tool tip is rich text and is compared as its source, tags included.
    QTest::newRow("failListWidget")
        << "failListWidget"
        << "QListWidget"
        << "centralwidget"
        << ""
        << "<html><head/><body><p>Sendepuffer, doppelklicken um nochmal zu senden</p></body></html>"
        << "Sendepuffer, bei fehlender Internetverbindung - doppelklicken zum senden! ";
    QTest::newRow("StartNrlineEdit") << "StartNrlineEdit"
                                     << "QLineEdit"
                                     << "layoutWidget"
                                     << ""
                                     << ""
                                     << "Startnummer eingeben";
    QTest::newRow("UhrlistWidget") << "UhrlistWidget"
                                   << "QListWidget"
                                   << "layoutWidget"
                                   << ""
                                   << ""
                                   << "Zeitenliste Uhr, oberste Zeit wird gesendet";
    QTest::newRow("sendButton") << "sendButton"
                                << "QPushButton"
                                << "horizontalLayoutWidget_2"
                                << "senden"
                                << ""
                                << "Zeit und Startnummer an Veranstaltung senden";
    QTest::newRow("label") << "label"
                           << "QLabel"
                           << "horizontalLayoutWidget_2"
                           << "WP auswählen"
                           << ""
                           << "";
    QTest::newRow("WPcomboBox") << "WPcomboBox"
                                << "QComboBox"
                                << "horizontalLayoutWidget_2"
                                << ""
                                << ""
                                << "WP-Auswahl";
    QTest::newRow("label_2") << "label_2"
                             << "QLabel"
                             << "horizontalLayoutWidget_2"
                             << "Art der Zeit auswählen"
                             << ""
                             << "";
    // The two adjacent literals of the status tip join into one string, so the row still has six
    // values.
    QTest::newRow("ZeitartcomboBox") << "ZeitartcomboBox"
                                     << "QComboBox"
                                     << "horizontalLayoutWidget_2"
                                     << ""
                                     << "Art der zu sendenden Zeit"
                                     << "Zeitart Auswahl / START Rundkurs Lichtschrankenzeit / "
                                        "START A-B Zeit gerundet auf volle Minute (ab sek. 50) ";
    // A separator frame, recognised by its shape; see the derivation of `line` in widgets().
    QTest::newRow("line") << "line"
                          << "Line"
                          << "horizontalLayoutWidget_2"
                          << ""
                          << ""
                          << "";
    QTest::newRow("label_3") << "label_3"
                             << "QLabel"
                             << "horizontalLayoutWidget_2"
                             << "A-B Start - Frühstart "
                             << ""
                             << "";
    QTest::newRow("msg_checkBox")
        << "msg_checkBox"
        << "QCheckBox"
        << "horizontalLayoutWidget_2"
        << "Meldung senden"
        << "<html><head/><body><p>bei Frühstart automatische Meldung an das Onlinesystem, abrufbar "
           "unter Leitstelle-Meldungen</p></body></html>"
        << "Meldung bei Frühstart senden";
    QTest::newRow("line_2") << "line_2"
                            << "Line"
                            << "horizontalLayoutWidget_2"
                            << ""
                            << ""
                            << "";
    QTest::newRow("pushButton") << "pushButton"
                                << "QPushButton"
                                << "horizontalLayoutWidget_2"
                                << "Zeit eingeben"
                                << ""
                                << "";
    QTest::newRow("SendlistWidget") << "SendlistWidget"
                                    << "QListWidget"
                                    << "horizontalLayoutWidget_3"
                                    << ""
                                    << ""
                                    << "gesendete Zeiten";
    // Each list's caption above it.
    QTest::newRow("startNumberCaption") << "startNumberCaption"
                                        << "QLabel"
                                        << "layoutWidget"
                                        << "Startnummer"
                                        << ""
                                        << "";
    QTest::newRow("clockListCaption") << "clockListCaption"
                                      << "QLabel"
                                      << "layoutWidget"
                                      << "Zeiten der Uhr"
                                      << ""
                                      << "";
    QTest::newRow("sentListCaption") << "sentListCaption"
                                     << "QLabel"
                                     << "horizontalLayoutWidget_3"
                                     << "gesendete Zeiten"
                                     << ""
                                     << "";
    QTest::newRow("drivingTimesCaption") << "drivingTimesCaption"
                                         << "QLabel"
                                         << "centralwidget"
                                         << "Fahrzeiten"
                                         << ""
                                         << "";
    QTest::newRow("failListCaption") << "failListCaption"
                                     << "QLabel"
                                     << "centralwidget"
                                     << "Sendepuffer"
                                     << ""
                                     << "";
    QTest::newRow("answersCaption") << "answersCaption"
                                    << "QLabel"
                                    << "centralwidget"
                                    << "Antworten"
                                    << ""
                                    << "";
}

// Runs once per row of widgets_data with a fresh window, so no row sees what another left behind.
void TestMainWindow::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, container);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, statusTip);

    MainWindow window;
    QCOMPARE(window.objectName(), QString("MainWindow"));
    QCOMPARE(window.windowTitle(), QString("Zeitlotse "));
    // Read before any show(), so this is the size the window gives itself and not one a window
    // manager has assigned.
    QCOMPARE(window.size(), QSize(1200, 620));

    // The search covers the whole tree below the window. The check on the next line has to come
    // first, since everything after it dereferences the pointer.
    QWidget *widget = window.findChild<QWidget *>(name);
    QVERIFY(widget);
    // Designer's lines are plain frames drawn as a line.
    const auto *frame = qobject_cast<QFrame *>(widget);
    // The cast alone does not settle it: QLabel and QListWidget derive from QFrame as well. Only
    // the shape tells a line from them, and a widget that is no frame stops at the null pointer.
    const bool line =
        frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
    // For "line_2" the meta object's name is passed over and "Line" is compared; for "sendButton"
    // it is "QPushButton" from the meta object.
    QCOMPARE(line ? QString("Line") : QString(widget->metaObject()->className()), className);
    // A layout gives its widgets the parent it is installed on, even from nested layouts, so the
    // parent names the container and not the inner layout.
    QCOMPARE(widget->parentWidget()->objectName(), container);
    // Placed by a layout, never by pixels of its own.
    QVERIFY(inLayout(widget->parentWidget()->layout(), widget));
    // property() returns an invalid QVariant for a name the class does not have, and toString()
    // turns that into an empty string.
    QCOMPARE(widget->property("text").toString(), text);
    QCOMPARE(widget->toolTip(), toolTip);
    QCOMPARE(widget->statusTip(), statusTip);
}

// Compares both selectors item by item, so order counts as well as content.
void TestMainWindow::selectorItems()
{
    MainWindow window;
    auto *stages = window.findChild<QComboBox *>("WPcomboBox");
    auto *types = window.findChild<QComboBox *>("ZeitartcomboBox");
    // The blank entry comes first, which makes the index equal to the stage number: "WP 1" sits at
    // index 1 and "WP 20" at index 20, 21 items in all.
    QStringList expectedStages{""};
    for (int n = 1; n <= 20; ++n)
        expectedStages << QStringLiteral("WP %1").arg(n);
    QStringList actualStages;
    for (int i = 0; i < stages->count(); ++i)
        actualStages << stages->itemText(i);
    QCOMPARE(actualStages, expectedStages);
    QStringList actualTypes;
    for (int i = 0; i < types->count(); ++i)
        actualTypes << types->itemText(i);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(actualTypes, (QStringList{"", "START Rundkurs", "START A-B", "ZIEL", "FAHRZEIT"}));
    // Index 0 is the blank entry in both, so a new window starts with neither a stage nor a type
    // chosen.
    QCOMPARE(stages->currentIndex(), 0);
    QCOMPARE(types->currentIndex(), 0);
}

// Flattens the menus into strings and compares whole lists, which pins the order, texts, object
// names and shortcuts at once.
void TestMainWindow::menusAndShortcuts()
{
    MainWindow window;
    QMenuBar *bar = window.menuBar();
    QCOMPARE(bar->objectName(), QString("menubar"));
    QStringList menus;
    // Each entry reads "object name=title". The last menu has an empty title, hence
    // "menuzeiteingabe=" with nothing behind the sign.
    for (QAction *action : bar->actions())
        menus << action->menu()->objectName() + "=" + action->text();
    QCOMPARE(menus, (QStringList{"menuDatei=&Datei", "menuHilfe=&Hilfe", "menuzeiteingabe="}));

    // Gives one string per action: object name, text and shortcut joined by "=". An action without
    // a shortcut ends in "=", and a separator, with all three parts empty, comes out as "==".
    const auto entries = [&](const char *menu) {
        QStringList list;
        for (QAction *action : window.findChild<QMenu *>(menu)->actions())
            list << action->objectName() + "=" + action->text() + "=" +
                        action->shortcut().toString(QKeySequence::PortableText);
        return list;
    };
    // PortableText spells the keys the same on every platform and in every language, so "Alt+C"
    // and "F4" can stand here literally.
    QCOMPARE(entries("menuDatei"),
             (QStringList{
                 "actionCOMselect=&COM auswählen=Alt+C",
                 "actionVeranstaltung=&Veranstaltungsdaten=Alt+V",
                 "actionKonfiguration_laden=Konfiguration &laden=",
                 "actionKonfiguration_speichern=Konfiguration &speichern=", "==",
                 "actionUhr_verbinden=&Uhr verbinden=F4", "actionZeit_eingeben=&Zeit eingeben …=F2",
                 "actionLetzte_zurueckholen=Letzte gesendete Zeit zu&rückholen=F3",
                 "actionSendepuffer_senden=Sende&puffer senden=F5",
                 "actionZeilen_ohne_Zeit_entfernen=Zeilen &ohne Zeit entfernen=",
                 "actionZeiten_exportieren=Zeiten e&xportieren …=",
                 "actionWP_abschliessen=&WP abschließen …=F8", "==", "actionexit=&Beenden="}));
    QCOMPARE(entries("menuHilfe"),
             (QStringList{"actionUeber_Zeitlotse=Ü&ber Zeitlotse=", "actionHilfe=&Hilfe=F1"}));
    // Every Alt letter of a menu is its own.
    for (const char *menu : {"menuDatei", "menuHilfe"}) {
        // mnemonic() turns the letter after "&" into a key sequence: "Konfiguration &laden" gives
        // "Alt+L". A text without "&" gives an empty one.
        QStringList letters;
        for (QAction *action : window.findChild<QMenu *>(menu)->actions())
            if (!action->isSeparator())
                letters << QKeySequence::mnemonic(action->text()).toString();
        // The set drops repeats, so its size falls below the list's as soon as two entries share a
        // letter.
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
        // Needed besides the size comparison: a single entry without a letter adds one empty
        // string, which is unique and would pass above.
        QVERIFY(!letters.contains(QString()));
    }
    QVERIFY(entries("menuzeiteingabe").isEmpty());
}

void TestMainWindow::startState()
{
    // The window is never shown here, so isVisible() would be false for every widget. isHidden()
    // still tells a child that was hidden on purpose from one that merely waits for its window.
    MainWindow window;
    auto *connect = window.findChild<QPushButton *>("connectButton");
    auto *watch = window.findChild<QPushButton *>("WPStateButton");
    // Both buttons are toggles, and they have to start released: timerRules relies on that when it
    // sets the stage watch to off.
    QVERIFY(connect->isCheckable() && !connect->isChecked());
    QVERIFY(watch->isCheckable() && !watch->isChecked());
    QVERIFY(!window.findChild<QCheckBox *>("msg_checkBox")->isChecked());
    QVERIFY(window.findChild<QListWidget *>("UhrlistWidget")->tabKeyNavigation());
    QCOMPARE(window.findChild<QListWidget *>("returnListWidget")->itemAlignment(), Qt::AlignLeft);
    QVERIFY(window.findChild<QLabel *>("Comlabel")->font().bold());
    QVERIFY(window.findChild<QLabel *>("portallabel")->font().bold());
    // Without a notice, its area takes no room.
    QVERIFY(window.findChild<QFrame *>("noticeFrame")->isHidden());
    QVERIFY(window.findChild<NoticeBoard *>()->current().isEmpty());
    for (const char *list : {"UhrlistWidget", "SendlistWidget", "statuslistWidget",
                             "returnListWidget", "failListWidget"})
        QCOMPARE(window.findChild<QListWidget *>(list)->count(), 0);
    // Layouts are QObjects with names of their own, so findChild reaches them like widgets.
    auto *left = window.findChild<QLayout *>("verticalLayout");
    QCOMPARE(left->spacing(), 4);
    QCOMPARE(left->contentsMargins(), QMargins());
}

// Pins names, argument types and order of the private slots. The names matter at run time: those
// starting with "on_" are connected by name, and timerRules invokes loadSettings through its
// string.
void TestMainWindow::slotsInDeclaredOrder()
{
    const QStringList expected{"on_connectButton_clicked()",
                               "openSerialPort()",
                               "closeSerialPort()",
                               "readData()",
                               "on_actionUeber_Zeitlotse_triggered()",
                               "on_actionCOMselect_triggered()",
                               "on_actionexit_triggered()",
                               "on_sendButton_clicked()",
                               "on_actionVeranstaltung_triggered()",
                               "on_StartNrlineEdit_returnPressed()",
                               "loadSettings(QString)",
                               "on_UhrlistWidget_itemDoubleClicked(QListWidgetItem*)",
                               "on_SendlistWidget_itemDoubleClicked(QListWidgetItem*)",
                               "on_actionKonfiguration_laden_triggered()",
                               "on_actionKonfiguration_speichern_triggered()",
                               "on_actionHilfe_triggered()",
                               "on_pushButton_clicked()",
                               "on_failListWidget_itemDoubleClicked(QListWidgetItem*)",
                               "on_WPStateButton_toggled(bool)",
                               "on_actionSendepuffer_senden_triggered()",
                               "on_actionZeiten_exportieren_triggered()",
                               "on_actionZeilen_ohne_Zeit_entfernen_triggered()",
                               "on_actionWP_abschliessen_triggered()"};
    // The static meta object is enough, so no window is built. Starting at methodOffset() leaves
    // out what the base classes declare.
    const QMetaObject &meta = MainWindow::staticMetaObject;
    QStringList declared;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        // Signals and slots with other access are passed over. Signatures come normalised, so a
        // parameter taken as a const reference to QString would read "QString" here.
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private)
            declared << QString::fromLatin1(method.methodSignature());
    }
    QCOMPARE(declared, expected);
    // A slot added to the window has to be entered in the list and in this count.
    QCOMPARE(declared.size(), 23);
}

// Qt connects "on_<object>_<signal>" slots while the window sets itself up and only prints a
// warning when the object or its signal is not found. Such a slot would stay silent for good, so
// the warning is turned into a failure.
void TestMainWindow::everyNamedSlotFindsItsSignal()
{
    capturedWarnings.clear();
    // Installed just before the window is built, since the warnings come from its constructor.
    qInstallMessageHandler(captureWarnings);
    {
        MainWindow window;
    }
    // Taken down before the checks: a failing QVERIFY2 returns from the function at once and would
    // otherwise leave the capturing handler in place for the tests that follow.
    qInstallMessageHandler(nullptr);
    for (const QString &warning : qAsConst(capturedWarnings))
        QVERIFY2(!warning.contains("connectSlotsByName"), qPrintable(warning));
}

// The arrangement operators know at every size: the clock times left, the sent times in the
// middle, driving times over the send buffer on the right, the notice and the answers below the
// left columns; the lists take what the window gains.
void TestMainWindow::widgetsKeepTheirArrangementWhenResized()
{
    MainWindow window;
    // The notice area shows, with its text and its button laid out.
    window.findChild<NoticeBoard *>()->alert("Startnummer 7 nicht gespeichert: Meldung");
    // The window has to be on screen before anything is measured, as the layouts settle their
    // geometry only then.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.findChild<QFrame *>("noticeFrame")->isVisible());
    // Maps a widget into window coordinates. The widgets sit in different containers, so their own
    // geometry() values could not be compared with each other.
    const auto rect = [&](const char *name) {
        QWidget *widget = window.findChild<QWidget *>(name);
        return QRect(widget->mapTo(&window, QPoint()), widget->size());
    };
    // The size each list had at the previous, smaller window size. It is empty on the first pass,
    // which therefore only records.
    QMap<QString, QSize> smaller;
    // The sizes must stay in ascending order, because each pass demands that the lists have grown
    // since the one before.
    for (const QSize size : {window.minimumSize(), QSize(1200, 620), QSize(1600, 900)}) {
        window.resize(size);
        // The window system may apply a resize later, so the test waits for it instead of reading
        // the size straight away.
        QVERIFY(waitUntil([&] { return window.size() == size; }));
        // The inner layout can lag behind the window's new size. Only when the central widget ends
        // above the status bar do the rectangles below belong to this pass.
        QVERIFY(waitUntil([&] {
            return window.centralWidget()->geometry().bottom() <
                   window.statusBar()->geometry().top();
        }));
        const QRect clock = rect("UhrlistWidget"), sent = rect("SendlistWidget"),
                    controls = rect("horizontalLayoutWidget_2"), driving = rect("returnListWidget"),
                    buffer = rect("failListWidget"), notice = rect("noticeFrame"),
                    answers = rect("statuslistWidget"), number = rect("StartNrlineEdit");
        const QString at = QStringLiteral("at %1x%2").arg(size.width()).arg(size.height());
        // QRect::right() and bottom() name the last pixel inside: a widget at 0 with a width of
        // 100 ends at 99. "Less than" thus allows neighbours to touch, at 100, but not to overlap.
        QVERIFY2(number.bottom() < clock.top(), qPrintable(at));
        QVERIFY2(clock.right() < controls.left() && controls.right() < sent.left(), qPrintable(at));
        // Besides lying right of the sent times, the two right-hand lists have to share their left
        // edge.
        QVERIFY2(sent.right() < driving.left() && driving.left() == buffer.left(), qPrintable(at));
        QVERIFY2(driving.bottom() < buffer.top(), qPrintable(at));
        QVERIFY2(clock.bottom() < notice.top() && notice.bottom() < answers.top(), qPrintable(at));
        QVERIFY2(answers.right() < driving.left(), qPrintable(at));
        // The send buffer is the lowest widget of the right column, so a column too tall for the
        // window would show here first. Its rectangle is mapped back into the central widget's
        // coordinates for the test.
        QVERIFY2(window.centralWidget()->rect().contains(QRect(
                     window.centralWidget()->mapFrom(&window, buffer.topLeft()), buffer.size())),
                 qPrintable(at));
        // Each list grows with the window.
        for (const char *list : {"UhrlistWidget", "SendlistWidget", "returnListWidget",
                                 "failListWidget", "statuslistWidget"}) {
            const QSize now = rect(list).size();
            // Both width and height must increase; a list that grows in one direction only fails,
            // and the message names the list and the window size.
            if (smaller.contains(list))
                QVERIFY2(now.width() > smaller[list].width() &&
                             now.height() > smaller[list].height(),
                         qPrintable(QString(list) + " " + at));
            smaller[list] = now;
        }
    }
}

// Two notices stand: the newest shows with the count of the others, and Esc in the start number
// field takes the newest, leaving the one before.
void TestMainWindow::severalNoticesStand()
{
    MainWindow window;
    window.show();
    // isVisible() is true only inside a shown window, so the visibility checks below depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *board = window.findChild<NoticeBoard *>();
    auto *text = window.findChild<QLabel *>("noticeLabel");
    auto *count = window.findChild<QLabel *>("noticeCountLabel");
    QVERIFY(board && text && count);
    // The two notices carry different causes, and the checks below expect both to remain standing.
    board->alert("Uhr-Nr. 25 nicht empfangen", {NoticeCause::RunningNumbers, 25});
    board->alert("Startnummer 7 nicht gespeichert: Meldung", {NoticeCause::Time, 3});
    QCOMPARE(text->text(), QString("Startnummer 7 nicht gespeichert: Meldung"));
    QVERIFY(count->isVisible());
    // Counts the notices behind the one shown: two stand, so it reads "+1".
    QCOMPARE(count->text(), QString("+1 weitere"));
    auto *field = window.findChild<QLineEdit *>("StartNrlineEdit");
    field->setFocus();
    // The key goes to the input field and not to the notice, which proves that Esc works from
    // where the operator types.
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(text->text(), QString("Uhr-Nr. 25 nicht empfangen"));
    // One notice is left with nothing behind it, so the count disappears while the frame stays.
    QVERIFY(!count->isVisible());
    QVERIFY(window.findChild<QFrame *>("noticeFrame")->isVisible());
}

void TestMainWindow::iconFromFileOrBuiltIn_data()
{
    // Decides whether the test puts a picture into the directory "test" next to the working
    // directory.
    QTest::addColumn<bool>("fileBesideWorkingDirectory");
    QTest::newRow("file present: the file") << true;
    QTest::newRow("file missing: the drawing built in") << false;
}

void TestMainWindow::iconFromFileOrBuiltIn()
{
    QFETCH(bool, fileBesideWorkingDirectory);
    ScratchDirectory dir;
    // Two sibling directories: the window runs in "run", and the picture, if any, lies at
    // "../test/Zeitlotse.png" as seen from there.
    QDir(dir.path()).mkpath("test");
    QDir(dir.path()).mkpath("run");
    if (fileBesideWorkingDirectory) {
        // One plain colour at one size, which makes the picture easy to tell from the built-in
        // drawings.
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir.path() + "/test/Zeitlotse.png"));
    }
    // The working directory belongs to the whole process and has to be in place before the window
    // is built, since the icon file is sought relative to it.
    QDir::setCurrent(dir.path() + "/run");
    MainWindow window;
    // Set once the window's first frame is shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keeps the event loop running until the icon arrives; a plain check could come too early.
    QTRY_VERIFY(!window.windowIcon().isNull());
    const QIcon icon = window.windowIcon();
    if (fileBesideWorkingDirectory) {
        // Exactly one size shows that the file alone makes up the icon, with none of the built-in
        // sizes mixed in.
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
        QCOMPARE(icon.pixmap(32).toImage().pixelColor(16, 16), QColor(Qt::red));
        return;
    }
    // Every size is the committed drawing itself, read from the program's resources.
    const QList<int> sizes{16, 22, 24, 32, 48, 64, 128, 256};
    // The number is compared first; the loop then shows that each listed size is there with its
    // own drawing.
    QCOMPARE(icon.availableSizes().size(), sizes.size());
    for (const int size : sizes) {
        // ICON_DIR is a string literal defined at build time and joins with the file name. The
        // drawing is read from disk, apart from the icon under test.
        const QImage drawn(QStringLiteral(ICON_DIR "/zeitlotse-%1.png").arg(size));
        // A file that cannot be read gives a null image of size 0 x 0, so it is reported here and
        // not as a difference in pixels.
        QCOMPARE(drawn.size(), QSize(size, size));
        // Compared as the screen holds them: premultiplied.
        QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void TestMainWindow::timerRules_data()
{
    // What the portal answers to the address check; 0: no event address is set.
    QTest::addColumn<int>("checkStatus");
    // Tells whether the address check repeats on later ticks. The rows expect 200 and 503 to keep
    // it going and 403 and 404 to end it.
    QTest::addColumn<bool>("checksGoOn");
    // The stage watch is a second, independent user of the tick: it has to poll even where the
    // address was refused or never set.
    QTest::addColumn<bool>("stageWatch");
    QTest::newRow("no event") << 0 << false << false;
    QTest::newRow("address passes") << 200 << true << false;
    QTest::newRow("address unreachable: checks go on") << 503 << true << false;
    QTest::newRow("address refused: checks stop") << 403 << false << false;
    QTest::newRow("stage watch only") << 0 << false << true;
    QTest::newRow("address passes and stage watch") << 200 << true << true;
    QTest::newRow("address refused and stage watch") << 404 << false << true;
}

// Loads an event address if the row has one, sets the stage watch, then counts what arrives at the
// server over a known number of ticks.
void TestMainWindow::timerRules()
{
    QFETCH(int, checkStatus);
    QFETCH(bool, checksGoOn);
    QFETCH(bool, stageWatch);

    ScratchDirectory dir;
    TestServer server;
    QVERIFY(server.start());
    // The status is captured by value, so the responder does not depend on the lifetime of a local
    // variable. Only the address check gets the row's status.
    server.setResponder([checkStatus](const RecordedRequest &request) {
        if (request.path == "/ev/api.php")
            return ScriptedAnswer::reply(checkStatus);
        return ScriptedAnswer::reply(200); // the access check passes, the poll brings nothing
    });
    MainWindow window;
    // A check or poll skips a tick while the last one is unanswered: the tick stays well above
    // their round trip under the sanitizers on a loaded machine, so that every tick has its own.
    Timings timings = quickTimings();
    timings.tickMs = 300;
    // Set before the settings are loaded, so the shortened times already hold when the checks
    // begin.
    window.setTimings(timings);
    window.setTimingServiceBase(server.baseUrl());
    auto *label = window.findChild<QLabel *>("portallabel");
    const QString address = server.baseUrl() + "/ev/api.php";
    if (checkStatus != 0) {
        // loadSettings is private, so it is called by name through the meta object, with the
        // argument type spelled as in its signature. Portal "<base>/" and directory "ev" make up
        // the address "<base>/ev/api.php" expected below.
        QVERIFY(QMetaObject::invokeMethod(
            &window, "loadSettings",
            Q_ARG(QString, konfFile(dir.path(), server.baseUrl() + "/", "ev"))));
        // Both requests have to be in before the counting starts, or they would be taken for
        // requests of a tick.
        QVERIFY(server.waitForRequests(2)); // the address check and the access check of loading
        // The first verdict is in: green, or red with the reason in the tooltip.
        QVERIFY(waitUntil([&] { return !label->styleSheet().isEmpty(); }));
        // Any status but 200 has to colour the label red. With 503 the tool tip also has to
        // contain "Portal meldet Fehler 503"; with 200 no such text may appear.
        QCOMPARE(label->styleSheet().contains("red"), checkStatus != 200);
        QCOMPARE(label->toolTip().contains(QString("Portal meldet Fehler %1").arg(checkStatus)),
                 checkStatus != 200);
        QCOMPARE(label->text(), address);
    }
    // The button starts released, so passing false changes nothing and emits no toggled signal.
    window.findChild<QPushButton *>("WPStateButton")->setChecked(stageWatch);

    // Forgets the requests of loading; from here on only the ticks count.
    server.requests.clear();
    // 3 * 300 + 100 = 1000 ms. If the first tick falls within the first 100 ms, a fourth still
    // fits in; otherwise there are three. That is why the checks below accept 3 or 4.
    QTest::qWait(3 * timings.tickMs + timings.tickMs / 3);
    QStringList paths;
    for (const RecordedRequest &request : qAsConst(server.requests))
        paths << request.path;
    const int checks = paths.count("/ev/api.php");
    const int polls = paths.count("/api/state");
    // Any request to a third path would make the sum fall short of the total.
    QCOMPARE(checks + polls, paths.size());
    if (checksGoOn)
        QVERIFY2(checks >= 3 && checks <= 4, qPrintable(paths.join(' ')));
    else
        QCOMPARE(checks, 0);
    if (stageWatch)
        QVERIFY2(polls >= 3 && polls <= 4, qPrintable(paths.join(' ')));
    else
        QCOMPARE(polls, 0);
    // With both running, the first request recorded after the clearing must be the address check.
    if (checksGoOn && stageWatch)
        QCOMPARE(paths.first(), QByteArray("/ev/api.php")); // the check goes first in a tick
    // Whatever the checks say, the label keeps showing the event address.
    QCOMPARE(label->text(), checkStatus != 0 ? address : QString("Veranstaltungsdaten auswählen"));
}

void TestMainWindow::beendenClosesTheWindow()
{
    MainWindow window;
    window.show();
    // Shown first on purpose: a window that was never shown is invisible anyway, and the last
    // check would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // trigger() sends the same signal as a click on the menu entry, so the connection by name is
    // tested along with the closing.
    window.findChild<QAction *>("actionexit")->trigger();
    QVERIFY(!window.isVisible());
}

// Supplies main() with the application object that widgets need. The .moc include below it is
// required because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
