/*
 * Brings up the demonstration step by step and stops at the first step that reports failure, with
 * the reason in *error. The order matters: the event file holds the address of the server started
 * first, and connectClock() chooses the line that the simulator has opened. The main window is
 * worked from outside through object names and a slot name, so renaming one of those in the
 * program breaks this at run time, not when compiling.
 */
#include "demonstration.h"

#include "modaldialogs.h"
#include "testserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSettings>

const QString Demonstration::stage = QStringLiteral("1");
const QString Demonstration::firstTimeType = QStringLiteral("START Rundkurs");

Demonstration::Demonstration() : standIn(QStringLiteral("rallye-demo"), QStringLiteral("demo-key"))
{
}

bool Demonstration::start(QString *error)
{
    // The stand-in presents the test certificate; only this process trusts it.
    TestServer::trustTestCertificate();
    if (!standIn.start()) {
        *error = QStringLiteral("the portal stand-in could not listen on 127.0.0.1");
        return false;
    }
    if (!clock.open()) {
        *error = clock.errorString();
        return false;
    }
    clock.setChecksums(true);
    window.show();

    // The event, as an organiser's ".konf" file would bring it.
    m_eventFile = m_files.filePath(QStringLiteral("demo.konf"));
    {
        // The inner block destroys the QSettings at its end, which writes the values to disk.
        // Without it loadEvent() could read a file that is still incomplete.
        QSettings settings(m_eventFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("OnlinePortal"), standIn.portalBase());
        settings.setValue(QStringLiteral("VerzeichnisName"), standIn.eventDirectory());
        settings.setValue(QStringLiteral("ApiKey"), standIn.apiKey());
        settings.setValue(QStringLiteral("WP"), stage);
        settings.setValue(QStringLiteral("Zeitart"), firstTimeType);
        settings.setValue(QStringLiteral("Zeitnahmedienst"), standIn.timingServiceBase());
    }
    loadEvent();

    if (!connectClock()) {
        *error = QStringLiteral("the program could not open the clock line ") + clock.lineName();
        return false;
    }
    window.findChild<QPushButton *>(QStringLiteral("WPStateButton"))->setChecked(true);
    return true;
}

void Demonstration::loadEvent()
{
    // The call goes by name and argument type, so a changed signature gives only a run-time
    // warning and the event stays unloaded.
    QMetaObject::invokeMethod(&window, "loadSettings", Q_ARG(QString, m_eventFile));
}

bool Demonstration::connectClock()
{
    // A pseudo-terminal is not among the system's serial ports: add it to the port dialog.
    ModalDialogs dialogs;
    const QString line = clock.lineName();
    // This has to be set up before the click below, which brings up the dialog it fills in and
    // accepts. The line name is captured by value.
    dialogs.then([line](QWidget *modal) {
        auto *ports = modal->findChild<QComboBox *>(QStringLiteral("ComcomboBox"));
        if (ports->findText(line) < 0)
            ports->addItem(line);
        ports->setCurrentText(line);
        static_cast<QDialog *>(modal)->accept();
    });
    auto *connectButton = window.findChild<QPushButton *>(QStringLiteral("connectButton"));
    connectButton->click();
    QApplication::setActiveWindow(&window);
    // The button's checked state is taken as the sign that the line was opened.
    return connectButton->isChecked();
}
