/*
 * Checks the help and about dialogs from the outside: size, title and text, the ways of closing
 * them, and how the main window's menus open them. Widgets and actions are looked up by object
 * name, so renaming one in a form breaks the lookups here even though everything still compiles.
 * The form tests read dialogs that are built but not shown, while the link test needs one on the
 * screen and the closing test runs each in its own event loop. The last test ties the help text to
 * the shortcuts set in the main window, so the two have to change together.
 */
#include "app/addresses.h"
#include "modaldialogs.h"
#include "testwindow.h"
#include "ui/helpdialog.h"
#include "ui/mainwindow.h"
#include "ui/ueberdialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

// Stands in for the browser: QDesktopServices hands it the address instead of starting a program.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Looked up at run time by the name given to setUrlHandler(), so it has to stay an invokable
    // slot that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the test of
// the same name, which then runs once for each row.
class TestHelpDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpDialogForm();
    void guideInTheWindowsProgramFolder_data();
    void guideInTheWindowsProgramFolder();
    void aboutDialogForm();
    void buttonsAndEscapeClose_data();
    void buttonsAndEscapeClose();
    void aboutLinkOpensTheBrowser();
    void menuEntriesOpenFreshDialogs();
    void helpNamesEveryKeyOfTheMenus();
};

void TestHelpDialogs::helpDialogForm()
{
    HelpDialog dialog;
    QCOMPARE(dialog.objectName(), QString("HelpDialog"));
    QCOMPARE(dialog.size(), QSize(717, 460));
    QCOMPARE(dialog.windowTitle(), QString("Hilfe"));
    auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");
    // The text over the buttons, both laid out to the dialog's width.
    QVERIFY(dialog.layout());
    // indexOf() gives -1 for a widget that is not directly in this layout, so the numbers check
    // membership as well as order.
    QCOMPARE(dialog.layout()->indexOf(browser), 0);
    QCOMPARE(dialog.layout()->indexOf(dialog.findChild<QDialogButtonBox *>("buttonBox")), 1);

    const QStringList paragraphs = browser->toPlainText().split('\n');
    // The last line names the guide where the Debian package installs it
    // (packaging/packaging.cmake).
    const QStringList expected{
        "Datei - COM auswählen",
        "COM Schnittstelle auswählen an der die Uhr angesteckt ist, Uhr vor Start des Programms "
        "anstecken und einschalten.",
        "Datei - Veranstaltungsdaten",
        "Beispiel: " + Addresses::exampleEventAddress,
        "Server auswählen - " + Addresses::portalTwSportsoft,
        "Veranstaltungsname - " + Addresses::exampleEventDirectory,
        "API-key - wird vom Veranstalter / Auswerter im onlinesystem festgelegt ",
        "Datei - Konfiguration laden",
        "Der Veranstalter kann fertige Konfigurationsdateien zur Verfügung stellen die alle "
        "Einstellungen schon beinhalten.",
        "Datei - Konfiguration speichern",
        " Einstellungen als Konfigurationsdatei speichern",
        "Tasten",
        "Enter - Startnummer und oberste Zeit senden (0 und Enter: oberste Zeit löschen)",
        "Esc - Hinweis quittieren",
        "F1 - Hilfe",
        "F2 - Zeit eingeben",
        "F3 - letzte gesendete Zeit zurückholen",
        "F4 - Uhr verbinden",
        "F5 - Sendepuffer senden",
        "F8 - WP abschließen",
        "Alt+C - COM auswählen, Alt+V - Veranstaltungsdaten",
        "Alt+D - Menü Datei, Alt+H - Menü Hilfe",
        "weitere Infos auf " + Addresses::makerSiteName,
        "Anleitung für die Zeitnahme: /usr/share/doc/zeitlotse/anleitung.html"};
    // Compares number, order and spacing of the paragraphs, including the blank at the start or
    // end of some lines.
    QCOMPARE(paragraphs, expected);
    // The example address splits into the portal and the event's directory.
    QCOMPARE(Addresses::exampleEventAddress,
             Addresses::portalTwSportsoft + Addresses::exampleEventDirectory + "/");
    // The plain text carries neither link targets nor fonts, so both are looked for in the HTML.
    QVERIFY(browser->toHtml().contains(Addresses::makerSoftwarePage));
    QVERIFY(browser->toHtml().contains("Segoe UI"));
}

// The Windows program names the guide in its own folder, where the zip and the installer put it;
// the test under Wine reads it from the dialog there.
void TestHelpDialogs::guideInTheWindowsProgramFolder_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("guide");
    // As QCoreApplication::applicationDirPath() gives it: forward slashes, no slash at the end.
    QTest::newRow("installed") << "C:/Program Files/Zeitlotse"
                               << "C:\\Program Files\\Zeitlotse\\anleitung.html";
    QTest::newRow("zip unpacked") << "D:/Zeitnahme/zeitlotse-1.0"
                                  << "D:\\Zeitnahme\\zeitlotse-1.0\\anleitung.html";
}

void TestHelpDialogs::guideInTheWindowsProgramFolder()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, guide);
    // The folder comes in as an argument, so no installed program is needed: C:/Program
    // Files/Zeitlotse gets backslashes for its two slashes, and a third one joins the file name.
    QCOMPARE(windowsGuidePath(programFolder), guide);
}

void TestHelpDialogs::aboutDialogForm()
{
    ueberDialog dialog;
    QCOMPARE(dialog.objectName(), QString("ueberDialog"));
    QCOMPARE(dialog.size(), QSize(400, 300));
    QCOMPARE(dialog.windowTitle(), QString("Über Zeitlotse"));
    auto *label = dialog.findChild<QLabel *>("label");
    QCOMPARE(label->text(), QString("Zeitlotse"));
    QCOMPARE(label->font().pointSize(), 12);
    QVERIFY(label->font().bold());
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");
    // The name over the text over the buttons.
    QVERIFY(dialog.layout());
    QCOMPARE(dialog.layout()->indexOf(label), 0);
    QCOMPARE(dialog.layout()->indexOf(browser), 1);
    // Makes the text browser pass a clicked link to QDesktopServices, which
    // aboutLinkOpensTheBrowser() relies on.
    QVERIFY(browser->openExternalLinks());
    // The parentheses around the list are needed: braces do not stop the preprocessor from
    // splitting macro arguments at the commas.
    QCOMPARE(
        browser->toPlainText().split('\n'),
        (QStringList{"Schnittstelle zwischen Tag Heuer Chronoprinter und den onlineservices von "
                     "DMSB, ADAC und TW-Sportsoft.",
                     "Version " PROJECT_VERSION_TEXT, "", "mehr unter: " + Addresses::makerSite}));
    // Blocks count from 0, so 1 is the version line.
    QTextCursor cursor(browser->document()->findBlockByNumber(1));
    // The alignment can carry vertical flags too; the mask leaves only the horizontal part to
    // compare.
    QCOMPARE(cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void TestHelpDialogs::buttonsAndEscapeClose_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close button") << "close";
}

void TestHelpDialogs::buttonsAndEscapeClose()
{
    QFETCH(QString, how);
    for (int which = 0; which < 2; ++which) {
        // The casts give both branches one type, since pointers to two sibling classes have no
        // common type of their own.
        QScopedPointer<QDialog> dialog(which ? static_cast<QDialog *>(new ueberDialog)
                                             : static_cast<QDialog *>(new HelpDialog));
        // Queued before exec(), which blocks: the timer fires inside the dialog's own event loop.
        // The references stay valid because exec() returns before this round's variables go.
        QTimer::singleShot(0, dialog.data(), [&] {
            auto *box = dialog->findChild<QDialogButtonBox *>("buttonBox");
            if (how == "ok")
                box->button(QDialogButtonBox::Ok)->click();
            else if (how == "cancel")
                box->button(QDialogButtonBox::Cancel)->click();
            else if (how == "escape")
                QTest::keyClick(dialog.data(), Qt::Key_Escape);
            else
                dialog->close();
        });
        // Returns only once the dialog has closed; its result is not compared, so OK and Cancel
        // count alike.
        dialog->exec();
        QVERIFY(!dialog->isVisible());
    }
}

void TestHelpDialogs::aboutLinkOpensTheBrowser()
{
    LinkCatcher catcher;
    // Applies to the whole process and to https addresses only, so the link has to use that scheme
    // to arrive here.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    ueberDialog dialog;
    dialog.show();
    auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");
    // The click below needs a window that is laid out and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Click on the link text of the last paragraph.
    QTextCursor cursor(browser->document()->findBlockByNumber(3));
    // Block 3 ends with the link, so three characters back from its end lies inside the link text
    // and not on its edge.
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 3);
    const QPoint point = browser->cursorRect(cursor).center();
    // cursorRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the browser widget.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    // Taken back before the comparison, because a failing QCOMPARE leaves the function at once and
    // the catcher is a local object.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(Addresses::makerSite)});
}

void TestHelpDialogs::menuEntriesOpenFreshDialogs()
{
    ScratchDirectory dir; // the window's journal is its own
    MainWindow window;
    ModalDialogs dialogs;
    for (int i = 0; i < 2; ++i) {
        dialogs.then([](QWidget *modal) {
            auto *browser = modal->findChild<QTextBrowser *>("textBrowser");
            QCOMPARE(browser->verticalScrollBar()->value(), 0);
            // Leaves the first dialog scrolled to its end; if the window kept and reused it, the
            // second round would not find the position at 0.
            browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
            static_cast<QDialog *>(modal)->reject();
        });
        window.findChild<QAction *>("actionHilfe")->trigger();
    }
    window.findChild<QAction *>("actionUeber_Zeitlotse")->trigger();
    QCOMPARE(dialogs.seen.size(), 3);
    QCOMPARE(dialogs.seen[0].className, QString("HelpDialog"));
    QCOMPARE(dialogs.seen[1].className, QString("HelpDialog"));
    QCOMPARE(dialogs.seen[2].className, QString("ueberDialog"));
    QCOMPARE(dialogs.seen[0].title, QString("Hilfe"));
    QCOMPARE(dialogs.seen[2].title, QString("Über Zeitlotse"));
}

// A key given to a menu entry is one the help lists with that entry's name.
void TestHelpDialogs::helpNamesEveryKeyOfTheMenus()
{
    ScratchDirectory dir;
    MainWindow window;
    HelpDialog help;
    const QString text = help.findChild<QTextBrowser *>("textBrowser")->toPlainText();
    int keys = 0;
    for (const char *menu : {"menuDatei", "menuHilfe"}) {
        for (QAction *action : window.findChild<QMenu *>(menu)->actions()) {
            // Skips entries without a key, separators among them.
            if (action->shortcut().isEmpty())
                continue;
            const QString key = action->shortcut().toString(QKeySequence::NativeText);
            // The entry's name without its Alt letter and its dots.
            const QString name =
                action->text().remove('&').remove(QString::fromUtf8(" …")).toLower();
            // The separator belongs to the search, so that F1 cannot match a line for F10.
            const QString line = key + " - ";
            const int at = text.indexOf(line);
            QVERIFY2(at >= 0, qPrintable(key));
            // Looks from the key to the end of its line, ignoring case: an entry "&Hilfe" with F1
            // becomes "hilfe" and is found in "f1 - hilfe".
            QVERIFY2(text.mid(at, text.indexOf('\n', at) - at).toLower().contains(name),
                     qPrintable(key + " " + name));
            ++keys;
        }
    }
    // Without the count the test would also pass if the loops met no shortcut at all; a key added
    // to or removed from these menus changes it.
    QCOMPARE(keys, 8);
}

// The widgets need the QApplication this creates. The moc output is included after it because the
// Q_OBJECT classes are defined in this source and not in a header.
QTEST_MAIN(TestHelpDialogs)
#include "tst_helpdialogs.moc"
