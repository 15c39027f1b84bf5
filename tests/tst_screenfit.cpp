// The window and every dialog at the display scalings of the timekeepers' laptops (CTest runs
// this program once per factor, QT_SCALE_FACTOR set: Qt reads it at start) and with the larger
// fonts a system may be set to: every text whole, the lists showing rows, and the window fitting
// a 1280x720 screen with its title bar and a taskbar.
#include "app/germantranslation.h"
#include "app/noticeboard.h"
#include "app/screenscaling.h"
#include "clock/comdialog.h"
#include "config/veranstaltungsdialog.h"
#include "testwindow.h"
#include "ui/accountwindow.h"
#include "ui/helpdialog.h"
#include "ui/mainwindow.h"
#include "ui/ueberdialog.h"
#include "ui/zeitdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Logical pixels, as a Full-HD laptop at 150 % has them: the screen, and what Windows takes
// from it for the title bar and the taskbar.
const QSize logicalScreen(1280, 720);
constexpr int titleBar = 32;
constexpr int taskbar = 48;

double scaleFactor()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
               : 1.0;
}

// Why a text of `top` is not whole; empty when every one is.
QString cutTexts(QWidget *top)
{
    QStringList cut;
    const QRect inside = top->rect();
    const auto check = [&](QWidget *widget, const QString &text, QSize needed) {
        const QRect at(widget->mapTo(top, QPoint()), widget->size());
        if (widget->width() < needed.width() || widget->height() < needed.height() ||
            !inside.contains(at))
            cut << QStringLiteral("%1 \"%2\": %3x%4 at %5,%6, needs %7x%8")
                       .arg(widget->objectName(), text)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(at.x())
                       .arg(at.y())
                       .arg(needed.width())
                       .arg(needed.height());
    };
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(top))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            // A label that wraps needs its height for the width it has.
            const QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                           label->heightForWidth(label->width()))
                                                   : label->sizeHint();
            check(label, label->text(), needed);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (!button->text().isEmpty())
                check(button, button->text(), button->sizeHint());
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            check(combo, combo->currentText(), combo->sizeHint());
        }
    }
    return cut.join(QStringLiteral("\n"));
}

// Runs the layouts until they rest: a wrapped text that gets narrower asks for more lines, and
// the window grows to what its layout needs. Each round passes a layout's request one level up,
// so the sizes rest only once a few rounds in a row leave them.
void settle(QWidget *top)
{
    for (int round = 0, still = 0; round < 100 && still < 8; ++round) {
        const QSize size = top->size();
        const QSize minimum = top->minimumSize();
        QApplication::processEvents();
        still = top->size() == size && top->minimumSize() == minimum ? still + 1 : 0;
    }
}

// Rows of text a list has room for.
int rowsShown(const QListWidget *list)
{
    return list->viewport()->height() / list->fontMetrics().height();
}

struct Form
{
    std::unique_ptr<ScratchDirectory> dir; // the window's journal is its own
    std::unique_ptr<QWidget> widget;
};

Form makeForm(const QString &name)
{
    Form form;
    form.dir = std::make_unique<ScratchDirectory>();
    if (name.startsWith("main window")) {
        auto *window = new MainWindow;
        if (name.endsWith("notice"))
            // A notice of the longest kind: two lines and a long reason.
            window->findChild<NoticeBoard *>()->alert(
                "Startnummer 17 nicht gespeichert, im Sendepuffer: Status: 503 Der Server ist "
                "wegen Wartungsarbeiten vorübergehend nicht erreichbar, bitte später noch einmal "
                "versuchen\nFrühstartmeldung für Startnummer 17 nicht gespeichert: keine "
                "Verbindung zum Portal (Zeitüberschreitung nach 15 Sekunden)");
        form.widget.reset(window);
    } else if (name == "Hilfe") {
        form.widget = std::make_unique<HelpDialog>();
    } else if (name == "Über Zeitlotse") {
        form.widget = std::make_unique<ueberDialog>();
    } else if (name == "COM Auswahl") {
        auto *dialog = new comDialog;
        dialog->setPortNames({"ttyUSB0", "COM3"});
        form.widget.reset(dialog);
    } else if (name == "Veranstaltungsdaten") {
        form.widget = std::make_unique<veranstaltungsdialog>();
    } else if (name == "Zeit eingeben") {
        form.widget = std::make_unique<ZeitDialog>(QTime(10, 4, 55, 50));
    } else if (name == "WP abschließen") {
        auto *account = new AccountWindow(form.dir->path());
        account->showAccount(QDate::currentDate(), "3");
        form.widget.reset(account);
    }
    return form;
}

} // namespace

class TestScreenFit : public QObject
{
    Q_OBJECT

public:
    // Before the application is made, as the program does it.
    static void initMain() { scaleWithTheDisplay(); }

private Q_SLOTS:
    void initTestCase();
    void everyTextIsWhole_data();
    void everyTextIsWhole();
    void windowFitsALaptopScreen_data();
    void windowFitsALaptopScreen();
};

void TestScreenFit::initTestCase()
{
    loadGermanTranslation(); // the buttons as the operator reads them ("Abbrechen")
    // The factor this run is for is the one the widgets are drawn at: the offscreen screen says
    // 100 dpi, a factor of its own of 100/96 passed through unrounded, times the one set.
    MainWindow probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    QVERIFY2(qAbs(probe.devicePixelRatioF() - scaleFactor() * 100 / 96) < 1e-3,
             qPrintable(QString::number(probe.devicePixelRatioF())));
}

void TestScreenFit::everyTextIsWhole_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<double>("fontScale"); // the system's font, and larger as a system sets it
    QTest::addColumn<bool>("atMinimum");   // shrunk to its minimum instead of its default size
    for (const double fontScale : {1.0, 1.5}) {
        for (const char *form :
             {"main window", "main window with a notice", "Hilfe", "Über Zeitlotse", "COM Auswahl",
              "Veranstaltungsdaten", "Zeit eingeben", "WP abschließen"}) {
            QTest::addRow("%s, font x%.1f", form, fontScale) << form << fontScale << false;
            QTest::addRow("%s, font x%.1f, at its minimum", form, fontScale)
                << form << fontScale << true;
        }
    }
}

void TestScreenFit::everyTextIsWhole()
{
    QFETCH(QString, form);
    QFETCH(double, fontScale);
    QFETCH(bool, atMinimum);
    const QFont systemFont = QApplication::font();
    QFont font = systemFont;
    font.setPointSizeF(systemFont.pointSizeF() * fontScale);
    QApplication::setFont(font);
    const auto restore = qScopeGuard([&] { QApplication::setFont(systemFont); });

    Form made = makeForm(form);
    QWidget *top = made.widget.get();
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    if (atMinimum)
        top->resize(top->minimumSizeHint());
    settle(top);
    const QString cut = cutTexts(top);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    if (!form.startsWith("main window") || atMinimum)
        return;
    // The notice shows whole, on several lines.
    auto *notice = top->findChild<QLabel *>("noticeLabel");
    if (form.endsWith("notice")) {
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->height() >= 2 * notice->fontMetrics().lineSpacing(),
                 qPrintable(QString::number(notice->height())));
    }
    // Every list shows rows, the answers too.
    for (QListWidget *list : top->findChildren<QListWidget *>())
        QVERIFY2(rowsShown(list) >= 4,
                 qPrintable(list->objectName() + ": " + QString::number(rowsShown(list))));
}

// A Full-HD laptop at 150 % is a screen of 1280x720 logical pixels: the window at its default
// size, and shrunk to its minimum, fits it with its title bar and a taskbar, a long notice shown
// too.
void TestScreenFit::windowFitsALaptopScreen_data()
{
    QTest::addColumn<bool>("notice");
    QTest::newRow("no notice") << false;
    QTest::newRow("a long notice") << true;
}

void TestScreenFit::windowFitsALaptopScreen()
{
    QFETCH(bool, notice);
    Form made = makeForm(notice ? "main window with a notice" : "main window");
    QWidget *window = made.widget.get();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    settle(window);
    const QSize room(logicalScreen.width(), logicalScreen.height() - titleBar - taskbar);
    const QSize shown = window->size();
    window->resize(window->minimumSizeHint());
    settle(window);
    const QSize minimum = window->size();
    qInfo("at %.2f: default %dx%d, minimum %dx%d", scaleFactor(), shown.width(), shown.height(),
          minimum.width(), minimum.height());
    QCOMPARE(shown, QSize(1200, 620)); // the default, not grown by its layout
    QVERIFY(room.expandedTo(shown) == room);
    QVERIFY2(room.expandedTo(minimum) == room,
             qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
    // Without a notice, well inside it: a larger font or a higher taskbar still leaves room.
    if (!notice)
        QVERIFY2(minimum.width() <= room.width() * 3 / 4 &&
                     minimum.height() <= room.height() * 3 / 4,
                 qPrintable(QStringLiteral("%1x%2").arg(minimum.width()).arg(minimum.height())));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
