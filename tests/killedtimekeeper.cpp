// The program that tst_journalkill starts and kills: the real window, in the working directory
// it is started in (where its journal lives), with its clock on a pseudo-terminal and its event
// on the test's local portal, worked by a scripted timekeeper. It tells the test on stdout what
// the window shows, one line each, written out before anything else happens:
//   restored-clock <clock line>      a clock time the window brought back from its journal
//   restored-failure <entry>         a failure entry it brought back
//   ready                            the event is set and the clock line open
//   listed <clock line>              a clock time has appeared in the clock time list
//   settled <start number>           the portal's answer to a record has been taken in
//   idle                             (with --finish) nothing is open any more
// The portal refuses numbers from 1000 on, which the timekeeper types by mistake now and then.
// What the window reports (the times restored, the portal's answers) is in its notice area and
// needs no answer; the only box on the way is the question before a held time is sent.
// The event the window keeps for its working directory stays there too (XDG_CONFIG_HOME), out
// of the profile of whoever runs the test.
// Usage: zeitlotse-killed-timekeeper <event file> <clock line> [--finish]
#include "app/logfile.h"
#include "dispatch/timeledger.h"
#include "modaldialogs.h"
#include "testserver.h"
#include "testwindow.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

void tell(const QString &what, const QString &text = QString())
{
    const QByteArray line = (text.isNull() ? what : what + QLatin1Char(' ') + text).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The test's clock takes time k at 10:00:00 + k seconds; car k owns it.
QString carOf(const QString &clockLine)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)\\.0$"));
    const QRegularExpressionMatch match = pattern.match(clockLine);
    if (!match.hasMatch())
        return QString();
    const int seconds = match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                        match.captured(3).toInt();
    return seconds > 36000 ? QString::number(seconds - 36000) : QString();
}

// The time Enter acts on: the topmost one not in flight, held or not; none: -1.
int topmostRow(const TimeLedger &ledger)
{
    const QVector<OpenClockTime> &times = ledger.state().clockTimes();
    for (int row = 0; row < times.size(); ++row)
        if (!times[row].inFlight())
            return row;
    return -1;
}

// Yes to the question whether to send a held time; any other dialog is accepted.
void sayYes(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box && box->button(QMessageBox::Yes))
        box->done(QMessageBox::Yes);
    else
        ModalDialogs::accept()(modal);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    const bool finish = arguments.contains(QStringLiteral("--finish"));
    qputenv("XDG_CONFIG_HOME",
            QFile::encodeName(QDir::current().filePath(QStringLiteral("profil"))));
    qInstallMessageHandler(logMessageHandler);
    TestServer::trustTestCertificate();
    ModalDialogs dialogs; // answers the held-time question, and closes any other dialog

    MainWindow window;
    window.show();
    const TimeLedger &ledger = ledgerOf(window);
    auto *clockList = window.findChild<QListWidget *>(QStringLiteral("UhrlistWidget"));
    auto *failList = window.findChild<QListWidget *>(QStringLiteral("failListWidget"));
    auto *startNumber = window.findChild<QLineEdit *>(QStringLiteral("StartNrlineEdit"));
    for (int row = 0; row < clockList->count(); ++row)
        tell(QStringLiteral("restored-clock"), clockList->item(row)->text());
    for (int row = 0; row < failList->count(); ++row)
        tell(QStringLiteral("restored-failure"), failList->item(row)->text());

    QObject::connect(clockList->model(), &QAbstractItemModel::rowsInserted,
                     [clockList](const QModelIndex &, int first, int last) {
                         for (int row = first; row <= last; ++row)
                             if (!carOf(clockList->item(row)->text()).isEmpty())
                                 tell(QStringLiteral("listed"), clockList->item(row)->text());
                     });
    // A record is in flight until its answer has been taken in (and journaled): the ledger
    // tells after each change, and the records it no longer has in flight are settled.
    std::map<quint64, QString> inFlight; // record id -> its start number
    QObject::connect(&ledger.notifier(), &LedgerNotifier::countsChanged, [&ledger, &inFlight] {
        const std::map<quint64, RecordInFlight> &now = ledger.state().recordsInFlight();
        for (auto record = inFlight.begin(); record != inFlight.end();) {
            if (now.count(record->first) > 0) {
                ++record;
                continue;
            }
            tell(QStringLiteral("settled"), record->second);
            record = inFlight.erase(record);
        }
        for (const auto &record : now)
            inFlight.emplace(record.first, record.second.entry.startNumber);
    });

    QMetaObject::invokeMethod(&window, "loadSettings", Q_ARG(QString, arguments.at(1)));
    window.findChild<QComboBox *>(QStringLiteral("WPcomboBox"))->setCurrentIndex(3);
    window.findChild<QComboBox *>(QStringLiteral("ZeitartcomboBox"))
        ->setCurrentText(QStringLiteral("ZIEL"));
    if (!connectClockPort(window, arguments.at(2)))
        return 3;
    tell(QStringLiteral("ready"));

    // The timekeeper: the car's number for the topmost clock time, Enter. Now and then the
    // number is mistyped (the portal refuses it) or a later time is moved to the top; a time
    // the portal held back is corrected with the car's own number and Yes. Failures are sent
    // again by double-click, one at a time.
    int quietSteps = 0;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget())
            return;
        QRandomGenerator *random = QRandomGenerator::global();
        if (clockList->count() >= 2 && random->bounded(8) == 0) {
            emit clockList->itemDoubleClicked(clockList->item(clockList->count() - 1));
            return;
        }
        const int next = topmostRow(ledger);
        if (next >= 0) {
            const OpenClockTime time = ledger.state().clockTimes().at(next);
            const QString car = carOf(time.clockLine);
            if (!car.isEmpty()) {
                const bool held = time.held;
                if (held)
                    dialogs.then(sayYes);
                const bool mistyped = !held && random->bounded(6) == 0;
                startNumber->setText(mistyped ? QString::number(car.toInt() + 1000) : car);
                emit startNumber->returnPressed();
            }
            quietSteps = 0;
            return;
        }
        if (!ledger.state().failures().isEmpty() && ledger.state().recordsInFlight().empty()) {
            emit failList->itemDoubleClicked(failList->item(0));
            quietSteps = 0;
            return;
        }
        if (finish && ledger.state().clockTimes().isEmpty() &&
            ledger.state().failures().isEmpty() && ledger.state().recordsInFlight().empty() &&
            ++quietSteps == 10)
            tell(QStringLiteral("idle"));
    });
    step.start(50);
    return app.exec();
}
