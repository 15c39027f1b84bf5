#pragma once

#include "clocksimulator.h"
#include "portalstandin.h"
#include "ui/mainwindow.h"

#include <QTemporaryDir>

// The real main window wired to a simulated clock and a local portal and timing service, the
// way an operator would set it up: the event loaded from a configuration file, the clock
// connected through the port dialog, the stage watch switched on.
class Demonstration : public QObject
{
    Q_OBJECT
public:
    Demonstration();

    bool start(QString *error);
    // Loads the event's configuration file, as "Konfiguration laden" does.
    void loadEvent();

    MainWindow window;
    PortalStandIn standIn;
    ClockSimulator clock;

    static const QString stage;
    static const QString firstTimeType;

private:
    bool connectClock();

    QTemporaryDir m_files;
    QString m_eventFile;
};
