// Makes the pictures of the operator's guide (docs/anleitung-*.png) from the real program: the
// demonstration's window at work and during an outage, the dialogs the timekeeper meets, and the
// notice area of a fresh window telling what is missing for sending.
//   zeitlotse-screenshots DIRECTORY
// Run it on a display (./scripts/screenshots uses a virtual one). Exits 0 only if every picture
// was saved.
#include "app/addresses.h"
#include "app/germantranslation.h"
#include "app/logfile.h"
#include "app/noticeboard.h"
#include "app/screenscaling.h"
#include "demonstration.h"
#include "modaldialogs.h"
#include "testwindow.h"
#include "ui/accountwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextStream>
#include <QTimeEdit>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

class Pictures
{
public:
    explicit Pictures(const QString &directory) : m_directory(directory) {}

    void save(QWidget *widget, const QString &name)
    {
        QCoreApplication::processEvents();
        const QString file = QDir(m_directory).filePath(name);
        if (widget->grab().save(file)) {
            out() << "saved " << file << '\n';
        } else {
            out() << "could not save " << file << '\n';
            ++m_failed;
        }
        out().flush();
    }
    void fail(const QString &what)
    {
        out() << "failed: " << what << '\n';
        out().flush();
        ++m_failed;
    }
    int failed() const { return m_failed; }

private:
    QString m_directory;
    int m_failed = 0;
};

template <typename T> T *child(QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// The timekeeper's Enter for one clock time: time type, start number, Return.
void confirm(MainWindow &window, const QString &timeType, const QString &startNumber)
{
    child<QComboBox>(window, "ZeitartcomboBox")->setCurrentText(timeType);
    auto *field = child<QLineEdit>(window, "StartNrlineEdit");
    field->setText(startNumber);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
}

int listCount(MainWindow &window, const char *list)
{
    return child<QListWidget>(window, list)->count();
}

bool labelLooks(MainWindow &window, const char *colour)
{
    return child<QLabel>(window, "portallabel")->styleSheet().contains(QLatin1String(colour));
}

// The window at work, then with the portal out of reach.
void mainWindowPictures(Demonstration &demo, Pictures &pictures)
{
    MainWindow &window = demo.window;
    // A box here would be a fault of the run: the window reports in its notice area and asks
    // nothing on this way. It is closed and named.
    ModalDialogs unexpected;
    if (!waitUntil([&] { return labelLooks(window, "lightgreen"); }))
        pictures.fail("the address check did not turn green");

    // Four cars started a minute apart, the first two of them already in the finish.
    const QTime first(10, 0, 0);
    const QList<QPair<QTime, QString>> starts{{first, "1"},
                                              {first.addSecs(60), "2"},
                                              {first.addSecs(120), "3"},
                                              {first.addSecs(180), "4"}};
    const QList<QPair<QTime, QString>> finishes{{QTime(10, 6, 12, 340), "1"},
                                                {QTime(10, 7, 3, 910), "2"}};
    int confirmed = 0;
    auto time = [&](const QList<QPair<QTime, QString>> &cars, const QString &timeType) {
        for (const auto &car : cars) {
            demo.clock.take(car.first);
            waitUntil([&] { return listCount(window, "UhrlistWidget") == 1; });
            confirm(window, timeType, car.second);
            ++confirmed;
            // Stored, and the answer is in: the clock time has left the list.
            if (!waitUntil([&] {
                    return int(demo.standIn.storedTimes().size()) == confirmed &&
                           listCount(window, "UhrlistWidget") == 0;
                }))
                pictures.fail("the portal did not store car " + car.second);
        }
    };
    time(starts, QStringLiteral("START Rundkurs"));
    time(finishes, QStringLiteral("ZIEL"));
    // Two more cars in the finish: their times wait, the next number is being typed.
    demo.clock.take(QTime(10, 8, 1, 520));
    demo.clock.take(QTime(10, 9, 7, 60));
    waitUntil([&] { return listCount(window, "UhrlistWidget") == 2; });
    waitUntil([&] { return listCount(window, "returnListWidget") >= 6; }, 3000);
    child<QLineEdit>(window, "StartNrlineEdit")->setText(QStringLiteral("3"));
    pictures.save(&window, QStringLiteral("anleitung-hauptfenster.png"));

    // The link dies: both waiting times go to the failure list, the address turns red.
    demo.standIn.setMode(PortalStandIn::Mode::Offline);
    confirm(window, QStringLiteral("ZIEL"), QStringLiteral("3"));
    waitUntil([&] { return listCount(window, "failListWidget") == 1; });
    confirm(window, QStringLiteral("ZIEL"), QStringLiteral("4"));
    if (!waitUntil(
            [&] { return listCount(window, "failListWidget") == 2 && labelLooks(window, "red"); }))
        pictures.fail("the outage did not show");
    pictures.save(&window, QStringLiteral("anleitung-ausfall.png"));

    // Back online: a double-click on each failure entry sends it again.
    demo.standIn.setMode(PortalStandIn::Mode::Normal);
    auto *failures = child<QListWidget>(window, "failListWidget");
    while (failures->count() > 0) {
        Q_EMIT failures->itemDoubleClicked(failures->item(0));
        ++confirmed;
        if (!waitUntil([&] {
                return int(demo.standIn.storedTimes().size()) == confirmed &&
                       listCount(window, "UhrlistWidget") == 0;
            }))
            pictures.fail("a resent time was not stored");
    }
    waitUntil([&] { return labelLooks(window, "lightgreen"); });
    for (const ModalDialogs::Seen &box : unexpected.seen)
        pictures.fail(QStringLiteral("a box \"%1\": %2").arg(box.title, box.text));
}

// The dialogs, each opened the way the timekeeper opens it, pictured, and closed unchanged.
void dialogPictures(Demonstration &demo, Pictures &pictures)
{
    MainWindow &window = demo.window;
    ModalDialogs dialogs;
    const QString line = demo.clock.lineName();
    dialogs.then([&](QWidget *modal) {
        auto *ports = modal->findChild<QComboBox *>(QStringLiteral("ComcomboBox"));
        if (ports->findText(line) < 0)
            ports->addItem(line);
        ports->setCurrentText(line);
        pictures.save(modal, QStringLiteral("anleitung-com.png"));
        static_cast<QDialog *>(modal)->accept();
    });
    child<QAction>(window, "actionCOMselect")->trigger();

    // The event data of a fresh window, filled in as for an event on a preset portal; set back
    // to "- keine Übertragung -" before closing, so nothing is sent to that portal. Fresh means
    // a folder of its own: in the demonstration's, the window would come up with the event kept
    // there and with the demonstration's journal.
    ScratchDirectory freshFolder;
    MainWindow fresh;
    dialogs.then([&](QWidget *modal) {
        auto *server = modal->findChild<QComboBox *>(QStringLiteral("servercomboBox"));
        const int noTransmission = server->currentIndex();
        server->setCurrentIndex(server->findText(Addresses::portalTwSportsoft));
        modal->findChild<QLineEdit *>(QStringLiteral("verzeichnisslineEdit"))
            ->setText(Addresses::exampleEventDirectory);
        modal->findChild<QLineEdit *>(QStringLiteral("apikeylineEdit"))
            ->setText(QStringLiteral("7Fq2-xK9p"));
        pictures.save(modal, QStringLiteral("anleitung-veranstaltungsdaten.png"));
        server->setCurrentIndex(noTransmission);
        static_cast<QDialog *>(modal)->reject();
    });
    child<QAction>(fresh, "actionVeranstaltung")->trigger();

    dialogs.then([&](QWidget *modal) {
        modal->findChild<QTimeEdit *>(QStringLiteral("timeEdit"))->setTime(QTime(10, 9, 7, 60));
        pictures.save(modal, QStringLiteral("anleitung-zeiteingabe.png"));
        static_cast<QDialog *>(modal)->reject();
    });
    child<QPushButton>(fresh, "pushButton")->click();

    // Enter with nothing set: the notice area lists what is missing, no box opens.
    fresh.show();
    child<QPushButton>(fresh, "sendButton")->click();
    if (fresh.findChild<NoticeBoard *>()->current().isEmpty())
        pictures.fail(QStringLiteral("no notice of what is missing"));
    pictures.save(&fresh, QStringLiteral("anleitung-hinweis.png"));
    if (dialogs.seen.size() != 3)
        pictures.fail(QStringLiteral("%1 of 3 dialogs seen").arg(dialogs.seen.size()));
}

// The account at the end of the stage: one record lost on the line, told at once, and the
// account that names it beside the times stored.
void accountPicture(Demonstration &demo, Pictures &pictures)
{
    MainWindow &window = demo.window;
    demo.clock.take(QTime(10, 10, 2, 250), ClockSimulator::Fault::Lost);
    demo.clock.take(QTime(10, 11, 40, 800));
    if (!waitUntil([&] { return listCount(window, "UhrlistWidget") == 1; }))
        pictures.fail(QStringLiteral("the time after the lost record did not come"));
    if (!window.findChild<NoticeBoard *>()->current().text.contains(QLatin1String("Uhr-Nr.")))
        pictures.fail(QStringLiteral("no notice of the lost record"));
    child<QAction>(window, "actionWP_abschliessen")->trigger();
    auto *account = window.findChild<AccountWindow *>();
    if (!account) {
        pictures.fail(QStringLiteral("no account window"));
        return;
    }
    account->resize(900, 520);
    QApplication::processEvents();
    pictures.save(account, QStringLiteral("anleitung-abschluss.png"));
    account->close();
}

} // namespace

int main(int argc, char *argv[])
{
    scaleWithTheDisplay(); // as the program
    QApplication app(argc, argv);
    loadGermanTranslation(); // the guide's pictures show the buttons the operator sees
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: zeitlotse-screenshots DIRECTORY\n";
        return 2;
    }
    const QString directory = QDir(arguments.at(1)).absolutePath();
    QDir().mkpath(directory);
    // The window's log goes to a scratch directory.
    ScratchDirectory scratch;
    qInstallMessageHandler(logMessageHandler);
    Demonstration demo;
    QString error;
    if (!demo.start(&error)) {
        QTextStream(stderr) << "zeitlotse-screenshots: " << error << '\n';
        return 2;
    }
    // Records with the clock's running number, as the account lists them.
    demo.clock.setRunningNumbers(true);
    Pictures pictures(directory);
    mainWindowPictures(demo, pictures);
    dialogPictures(demo, pictures);
    accountPicture(demo, pictures);
    return pictures.failed() == 0 ? 0 : 1;
}
