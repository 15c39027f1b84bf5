// The portal and timing service requests, their replies, and the stage state watch.
#include "app/outsidetext.h"
#include "app/plainmessagebox.h"
#include "dispatch/listmarks.h"
#include "dispatch/portalrecords.h"
#include "journal/journalevent.h"
#include "online/portalprotocol.h"
#include "online/timingservice.h"
#include "ui/mainwindow.h"
#include "ui/noticebox.h"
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

// How the journal keeps a portal answer: a refused time is held, a notice or an error page
// leaves it free in the clock time list again.
RecordResult journalResultOf(PortalVerdict::Outcome outcome)
{
    switch (outcome) {
    case PortalVerdict::Confirmed:
        return RecordResult::Confirmed;
    case PortalVerdict::NotStored:
        return RecordResult::NotStored;
    case PortalVerdict::Notice:
    case PortalVerdict::Rejected:
        break;
    }
    return RecordResult::Returned;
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
    const PortalRecord record =
        m_recordToSend.value_or(PortalRecord{Startnummer, WP, Zeitart, Zeitstring});
    const quint64 id = m_portalRecords.add(record);
    // Journaled before it leaves: a kill in between leaves the time open, not lost.
    const quint64 clockId = m_resending ? 0 : clockIdOf(m_clockItemToSend);
    if (m_resending) {
        journal(JournalEvent::resent(id, m_resending->stage, m_resending->timeType,
                                     m_resending->startNumber, m_resending->clockLine));
        m_resending.reset();
    }
    journal(JournalEvent::recordSent(id, clockId, record.stage, record.timeType, record.startNumber,
                                     nettozeit, record.clockLine, RequestKind::Portal));

    QNetworkReply *reply = m_worker.post(m_eventAddress, body);
    auto *entry = new QListWidgetItem(sentTimesEntry(Zeitart, Startnummer, Zeitstring));
    ui->SendlistWidget->insertItem(0, entry);
    entry->setData(RecordIdRole, id);
    if (clockId != 0)
        entry->setData(ClockIdRole, clockId);
    markInFlight(m_clockItemToSend, id);
    reply->setProperty("record", id);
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
    if (reply->property("name").toString() == QLatin1String("mypost")) {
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
        return;
    }

    PortalVerdict verdict = judgePortalReply(httpStatus(reply), reply->readAll());
    // The portal's words are outside text: shown cut, and logged cut and masked.
    verdict.message = shownOutsideText(verdict.message);
    const std::optional<quint64> id = recordIdOf(reply);
    const std::optional<PortalRecord> record = id ? m_portalRecords.take(*id) : std::nullopt;
    QListWidgetItem *sentItem = record ? findRecordItem(ui->SendlistWidget, *id) : nullptr;
    QListWidgetItem *clockItem = record ? findRecordItem(ui->UhrlistWidget, *id) : nullptr;
    // Journaled before the window shows the answer: a kill in between leaves it in flight.
    if (record) {
        const RecordResult result = journalResultOf(verdict.outcome);
        // A resent record's time that comes back free is a clock time of its own from now on,
        // journaled before the outcome, so that a kill in between cannot lose it.
        if (result == RecordResult::Returned && clockItem && clockIdOf(clockItem) == 0) {
            const quint64 clockId = newClockId();
            journal(JournalEvent::manualEntry(clockId, record->clockLine));
            clockItem->setData(ClockIdRole, clockId);
        }
        journal(JournalEvent::outcome(*id, result, verdict.message));
    }
    // From now on the sent times entry is an ordinary entry.
    if (sentItem)
        sentItem->setData(RecordIdRole, QVariant());

    switch (verdict.outcome) {
    case PortalVerdict::Rejected:
        delete sentItem;
        releaseClockTime(clockItem, record);
        showPortalStatusBox(httpStatus(reply), verdict.message);
        return;
    case PortalVerdict::NotStored:
        // The portal has refused this time: it must not go to the next car with the next
        // Enter, so it waits, held and marked, until the operator decides.
        markNotStored(sentItem, verdict.message);
        if (clockItem) {
            clockItem->setText(record->clockLine);
            markHeld(clockItem, verdict.message);
        }
        if (record)
            qWarning().noquote() << QStringLiteral(
                                        "Zeit nicht gespeichert: Startnummer %1, WP %2: %3")
                                        .arg(record->startNumber, record->stage,
                                             loggedOutsideText(verdict.message));
        ui->statuslistWidget->insertItem(0, verdict.message);
        return;
    case PortalVerdict::Confirmed:
        if (record) {
            if (ui->StartNrlineEdit->text() == record->startNumber)
                ui->StartNrlineEdit->clear();
            if (sentItem)
                sentItem->setBackground(QBrush(Qt::green));
            delete clockItem;
        }
        break;
    case PortalVerdict::Notice:
        releaseClockTime(clockItem, record);
        break;
    }
    ui->StartNrlineEdit->setFocus(Qt::OtherFocusReason);
    ui->statuslistWidget->insertItem(0, verdict.message);
}

void MainWindow::releaseClockTime(QListWidgetItem *clockItem,
                                  const std::optional<PortalRecord> &record)
{
    if (!clockItem || !record)
        return;
    markFree(clockItem);
    // A resent record's placeholder shows the record's own time again.
    clockItem->setText(record->clockLine);
}

void MainWindow::post_failed(QNetworkReply *reply)
{
    const std::optional<quint64> id = recordIdOf(reply);
    const std::optional<PortalRecord> record = id ? m_portalRecords.take(*id) : std::nullopt;
    if (!record)
        return;
    journal(JournalEvent::outcome(*id, RecordResult::Failed, networkErrorName(reply->error())));
    if (ui->StartNrlineEdit->text() == record->startNumber)
        ui->StartNrlineEdit->clear();
    ui->failListWidget->insertItem(0, failureEntry(*record));
    qWarning().noquote()
        << QStringLiteral("Zeit nicht gesendet, im Sendepuffer: Startnummer %1, WP %2, %3: %4")
               .arg(record->startNumber, record->stage, record->timeType,
                    networkErrorName(reply->error()));
    delete findRecordItem(ui->SendlistWidget, *id);
    delete findRecordItem(ui->UhrlistWidget, *id);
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
        showNotice(this, tr("Kein Zeitnahmedienst eingestellt: WP Status braucht seine Adresse. "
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
