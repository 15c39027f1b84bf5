// The portal and timing service requests, their replies, and the stage state watch.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "dispatch/timeledger.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QMessageBox>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QSignalBlocker>

namespace {

int httpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The error's name, not its text: Qt's texts can hold the whole address, password included.
QString networkErrorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

void MainWindow::showPortalStatusBox(int status, const QString &body)
{
    showPlainMessage(this, QMessageBox::Information, tr("Fehler"),
                     tr("Status: %1 ").arg(status) + shownOutsideText(body));
}

QNetworkReply *MainWindow::sendData(QString Startnummer, QString nettozeit, QString WP,
                                    QString Zeitart, QString)
{
    const QByteArray body = portalTimeRecordBody(m_apiKey, WP, Zeitart, nettozeit, Startnummer);
    if (m_eventAddress.isEmpty())
        return nullptr;
    return m_worker.post(m_eventAddress, body);
}

void MainWindow::sendMessage(QString Startnummer, QString WP, QString)
{
    m_worker.mypost(m_eventAddress, earlyStartReportBody(m_apiKey, WP, Startnummer));
}

void MainWindow::checkurl()
{
    // One check at a time: on a slow link, checks that pile up would hold every connection
    // to the portal, and the times would wait behind them.
    if (m_addressCheck)
        return;
    m_addressCheck = m_worker.urlcheck(m_eventAddress, addressCheckBody(m_apiKey));
    m_addressCheck->setProperty("address", m_eventAddress);
}

bool MainWindow::isStaleAddressCheck(QNetworkReply *reply) const
{
    const QVariant address = reply->property("address");
    return address.isValid() && address.toString() != m_eventAddress;
}

void MainWindow::checkurl_success(QNetworkReply *reply)
{
    // An answer about an address that has been replaced since says nothing about the event.
    if (isStaleAddressCheck(reply))
        return;
    const int status = httpStatus(reply);
    const QString body = QString::fromUtf8(reply->readAll());
    if (status == 200 && body.isEmpty()) {
        ui->portallabel->setStyleSheet(QStringLiteral("background-color: lightgreen"));
        return;
    }
    // Ends the per-second check until the event data are set again.
    ui->portallabel->setText(tr("Veranstaltungsdaten auswählen"));
    showPortalStatusBox(status, body);
}

void MainWindow::checkurl_failed(QNetworkReply *reply)
{
    if (isStaleAddressCheck(reply))
        return;
    ui->portallabel->setStyleSheet(QStringLiteral("background-color: red"));
}

void MainWindow::post_success(QNetworkReply *reply)
{
    if (reply->property("name").toString() == QLatin1String("mypost"))
        takeTimingServiceAnswer(reply);
    else
        takePortalAnswer(reply);
}

void MainWindow::takeTimingServiceAnswer(QNetworkReply *reply)
{
    if (httpStatus(reply) != 200)
        return;
    const QByteArray body = reply->readAll();
    const TimingReply answer = readTimingReply(body);
    if (answer.isEmpty())
        return;
    qInfo() << loggedOutsideText(QString::fromUtf8(body));
    qInfo() << loggedOutsideText(answer.updatedAt);
    const QString row = shownOutsideText(drivingTimeRow(answer, false));
    qInfo() << loggedOutsideText(row);
    if (!answer.status.isEmpty()) {
        ui->returnListWidget->insertItem(0, row);
        ui->returnListWidget->item(0)->setData(Qt::DecorationRole, answer.updatedAt);
    }
}

void MainWindow::takePortalAnswer(QNetworkReply *reply)
{
    PortalVerdict verdict = judgePortalReply(httpStatus(reply), reply->readAll());
    // The portal's words are outside text: shown cut, and logged cut and masked.
    verdict.message = shownOutsideText(verdict.message);
    const VerdictEffects effects = portalVerdictEffects(verdict.outcome);
    const std::optional<quint64> id = recordIdOf(reply);
    const auto &inFlight = m_ledger->recordsInFlight();
    const auto found = id ? inFlight.find(*id) : inFlight.end();
    bool backToTheFailures = false;
    QString startNumber;
    if (found != inFlight.end()) {
        const RecordInFlight record = found->second;
        // Journaled before the window shows the answer: a kill in between leaves it in flight.
        m_ledger->settle(*id, effects.result, verdict.message);
        if (effects.clearStartNumber && ui->StartNrlineEdit->text() == record.entry.startNumber)
            ui->StartNrlineEdit->clear();
        if (effects.logRefusal)
            qWarning().noquote() << QStringLiteral(
                                        "Zeit nicht gespeichert: Startnummer %1, WP %2: %3")
                                        .arg(record.entry.startNumber, record.entry.stage,
                                             loggedOutsideText(verdict.message));
        backToTheFailures = record.clockId == 0 && (effects.result == RecordResult::Returned ||
                                                    effects.result == RecordResult::Rejected);
        startNumber = record.entry.startNumber;
    }
    if (effects.showErrorBox) {
        showPortalStatusBox(httpStatus(reply), verdict.message);
    } else {
        if (effects.focusStartNumber)
            ui->StartNrlineEdit->setFocus(Qt::OtherFocusReason);
        if (effects.listMessage)
            ui->statuslistWidget->insertItem(0, verdict.message);
    }
    // A resent record keeps its fields in the failure list; the status list says why.
    if (backToTheFailures)
        ui->statuslistWidget->insertItem(
            0, tr("Sendepuffer: Startnummer %1 nicht gespeichert (Status %2): %3")
                   .arg(shownOutsideText(startNumber))
                   .arg(httpStatus(reply))
                   .arg(verdict.message));
}

void MainWindow::post_failed(QNetworkReply *reply)
{
    const std::optional<quint64> id = recordIdOf(reply);
    const auto &inFlight = m_ledger->recordsInFlight();
    const auto found = id ? inFlight.find(*id) : inFlight.end();
    if (found == inFlight.end())
        return;
    const FailureEntry entry = found->second.entry;
    m_ledger->settle(*id, RecordResult::Failed, networkErrorName(reply->error()));
    if (ui->StartNrlineEdit->text() == entry.startNumber)
        ui->StartNrlineEdit->clear();
    qWarning().noquote()
        << QStringLiteral("Zeit nicht gesendet, im Sendepuffer: Startnummer %1, WP %2, %3: %4")
               .arg(entry.startNumber, entry.stage, entry.timeType,
                    networkErrorName(reply->error()));
}

void MainWindow::sendTime(QString Startnummer, QString nettozeit, QString WP, QString Zeitart)
{
    if (m_timingServiceBase.isEmpty())
        return;
    const QString store = m_timingServiceBase + QStringLiteral("/api/store");
    if (Zeitart == QLatin1String("START")) {
        m_worker.mypost(store,
                        startTimeBody(m_eventDirectory, m_apiKey, WP, Startnummer, nettozeit));
    } else if (Zeitart == QLatin1String("ZIEL")) {
        qInfo() << loggedOutsideText(
            QString::fromUtf8(finishTimeLogBody(m_eventDirectory, WP, Startnummer, nettozeit)));
        m_worker.put(store, finishTimeBody(m_eventDirectory, m_apiKey, WP, Startnummer, nettozeit));
    }
}

void MainWindow::checkaccess()
{
    if (m_timingServiceBase.isEmpty())
        return;
    m_worker.accesscheck(m_timingServiceBase + QStringLiteral("/api/check"),
                         accessCheckBody(m_eventDirectory));
}

void MainWindow::put_success(QNetworkReply *reply)
{
    if (!ui->WPStateButton->isChecked() || httpStatus(reply) != 200)
        return;
    const TimingReply answer = readTimingReply(reply->readAll());
    if (answer.isEmpty())
        return;
    ui->returnListWidget->insertItem(0, shownOutsideText(drivingTimeRow(answer, true)));
}

void MainWindow::updateWpState()
{
    if (m_timingServiceBase.isEmpty())
        return;
    // One poll at a time, like the address check.
    if (m_stagePoll)
        return;
    std::optional<QString> cursor;
    if (ui->returnListWidget->count() > 0) {
        cursor = ui->returnListWidget->item(0)->data(Qt::DecorationRole).toString();
        qInfo() << loggedOutsideText(*cursor);
    }
    m_stagePoll =
        m_worker.poll(m_timingServiceBase + QStringLiteral("/api/state"),
                      stageStatePollBody(m_eventDirectory, m_apiKey, m_currentStage, cursor));
}

void MainWindow::on_WPStateButton_toggled(bool)
{
    if (ui->WPStateButton->isChecked() && m_timingServiceBase.isEmpty()) {
        {
            // Unchecked quietly: the button keeps its text, the log gets no "not checked".
            const QSignalBlocker quiet(ui->WPStateButton);
            ui->WPStateButton->setChecked(false);
        }
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"),
                         tr("Kein Zeitnahmedienst eingestellt: WP Status braucht seine Adresse. "
                            "Sie wird unter \"Veranstaltungsdaten\" eingetragen oder mit einer "
                            "Konfiguration (\"Zeitnahmedienst\") geladen."));
        return;
    }
    if (ui->WPStateButton->isChecked()) {
        ui->WPStateButton->setText(tr("Status verbunden"));
        qInfo("checked");
    } else {
        ui->WPStateButton->setText(tr("WP Status"));
        qInfo("not checked");
    }
}
