// The program's window with a timekeeper built in, for the test under Wine: it takes orders on
// standard input, one a line, works the window as the operator would (port dialog, connect
// button, start number and Enter, double-clicks) and answers each order with one line that
// begins with "ok" or "fail". What the window says in its notice area is reported as it shows,
// "notice: text" (an alert: "alert: text"); it needs no answer and takes no key. The few boxes
// left are questions (a held time, quitting with open times): each is reported as
// "box: title: text" and answered (Yes where asked, else OK). No order waits for a box. The
// test script plays the clock and the portal.
//   ports                       the port dialog: its list; COM1 chosen
//   connect                     the connect button
//   load PATH                   a ".konf" file, as "Konfiguration laden" loads it
//   stage                       the stage watch on
//   wait-clock N                until the clock time list holds N lines (30 s); the clock's
//                               records behind its rows
//   wait-sent N / wait-failed N the same for the sent times and the failure list
//   confirm NUMBER TIMETYPE     time type chosen, number typed, Enter
//   again ROW                   a double-click on that clock time (to the top, free again)
//   resend                      "Sendepuffer senden"
//   lists                       every list, one line each
//   portal                      the portal line: its text and colour
//   account PATH                "WP abschließen": the account saved as PDF, its summary
//   help                        "Hilfe" from the menu: the dialog's last line, which names the
//                               guide
//   quit                        the window closed
#include "app/logfile.h"
#include "app/noticeboard.h"
#include "app/screenscaling.h"
#include "ui/accountwindow.h"
#include "ui/mainwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void answer(const QString &line)
{
    out() << line << '\n' << Qt::flush;
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String(" / "));
}

QString texts(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return oneLine(rows.join(QLatin1String(" | ")));
}

// The clock's records behind a list's rows, as each row's tip ends with its record.
QString records(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->toolTip().section(QLatin1Char('\n'), -1);
    return rows.join(QLatin1String(" | "));
}

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class Timekeeper : public QObject
{
public:
    explicit Timekeeper(MainWindow &window) : m_window(window)
    {
        m_boxes.setInterval(50);
        connect(&m_boxes, &QTimer::timeout, this, &Timekeeper::closeModal);
        m_boxes.start();
        // The notice the window started with (the times it restored), then every new one.
        auto *notices = window.findChild<NoticeBoard *>();
        reportNotice(notices->current());
        connect(notices, &NoticeBoard::changed, this, [notices](bool raised) {
            if (raised)
                reportNotice(notices->current());
        });
    }

    void order(const QString &line)
    {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("ports"))
            ports();
        else if (verb == QLatin1String("connect"))
            connectClock();
        else if (verb == QLatin1String("load"))
            load(rest);
        else if (verb == QLatin1String("stage"))
            stage();
        else if (verb == QLatin1String("wait-clock"))
            waitFor("UhrlistWidget", rest.toInt());
        else if (verb == QLatin1String("wait-sent"))
            waitFor("SendlistWidget", rest.toInt());
        else if (verb == QLatin1String("wait-failed"))
            waitFor("failListWidget", rest.toInt());
        else if (verb == QLatin1String("confirm"))
            confirm(rest.section(QLatin1Char(' '), 1), rest.section(QLatin1Char(' '), 0, 0));
        else if (verb == QLatin1String("again"))
            again(rest.toInt());
        else if (verb == QLatin1String("resend"))
            resend();
        else if (verb == QLatin1String("lists"))
            lists();
        else if (verb == QLatin1String("portal"))
            portal();
        else if (verb == QLatin1String("account"))
            account(rest);
        else if (verb == QLatin1String("help"))
            help();
        else if (verb == QLatin1String("dialog-open"))
            openFileDialog();
        else if (verb == QLatin1String("dialog-close"))
            closeFileDialog();
        else if (verb == QLatin1String("quit")) {
            answer(QStringLiteral("ok quit"));
            m_window.close();
            QCoreApplication::quit();
        } else
            answer(QStringLiteral("fail unknown order ") + line);
    }

private:
    static void reportNotice(const NoticeBoard::Notice &notice)
    {
        if (notice.isEmpty())
            return;
        answer((notice.kind == NoticeBoard::Kind::Alert ? QStringLiteral("alert: ")
                                                        : QStringLiteral("notice: ")) +
               oneLine(notice.text));
    }

    template <typename T> T *child(const char *name) const
    {
        return m_window.findChild<T *>(QLatin1String(name));
    }

    void ports()
    {
        m_portDialogItems.clear();
        m_choosePort = QStringLiteral("COM1");
        QMetaObject::invokeMethod(&m_window, "on_actionCOMselect_triggered");
        const QString chosen = child<QLabel>("Comlabel")->text();
        answer((chosen == QLatin1String("COM1") ? QStringLiteral("ok ports ")
                                                : QStringLiteral("fail ports ")) +
               m_portDialogItems.join(QLatin1Char(',')) + QStringLiteral(" chosen ") + chosen);
    }

    void connectClock()
    {
        auto *button = child<QPushButton>("connectButton");
        button->click();
        answer((button->isChecked() ? QStringLiteral("ok connect ")
                                    : QStringLiteral("fail connect ")) +
               button->text());
    }

    void load(const QString &path)
    {
        QMetaObject::invokeMethod(&m_window, "loadSettings", Q_ARG(QString, path));
        answer(QStringLiteral("ok load ") + path);
    }

    void stage()
    {
        child<QPushButton>("WPStateButton")->setChecked(true);
        answer(QStringLiteral("ok stage"));
    }

    void waitFor(const char *listName, int rows)
    {
        const QListWidget *list = child<QListWidget>(listName);
        const bool reached = waitUntil([list, rows] { return list->count() >= rows; });
        answer((reached ? QStringLiteral("ok ") : QStringLiteral("fail ")) +
               QLatin1String(listName) + QLatin1Char(' ') + records(list));
    }

    void confirm(const QString &timeType, const QString &number)
    {
        auto *types = child<QComboBox>("ZeitartcomboBox");
        if (types->findText(timeType) < 0) {
            answer(QStringLiteral("fail confirm: no time type ") + timeType);
            return;
        }
        types->setCurrentText(timeType);
        auto *field = child<QLineEdit>("StartNrlineEdit");
        field->setText(number);
        QTest::keyClick(field, Qt::Key_Return);
        answer(QStringLiteral("ok confirm ") + timeType + QLatin1Char(' ') + number);
    }

    void again(int row)
    {
        auto *list = child<QListWidget>("UhrlistWidget");
        QListWidgetItem *item = list->item(row);
        if (!item) {
            answer(QStringLiteral("fail again: no clock time in row ") + QString::number(row));
            return;
        }
        const QString text = item->text();
        Q_EMIT list->itemDoubleClicked(item);
        answer(QStringLiteral("ok again ") + text);
    }

    void account(const QString &path)
    {
        child<QAction>("actionWP_abschliessen")->trigger();
        auto *window = m_window.findChild<AccountWindow *>();
        if (!window) {
            answer(QStringLiteral("fail account: no window"));
            return;
        }
        const bool saved = window->savePdf(path);
        const QString summary = window->account().summary();
        window->close();
        answer((saved ? QStringLiteral("ok account ") : QStringLiteral("fail account ")) + summary);
    }

    void resend()
    {
        child<QAction>("actionSendepuffer_senden")->trigger();
        answer(QStringLiteral("ok resend"));
    }

    void lists()
    {
        for (const char *name :
             {"UhrlistWidget", "SendlistWidget", "failListWidget", "statuslistWidget"})
            answer(QStringLiteral("list ") + QLatin1String(name) + QStringLiteral(": ") +
                   texts(child<QListWidget>(name)));
        answer(QStringLiteral("ok lists"));
    }

    void portal()
    {
        const auto *label = child<QLabel>("portallabel");
        answer(QStringLiteral("ok portal ") + label->text() + QStringLiteral(" {") +
               label->styleSheet() + QLatin1Char('}'));
    }

    // The help dialog is closed by closeModal(), which keeps its last line.
    void help()
    {
        m_helpLine.clear();
        child<QAction>("actionHilfe")->trigger();
        answer((m_helpLine.isEmpty() ? QStringLiteral("fail help") : QStringLiteral("ok help ")) +
               m_helpLine);
    }

    // "Konfiguration laden" opened and left open, as an operator who looks for the file; the
    // answer names it once it shows.
    void openFileDialog()
    {
        m_keepFileDialog = true;
        // The dialog's own event loop runs from here until it closes: the answer comes from a
        // timer inside it, and so do the next orders.
        auto *lookout = new QTimer(this);
        lookout->setInterval(50);
        connect(lookout, &QTimer::timeout, this, [lookout, tries = 0]() mutable {
            QWidget *modal = QApplication::activeModalWidget();
            const bool shown = qobject_cast<QFileDialog *>(modal) && modal->isVisible();
            if (!shown && ++tries < 400)
                return;
            answer(
                (shown ? QStringLiteral("ok dialog-open ") : QStringLiteral("fail dialog-open ")) +
                (modal ? modal->windowTitle() : QString()));
            lookout->stop();
            lookout->deleteLater();
        });
        lookout->start();
        QTimer::singleShot(0, &m_window, [this] {
            QMetaObject::invokeMethod(&m_window, "on_actionKonfiguration_laden_triggered");
        });
    }

    void closeFileDialog()
    {
        m_keepFileDialog = false;
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog)
            dialog->reject();
        answer(dialog ? QStringLiteral("ok dialog-close") : QStringLiteral("fail dialog-close"));
    }

    // Closes the modal dialog on top, once it has been seen twice (its own event loop runs).
    void closeModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            m_sighted = nullptr;
            return;
        }
        if (m_keepFileDialog && qobject_cast<QFileDialog *>(modal))
            return;
        if (modal != m_sighted) {
            m_sighted = modal;
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            answer(QStringLiteral("box: ") + box->windowTitle() + QStringLiteral(": ") +
                   oneLine(box->text()));
            box->done(box->standardButtons() & QMessageBox::Yes ? QMessageBox::Yes
                                                                : QMessageBox::Ok);
        } else if (auto *ports = modal->findChild<QComboBox *>(QStringLiteral("ComcomboBox"))) {
            for (int i = 0; i < ports->count(); ++i)
                m_portDialogItems << ports->itemText(i);
            ports->setCurrentText(m_choosePort);
            static_cast<QDialog *>(modal)->accept();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            if (auto *text = modal->findChild<QTextBrowser *>(QStringLiteral("textBrowser")))
                m_helpLine = text->toPlainText().section(QLatin1Char('\n'), -1);
            answer(QStringLiteral("box: ") + dialog->windowTitle());
            dialog->accept();
        }
        m_sighted = nullptr;
    }

    MainWindow &m_window;
    QTimer m_boxes;
    QPointer<QWidget> m_sighted;
    bool m_keepFileDialog = false;
    QStringList m_portDialogItems;
    QString m_helpLine;
    QString m_choosePort;
};

} // namespace

int main(int argc, char *argv[])
{
    scaleWithTheDisplay(); // as the program
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    // As the program does: from here on messages go to the file "log".
    qInstallMessageHandler(logMessageHandler);
    Timekeeper timekeeper(window);
    std::thread([&timekeeper] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromLocal8Bit(line.c_str()).trimmed();
            QMetaObject::invokeMethod(
                &timekeeper, [&timekeeper, text] { timekeeper.order(text); }, Qt::QueuedConnection);
        }
    }).detach();
    answer(QStringLiteral("ok ready"));
    return application.exec();
}
