// The end-of-stage account in the real window: opened from the menu and from the question at
// quitting, beside a window that goes on taking times; a skipped running number told at once;
// the printout read back from its PDF.
#include "dispatch/timeledger.h"
#include "eventwindow.h"
#include "journal/journalfiles.h"
#include "journal/stageaccount.h"
#include "ui/accountprint.h"
#include "ui/accountwindow.h"
#include "ui/printerdialog.h"
#include "virtualserialline.h"

#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

namespace {

// numbered(16, 1) gives "AN  700   16 M4 10:00:01.10000": the number is padded with blanks to four
// places, the second with a zero to two. `second` must stay within 0 to 59 to make a real time.
QString numbered(int number, int second)
{
    return QStringLiteral("AN  700 %1 M4 10:00:%2.10000")
        .arg(number, 4)
        .arg(second, 2, 10, QLatin1Char('0'));
}

// The text of a PDF file, as a reader copies it out.
QString pdfText(const QString &path)
{
    QProcess reader;
    // The final "-" sends the text to standard output. A missing tool or a failed run comes back
    // as text too, so the caller's search fails and can print the reason.
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + reader.errorString();
    // Lines run together where the page wraps them, one blank between words; ligatures ("ﬀ")
    // as their letters.
    return QString::fromUtf8(reader.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

} // namespace

class TestAccountWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void skippedNumberToldAtOnce();
    void accountBesideTheWindow();
    void offeredAtQuitting();
    void printedAndSaved_data();
    void printedAndSaved();
    void clockGoesOnWhileThePrinterIsChosen();
    void withoutAPrinterThePdfIsOffered();
    void printerChoice_data();
    void printerChoice();
    void savedSheetIsThePresent_data();
    void savedSheetIsThePresent();
};

void TestAccountWindow::skippedNumberToldAtOnce()
{
    EventWindow ew;
    QVERIFY(ew.setEvent());
    ew.select(3, QStringLiteral("ZIEL"));
    ew.addClockLine(numbered(16, 1));
    // Half a start number is typed before the gap shows, to prove that the notice does not disturb
    // the entry.
    QTest::keyClicks(ew.startNumber, QStringLiteral("2"));
    ew.addClockLine(numbered(18, 3));
    // Compared without waiting: the notice must be there when addClockLine() returns.
    QCOMPARE(ew.currentNotice(),
             QString::fromUtf8("Uhr-Nr. 17 nicht empfangen — vom Streifen eingeben"));
    QCOMPARE(ew.statusList->item(0)->text(), ew.currentNotice());
    // The operator's digits stay, and both times go as the clock took them.
    QCOMPARE(ew.startNumber->text(), QStringLiteral("2"));
    // Completes "2" to "21" for the first time; the second is then confirmed as 22.
    QTest::keyClicks(ew.startNumber, QStringLiteral("1"));
    QTest::keyClick(ew.startNumber, Qt::Key_Return);
    ew.confirm(QStringLiteral("22"));
    QVERIFY(waitUntil([&] { return ew.timeRecords().size() == 2; }));
    // Keyed by start number, so the check does not depend on the order in which the two requests
    // arrived.
    QMap<QString, QString> timeOf; // start number -> time value
    for (const RecordedRequest &request : ew.timeRecords())
        timeOf.insert(EventWindow::item(request, QStringLiteral("STARTNUMMER")),
                      EventWindow::item(request, QStringLiteral("ZEIT")));
    // Seconds since midnight: 10:00:01.1 is 10 × 3600 + 1.1 = 36001.1.
    QCOMPARE(timeOf.value(QStringLiteral("21")), QStringLiteral("36001.1"));
    QCOMPARE(timeOf.value(QStringLiteral("22")), QStringLiteral("36003.1"));
    // 19 follows 18 without a gap, so the number of notices must not grow.
    const int told = ew.notices.size();
    ew.addClockLine(numbered(19, 4));
    QCOMPARE(ew.notices.size(), told);
}

void TestAccountWindow::accountBesideTheWindow()
{
    EventWindow ew;
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    QVERIFY(ew.sendTime(3, QStringLiteral("ZIEL"), numbered(16, 1), QStringLiteral("21")));
    ew.addClockLine(numbered(18, 3));

    QApplication::setActiveWindow(&ew.window);
    QVERIFY(QTest::qWaitForWindowActive(&ew.window));
    ew.window.findChild<QAction *>(QStringLiteral("actionWP_abschliessen"))->trigger();
    auto *account = ew.window.findChild<AccountWindow *>();
    QVERIFY(account);
    QVERIFY(account->isVisible());
    QVERIFY(!account->isModal());
    // It opens beside the window, and the keyboard stays in the start number field: the next
    // car's number typed at once goes there, not into the account's day.
    const QRect field(ew.startNumber->mapToGlobal(QPoint()), ew.startNumber->size());
    QVERIFY2(!account->frameGeometry().intersects(field),
             qPrintable(QStringLiteral("account %1,%2 %3x%4, field %5,%6 %7x%8")
                            .arg(account->frameGeometry().x())
                            .arg(account->frameGeometry().y())
                            .arg(account->frameGeometry().width())
                            .arg(account->frameGeometry().height())
                            .arg(field.x())
                            .arg(field.y())
                            .arg(field.width())
                            .arg(field.height())));
    QTest::qWait(50);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ew.startNumber));
    const QDate shownDay = account->findChild<QDateEdit *>(QStringLiteral("accountDay"))->date();
    QTest::keyClicks(QApplication::focusWidget(), "41");
    QCOMPARE(ew.startNumber->text(), QStringLiteral("41"));
    QCOMPARE(account->findChild<QDateEdit *>(QStringLiteral("accountDay"))->date(), shownDay);
    ew.startNumber->clear();
    auto *summary = account->findChild<QLabel *>(QStringLiteral("summaryLabel"));
    QCOMPARE(summary->text(), QStringLiteral("2 Zeiten von der Uhr: 1 gespeichert, 1 offen"));
    QVERIFY(summary->styleSheet().contains(QStringLiteral("#b00000")));
    // What the window shows is what the journals say.
    QStringList problems;
    const StageAccount read = buildStageAccount(readJournalFiles(ew.dir.path(), &problems),
                                                QDate::currentDate(), QStringLiteral("3"));
    QCOMPARE(account->account().summary(), read.summary());
    QCOMPARE(account->account().warnings, read.warnings);
    QVERIFY(read.warnings.contains(
        QString::fromUtf8("Uhr-Nr. 17 nicht empfangen — vom Streifen eingeben")));
    auto *table = account->findChild<QTableWidget *>(QStringLiteral("accountTable"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("21"));

    // The main window goes on: the open time is sent, and read again the account is settled.
    ew.confirm(QStringLiteral("22"));
    QVERIFY(waitUntil([&] { return ew.clockList->count() == 0; }));
    account->findChild<QPushButton *>(QStringLiteral("rereadButton"))->click();
    QCOMPARE(summary->text(), QStringLiteral("2 Zeiten von der Uhr: 2 gespeichert"));
    QVERIFY(!summary->styleSheet().contains(QStringLiteral("#b00000")));

    // Closed, the keyboard is the start number field's again.
    account->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QVERIFY(waitUntil([&] { return ew.startNumber->hasFocus(); }));
}

void TestAccountWindow::offeredAtQuitting()
{
    EventWindow ew;
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    // One unconfirmed time is enough to make the window ask before it closes.
    ew.addClockLine(numbered(16, 1));
    // Prepared before close(), which does not return until the question has been answered. The
    // button is found by its label, so a changed label leaves the box unanswered here.
    ew.dialogs.then([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QString::fromUtf8("WP abschließen …"))
                button->click();
    });
    // QWidget::close() returns false when the window refuses: choosing the account calls off the
    // quitting.
    QVERIFY(!ew.window.close());
    QVERIFY(ew.window.isVisible());
    QCOMPARE(ew.dialogs.seen.size(), 1);
    QVERIFY(ew.dialogs.seen[0].text.contains(QString::fromUtf8("nicht bestätigt")));
    auto *account = ew.window.findChild<AccountWindow *>();
    QVERIFY(account && account->isVisible());
    QCOMPARE(account->account().summary(), QStringLiteral("1 Zeit von der Uhr: 1 offen"));
}

void TestAccountWindow::printedAndSaved_data()
{
    QTest::addColumn<bool>("printer");
    // Both rows go through the same checks; only the way to the PDF differs, by a QPrinter set up
    // here or by savePdf().
    QTest::newRow("printed to a PDF file") << true;
    QTest::newRow("saved as PDF") << false;
}

void TestAccountWindow::printedAndSaved()
{
    QFETCH(bool, printer);
    EventWindow ew;
    QVERIFY(ew.sendTime(3, QStringLiteral("ZIEL"), numbered(16, 1), QStringLiteral("21")));
    ew.addClockLine(numbered(18, 3));
    // Enough rows for a second page.
    for (int number = 19; number < 120; ++number)
        ew.addClockLine(numbered(number, number % 60));
    // Made directly on the journal directory, without the main window's menu.
    AccountWindow account(ew.dir.path());
    // The angle brackets would vanish from the page if the name were taken for markup, so finding
    // them in the PDF proves that it is escaped.
    account.setEvent(QStringLiteral("rallye-<west>"));
    account.showAccount(QDate::currentDate(), QString());
    const QString path = QDir(ew.dir.path()).filePath(QStringLiteral("abschluss.pdf"));
    if (printer) {
        // The printer lives only in this block, so it is finished with the file before pdfText()
        // reads it.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(path);
        QVERIFY(paintAccount(account.account(), QStringLiteral("rallye-<west>"), &pdf));
    } else {
        QVERIFY(account.savePdf(path));
    }
    const QString text = pdfText(path);
    // 16 and 18 plus the 101 numbers from 19 to 119 make 103; only 16 was sent, which leaves 102
    // open.
    QVERIFY2(text.contains(QStringLiteral("103 Zeiten von der Uhr: 1 gespeichert, 102 offen")),
             qPrintable(text.left(400)));
    QVERIFY(text.contains(QString::fromUtf8("Uhr-Nr. 17 nicht empfangen — vom Streifen eingeben")));
    QVERIFY(text.contains(QStringLiteral("rallye-<west>")));
    // Every page counted, the first and the last.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Seite 1 von (\\d+)")).match(text);
    // The page total depends on fonts and layout, so it is read from the first page and used
    // again: with a total of 3, "Seite 3 von 3" must be there too.
    QVERIFY(pages.hasMatch());
    QVERIFY(pages.captured(1).toInt() >= 2);
    QVERIFY(text.contains(QStringLiteral("Seite %1 von %1").arg(pages.captured(1))));
}

void TestAccountWindow::savedSheetIsThePresent_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("PDF") << "pdf";
    QTest::newRow("CSV") << "csv";
}

// A sheet saved after the window was opened holds what came since, and says when it was read:
// no summary in black while a time that arrived meanwhile is open.
void TestAccountWindow::savedSheetIsThePresent()
{
    QFETCH(QString, suffix);
    EventWindow ew;
    QVERIFY(ew.sendTime(3, QStringLiteral("ZIEL"), numbered(16, 1), QStringLiteral("21")));
    AccountWindow account(ew.dir.path());
    account.showAccount(QDate::currentDate(), QString());
    QCOMPARE(account.account().summary(), QStringLiteral("1 Zeit von der Uhr: 1 gespeichert"));
    ew.addClockLine(numbered(17, 2));
    const QString path = QDir(ew.dir.path()).filePath("abschluss." + suffix);
    const QTime before = QTime::currentTime().addSecs(-1);
    QVERIFY(suffix == "pdf" ? account.savePdf(path) : account.saveCsv(path));
    QCOMPARE(account.account().summary(),
             QStringLiteral("2 Zeiten von der Uhr: 1 gespeichert, 1 offen"));
    if (suffix == "csv") {
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().count(";offen"), 1);
        return;
    }
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("2 Zeiten von der Uhr: 1 gespeichert, 1 offen")),
             qPrintable(text.left(400)));
    const QRegularExpressionMatch stand =
        QRegularExpression(QStringLiteral("Stand (\\d\\d:\\d\\d:\\d\\d)")).match(text);
    QVERIFY2(stand.hasMatch(), qPrintable(text.left(400)));
    const QTime read = QTime::fromString(stand.captured(1), QStringLiteral("HH:mm:ss"));
    QVERIFY(read >= before || before.hour() == 23); // across midnight the clock starts again
}

// "Drucken …" opens a dialog of the program's own, beside an event loop that goes on: a record
// the clock sends while it is open is read, listed and journaled before it is closed.
void TestAccountWindow::clockGoesOnWhileThePrinterIsChosen()
{
    VirtualSerialLine line;
    if (!line.isOpen())
        QSKIP("no pseudo-terminals on this machine");
    EventWindow ew;
    QVERIFY(connectClockPort(ew.window, line.portName()));
    QVERIFY(ew.window.findChild<QPushButton *>(QStringLiteral("connectButton"))->isChecked());
    ew.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ew.window));
    ew.window.findChild<QAction *>(QStringLiteral("actionWP_abschliessen"))->trigger();
    auto *account = ew.window.findChild<AccountWindow *>();
    QVERIFY(account);

    QString seen;
    bool modal = false;
    bool listed = false;
    bool journaled = false;
    bool openAfterwards = false;
    bool handled = false;
    ew.dialogs.then([&](QWidget *dialog) {
        seen = QString::fromLatin1(dialog->metaObject()->className());
        modal = dialog->isModal() || dialog->windowModality() != Qt::NonModal;
        line.write("ABC10:00:05.55\r\n");
        listed = waitUntil([&] { return ew.clockList->count() == 1; }, 5000);
        QFile journal(QStringLiteral("zeitlotse.journal"));
        journaled = journal.open(QIODevice::ReadOnly) && journal.readAll().contains("10:00:05.55");
        openAfterwards = dialog->isVisible();
        static_cast<QDialog *>(dialog)->reject();
        handled = true;
    });
    account->findChild<QPushButton *>(QStringLiteral("printButton"))->click();
    QVERIFY(waitUntil([&] { return handled; }));
    QCOMPARE(seen, QString("PrinterDialog"));
    QVERIFY(modal);
    QVERIFY(listed);
    QCOMPARE(ew.clockList->item(0)->text(), QString("10:00:05.55"));
    QVERIFY(journaled);
    QVERIFY(openAfterwards);
    // Cancelled: nothing printed, nothing saved.
    QVERIFY(waitUntil([&] { return !ew.window.findChild<PrinterDialog *>(); }));
    QVERIFY(QDir(ew.dir.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());
}

// Where no printer is set up (as on the offscreen platform), the dialog says so, the account
// window too, and its OK saves the PDF.
void TestAccountWindow::withoutAPrinterThePdfIsOffered()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this machine has a printer");
    EventWindow ew;
    QVERIFY(ew.sendTime(3, QStringLiteral("ZIEL"), numbered(16, 1), QStringLiteral("21")));
    AccountWindow account(ew.dir.path());
    account.showAccount(QDate::currentDate(), QString());
    account.show();
    QVERIFY(QTest::qWaitForWindowExposed(&account));
    const QString path = QDir(ew.dir.path()).filePath(QStringLiteral("ohne-drucker.pdf"));
    QString told;
    QString offer;
    QString message;
    bool listShown = true;
    ew.dialogs.then([&](QWidget *dialog) {
        told = account.findChild<QLabel *>(QStringLiteral("problemLabel"))->text();
        auto *box = dialog->findChild<QDialogButtonBox *>();
        offer = box->button(QDialogButtonBox::Ok)->text();
        message = dialog->findChild<QLabel *>(QStringLiteral("noPrinterLabel"))->isVisible()
                      ? dialog->findChild<QLabel *>(QStringLiteral("noPrinterLabel"))->text()
                      : QString();
        listShown = dialog->findChild<QListWidget *>(QStringLiteral("printerList"))->isVisible();
        // Clicked once this returns: the file dialog it opens is the helper's next.
        QTimer::singleShot(0, box->button(QDialogButtonBox::Ok), [box] {
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    });
    ew.dialogs.then([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        files->selectFile(path);
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(files)->accept();
    });
    account.findChild<QPushButton *>(QStringLiteral("printButton"))->click();
    QVERIFY(waitUntil([&] { return QFileInfo::exists(path); }));
    QCOMPARE(ew.dialogs.seen.size(), 2);
    QCOMPARE(ew.dialogs.seen[0].className, QString("PrinterDialog"));
    QCOMPARE(ew.dialogs.seen[0].title, QString("Übersicht drucken"));
    QVERIFY2(told.startsWith("Kein Drucker eingerichtet"), qPrintable(told));
    QVERIFY2(message.startsWith("Kein Drucker eingerichtet."), qPrintable(message));
    QVERIFY(!listShown);
    QCOMPARE(offer, QString("Als PDF speichern …"));
    QCOMPARE(account.findChild<QLabel *>(QStringLiteral("problemLabel"))->text(),
             "Gespeichert: " + QDir::toNativeSeparators(path));
    QVERIFY(pdfText(path).contains(QStringLiteral("1 Zeit von der Uhr")));
}

void TestAccountWindow::printerChoice_data()
{
    QTest::addColumn<QStringList>("printers");
    QTest::addColumn<QString>("systemDefault");
    QTest::addColumn<QString>("chosen");
    const QStringList two{QStringLiteral("Büro"), QStringLiteral("Zeitnahme <Laser> & Co")};
    QTest::newRow("the system's default") << two << two.at(1) << two.at(1);
    QTest::newRow("no default: the first") << two << QString() << two.at(0);
    QTest::newRow("a default that is gone: the first") << two << "Alt" << two.at(0);
    QTest::newRow("no printer") << QStringList{} << QString() << QString();
}

// The printers as the system names them, its default chosen; OK prints on the one chosen.
void TestAccountWindow::printerChoice()
{
    QFETCH(QStringList, printers);
    QFETCH(QString, systemDefault);
    QFETCH(QString, chosen);
    PrinterDialog dialog(printers, systemDefault);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("printerList"));
    QCOMPARE(list->count(), printers.size());
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->text(), printers.at(row));
    QCOMPARE(dialog.chosenPrinter(), chosen);
    QCOMPARE(dialog.hasPrinters(), !printers.isEmpty());
    if (printers.size() > 1) {
        list->setCurrentRow(printers.size() - 1 - list->currentRow());
        QCOMPARE(dialog.chosenPrinter(), printers.at(list->currentRow()));
    }
}

QTEST_MAIN(TestAccountWindow)
#include "tst_accountwindow.moc"
