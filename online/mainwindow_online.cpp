// The portal and the timing service as the window shows them: the event address with its
// reachability, and the stage state watch.
#include "dispatch/senddesk.h"
#include "net/addresspolicy.h"
#include "ui/listmarks.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::showReachability()
{
    const QString address = m_desk->eventAddress();
    const QString waiting = m_desk->waitingEventAddress();
    QString look;
    QString tip;
    // The label shows the event address as long as there is one, whatever its checks say; a kept
    // one that waits for the operator's word with its day.
    if (!address.isEmpty()) {
        ui->portallabel->setText(withoutCredentials(address));
    } else if (!waiting.isEmpty()) {
        ui->portallabel->setText(
            tr("%1 (%2, nicht bestätigt)").arg(withoutCredentials(waiting), keptEventDayText()));
        tip = tr("Aufbewahrte Veranstaltung eines anderen Tages: es wird nichts an sie gesendet, "
                 "bis sie unter \"Veranstaltungsdaten\" bestätigt oder eine Konfiguration "
                 "geladen wird.");
    } else {
        ui->portallabel->setText(tr("Veranstaltungsdaten auswählen"));
    }
    switch (m_desk->reachability()) {
    case SendDesk::Reachability::NoEvent:
    case SendDesk::Reachability::Unchecked:
        break;
    case SendDesk::Reachability::Reachable:
        look = QStringLiteral("background-color: lightgreen");
        break;
    case SendDesk::Reachability::Unreachable:
        look = QStringLiteral("background-color: red");
        tip = tr("nicht erreichbar: %1").arg(m_desk->reachabilityReason());
        break;
    case SendDesk::Reachability::Refused:
        look = QStringLiteral("background-color: red");
        tip = tr("abgewiesen, Veranstaltungsdaten prüfen: %1").arg(m_desk->reachabilityReason());
        break;
    }
    if (ui->portallabel->styleSheet() != look)
        ui->portallabel->setStyleSheet(look);
    ui->portallabel->setToolTip(tip.isEmpty() ? tip : plainToolTip(tip));
}

void MainWindow::on_WPStateButton_toggled(bool checked)
{
    m_desk->setStageWatch(checked);
    focusStartNumber();
}
