// The portal and timing service requests, their replies, and the stage state watch.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "dispatch/portalrecords.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"
#include "ui/mainwindow.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QMessageBox>
#include <QNetworkReply>

namespace {

int httpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

void MainWindow::showPortalStatusBox(int status, const QString &body)
{
    showPlainMessage(this, QMessageBox::Information, tr("Fehler"),
                     tr("Status: %1 ").arg(status) + shownOutsideText(body));
}

void MainWindow::sendData(QString Startnummer, QString nettozeit, QString WP, QString Zeitart,
                          QString Zeitstring)
{
    const QByteArray body = portalTimeRecordBody(m_apiKey, WP, Zeitart, nettozeit, Startnummer);
    if (m_eventAddress.isEmpty())
        return;
    QNetworkReply *reply = m_worker.post(m_eventAddress, body);
    auto *entry = new QListWidgetItem(sentTimesEntry(Zeitart, Startnummer, Zeitstring));
    ui->SendlistWidget->insertItem(0, entry);

    PortalRecord record = m_recordToSend.value_or(PortalRecord{Startnummer, WP, Zeitart, Zeitstring});
    record.sentItem = entry;
    reply->setProperty("record", m_portalRecords.add(record));
}

void MainWindow::sendMessage(QString Startnummer, QString WP, QString)
{
    m_worker.mypost(m_eventAddress, earlyStartReportBody(m_apiKey, WP, Startnummer));
}

void MainWindow::checkurl()
{
    m_worker.urlcheck(m_eventAddress, addressCheckBody(m_apiKey));
}

void MainWindow::checkurl_success(QNetworkReply *reply)
{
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

void MainWindow::checkurl_failed(QNetworkReply *)
{
    ui->portallabel->setStyleSheet(QStringLiteral("background-color: red"));
}

void MainWindow::post_success(QNetworkReply *reply)
{
    if (reply->property("name").toString() == QLatin1String("mypost")) {
        if (httpStatus(reply) != 200)
            return;
        const QByteArray body = reply->readAll();
        qInfo() << loggedOutsideText(QString::fromUtf8(body));
        const TimingReply answer = readTimingReply(body);
        qInfo() << loggedOutsideText(answer.updatedAt);
        const QString row = shownOutsideText(drivingTimeRow(answer, false));
        qInfo() << loggedOutsideText(row);
        if (!answer.status.isEmpty()) {
            ui->returnListWidget->insertItem(0, row);
            ui->returnListWidget->item(0)->setData(Qt::DecorationRole, answer.updatedAt);
        }
        return;
    }

    const int status = httpStatus(reply);
    const QByteArray body = reply->readAll();
    std::optional<PortalRecord> record = takePortalRecord(reply);
    if (status != 200) {
        if (record) {
            delete record->sentItem;
            releaseClockTime(*record);
        }
        showPortalStatusBox(status, QString::fromUtf8(body));
        return;
    }
    const PortalReply answer = readPortalReply(body);
    if (answer.status != 201) {
        if (record)
            releaseClockTime(*record);
        return;
    }
    if (confirmsTime(answer)) {
        if (record) {
            if (ui->StartNrlineEdit->text() == record->startNumber)
                ui->StartNrlineEdit->clear();
            if (record->sentItem)
                record->sentItem->setBackground(QBrush(Qt::green));
            delete record->clockItem;
        }
    } else if (record) {
        releaseClockTime(*record);
    }
    ui->StartNrlineEdit->setFocus(Qt::OtherFocusReason);
    ui->statuslistWidget->insertItem(0, answer.msg);
}

void MainWindow::post_failed(QNetworkReply *reply)
{
    std::optional<PortalRecord> record = takePortalRecord(reply);
    if (!record)
        return;
    if (ui->StartNrlineEdit->text() == record->startNumber)
        ui->StartNrlineEdit->clear();
    ui->failListWidget->insertItem(0, failureEntry(*record));
    delete record->sentItem;
    delete record->clockItem;
}

void MainWindow::sendTime(QString Startnummer, QString nettozeit, QString WP, QString Zeitart)
{
    const QString store = m_timingServiceBase + QStringLiteral("/api/store");
    if (Zeitart == QLatin1String("START")) {
        m_worker.mypost(store, startTimeBody(m_eventDirectory, m_apiKey, WP, Startnummer, nettozeit));
    } else if (Zeitart == QLatin1String("ZIEL")) {
        qInfo() << loggedOutsideText(
            QString::fromUtf8(finishTimeLogBody(m_eventDirectory, WP, Startnummer, nettozeit)));
        m_worker.put(store, finishTimeBody(m_eventDirectory, m_apiKey, WP, Startnummer, nettozeit));
    }
}

void MainWindow::checkaccess()
{
    m_worker.accesscheck(m_timingServiceBase + QStringLiteral("/api/check"),
                         accessCheckBody(m_eventDirectory));
}

void MainWindow::put_success(QNetworkReply *reply)
{
    if (!ui->WPStateButton->isChecked() || httpStatus(reply) != 200)
        return;
    const TimingReply answer = readTimingReply(reply->readAll());
    ui->returnListWidget->insertItem(0, shownOutsideText(drivingTimeRow(answer, true)));
}

void MainWindow::updateWpState()
{
    std::optional<QString> cursor;
    if (ui->returnListWidget->count() > 0) {
        cursor = ui->returnListWidget->item(0)->data(Qt::DecorationRole).toString();
        qInfo() << loggedOutsideText(*cursor);
    }
    m_worker.mypost(m_timingServiceBase + QStringLiteral("/api/state"),
                    stageStatePollBody(m_eventDirectory, m_apiKey, m_currentStage, cursor));
}

void MainWindow::on_WPStateButton_toggled(bool)
{
    if (ui->WPStateButton->isChecked()) {
        ui->WPStateButton->setText(tr("Status verbunden"));
        qInfo("checked");
    } else {
        ui->WPStateButton->setText(tr("WP Status"));
        qInfo("not checked");
    }
}
