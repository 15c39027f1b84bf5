#include "station/station.h"

#include "app/noticeboard.h"
#include "app/outsidetext.h"
#include "app/regularfile.h"
#include "clock/clocklink.h"
#include "config/keptevent.h"
#include "dispatch/senddesk.h"
#include "dispatch/timeledger.h"
#include "journal/journalevent.h"
#include "journal/journalfiles.h"
#include "journal/journalrecovery.h"
#include "journal/journalreserve.h"
#include "journal/journalwriter.h"
#include "journal/stageaccount.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QStorageInfo>
#include <QTimerEvent>

namespace {

// How often a reserve given up is made again once the disk has room for it.
constexpr qint64 reserveRetryMs = 60 * 1000;

} // namespace

Station::Station(QObject *parent)
    : QObject(parent), m_clockLink(new ClockLink(this)), m_ledger(new TimeLedger(this)),
      m_notices(new NoticeBoard(this)), m_desk(new SendDesk(*m_ledger, m_worker, *m_notices, this))
{
    m_clockLink->setObjectName(QStringLiteral("clockLink"));
    m_ledger->setObjectName(QStringLiteral("timeLedger"));
    m_notices->setObjectName(QStringLiteral("noticeBoard"));
    m_desk->setObjectName(QStringLiteral("sendDesk"));

    connect(m_clockLink, &ClockLink::linesReceived, this, &Station::takeClockLines);
    connect(m_clockLink, &ClockLink::lost, this, [this](const QString &reason) {
        const QString message = tr("Verbindung zur Uhr an %1 verloren: %2")
                                    .arg(m_clockLink->portName(), shownOutsideText(reason));
        qWarning().noquote() << message;
        Q_EMIT statusLine(message);
        m_notices->alert(message, {NoticeCause::Clock, 0});
        // What the link does now, in the list below what happened.
        Q_EMIT statusLine(tr("%1 wird wieder geöffnet …").arg(m_clockLink->portName()));
    });
    connect(m_clockLink, &ClockLink::stateChanged, this, [this] {
        if (m_clockLink->isOpen())
            m_notices->settle({NoticeCause::Clock, 0});
    });
    connect(m_clockLink, &ClockLink::reconnected, this, [this] {
        const QString message = tr("Uhr an %1 wieder verbunden").arg(m_clockLink->portName());
        qInfo().noquote() << message;
        Q_EMIT statusLine(message);
        m_notices->settle({NoticeCause::Clock, 0});
    });
    // A record lost on the line is told at once, while the car is still in mind.
    connect(&m_ledger->notifier(), &LedgerNotifier::runningNumbersSkipped, this,
            [this](int first, int last) {
                const QString text = skippedRunningNumbersText(first, last);
                qWarning().noquote() << text;
                Q_EMIT statusLine(text);
                m_notices->alert(text, {NoticeCause::RunningNumbers, quint64(first)});
            });
    connect(m_desk, &SendDesk::statusLine, this, &Station::statusLine);
}

Station::~Station() = default;

void Station::takeClockLines(const QVector<ClockLine> &lines)
{
    for (const ClockLine &line : lines) {
        if (line.droppedBytes > 0)
            qWarning().noquote()
                << tr("Uhr: Datensatz länger als %1 Bytes, die ersten %2 Bytes verworfen")
                       .arg(MaxRecordBytes)
                       .arg(line.droppedBytes);
        if (line.checksumWrong)
            qWarning().noquote()
                << tr("Uhr: Prüfsumme falsch im Datensatz %1").arg(loggedBytes(line.record));
        // Into the journal before it is shown: a time on the screen survives a crash.
        m_ledger->receiveClockLine(line.text, line.checksumWrong);
    }
}

quint64 Station::enterTime(const QString &clockLine)
{
    const quint64 clockId = m_ledger->enterTime(clockLine);
    // A time typed in from the strip is what a lost record's notice asks for.
    m_notices->settleOldest(NoticeCause::RunningNumbers);
    return clockId;
}

void Station::start(const QString &folder)
{
    m_folder = folder;
    const JournalStart start = startJournal(folder);
    for (const QString &message : start.messages)
        startMessage(message, true);
    m_journal = std::make_unique<JournalWriter>(start.journalPath);
    m_journal->setFailureHandler([this] { journalFailed(); });
    // A run header the disk had no room for at the start goes before the first event.
    const bool opened =
        start.runHeader.isEmpty() ? m_journal->open() : m_journal->startRun(start.runHeader);
    if (!opened)
        journalFailed();
    m_reserve = std::make_unique<JournalReserve>(folder);
    if (!m_reserve->make())
        qInfo().noquote() << tr("Keine Reserve neben dem Journal (%1): zu wenig Platz auf dem "
                                "Datenträger oder keine gewöhnliche Datei")
                                 .arg(m_reserve->path());
    restore(start.recovered);
    // The event of this folder comes back with its times, and so does its clock port.
    m_desk->keepEventAt(keptEventPath(folder));
    startClockPort();
    m_tick.start(m_worker.timings().tickMs, this);
}

void Station::startClockPort()
{
    m_keptClockPortPath = keptClockPortPath(m_folder);
    QString problem;
    const std::optional<KeptClockPort> kept = readKeptClockPort(m_keptClockPortPath, &problem);
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
    if (kept) {
        m_keptPortName = kept->portName;
        m_keptPortOpen = kept->open;
        m_clockLink->choosePort(kept->portName);
    }
    // Kept from here on: what the operator chooses, and a port that opens or is lost. Closing
    // at the program's end leaves it open for the next start; only disconnectClock() does not.
    connect(m_clockLink, &ClockLink::portChosen, this, [this](const QString &portName) {
        if (m_clockLink->state() == ClockLink::State::Closed)
            keepClockPort(portName, false);
    });
    connect(m_clockLink, &ClockLink::stateChanged, this, [this](ClockLink::State state) {
        // As the operator chose it: the serial port shortens "/dev/ttyUSB0" to "ttyUSB0".
        if (state != ClockLink::State::Closed)
            keepClockPort(m_clockLink->chosenPort(), true);
    });
    // Once the event loop runs: the window shows first, and a port that takes its time to open
    // does not hold up the start.
    if (kept && kept->open)
        QMetaObject::invokeMethod(this, &Station::reopenClockPort, Qt::QueuedConnection);
}

void Station::reopenClockPort()
{
    // Opened meanwhile (by the operator), or closed by the operator: nothing to do.
    if (m_clockLink->state() != ClockLink::State::Closed || !m_keptPortOpen)
        return;
    const QString port = m_clockLink->chosenPort();
    const QString reopening = tr("%1 wird wieder geöffnet …").arg(port);
    qInfo().noquote() << reopening;
    Q_EMIT statusLine(reopening);
    m_clockLink->reopen();
    if (m_clockLink->state() != ClockLink::State::Lost)
        return;
    // Not there yet (an adapter plugged in later): looked for as a lost port is, and said once.
    const QString waiting =
        tr("%1 ist noch nicht da (%2): wird geöffnet, sobald die Schnittstelle da ist")
            .arg(port, shownOutsideText(m_clockLink->lossReason()));
    qWarning().noquote() << waiting;
    Q_EMIT statusLine(waiting);
    m_notices->raise(waiting);
}

void Station::disconnectClock()
{
    m_clockLink->close();
    keepClockPort(m_clockLink->chosenPort(), false);
}

void Station::keepClockPort(const QString &portName, bool open)
{
    if (portName.isEmpty() || (portName == m_keptPortName && open == m_keptPortOpen))
        return;
    m_keptPortName = portName;
    m_keptPortOpen = open;
    const QString problem = ::keepClockPort(m_keptClockPortPath, {portName, open});
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
}

void Station::restore(const RecoveredJournal &recovered)
{
    // The journal's start has written this state afresh; what changes from here is journaled.
    m_ledger->restore(recovered);
    m_ledger->setJournal(m_journal.get());
    const int earlierDay = m_ledger->startRun(QDate::currentDate());
    const int restored = recovered.restoredCount();
    if (restored == 0)
        return;
    QString text = restored == 1 ? tr("1 Zeit aus dem Journal wiederhergestellt")
                                 : tr("%1 Zeiten aus dem Journal wiederhergestellt").arg(restored);
    if (!recovered.failures.isEmpty())
        text += tr(", davon %1 im Sendepuffer").arg(recovered.failures.size());
    if (earlierDay > 0)
        text += tr(", %1 von einem früheren Tag (zurückgehalten)").arg(earlierDay);
    startMessage(text);
    Q_EMIT statusLine(text);
    m_notices->raise(text);
}

void Station::startMessage(const QString &text, bool warning)
{
    if (warning)
        qWarning().noquote() << text;
    else
        qInfo().noquote() << text;
    m_startMessages.append({text, warning});
}

void Station::logStart()
{
    for (const auto &message : qAsConst(m_startMessages)) {
        if (message.second)
            qWarning().noquote() << message.first;
        else
            qInfo().noquote() << message.first;
    }
    m_startMessages.clear();
}

void Station::continueRunningNumbers()
{
    QStringList problems;
    const QVector<QByteArray> journals = readJournalFiles(m_folder, &problems);
    m_ledger->continueRunningNumbers(lastRunningNumber(journals, QDate::currentDate()));
    // The stage watch knows the day's starts and finishes again.
    QVector<JournalEvent> events;
    for (const QByteArray &journal : journals)
        events += journalEvents(journal);
    m_desk->recallStages(events, QDate::currentDate());
}

void Station::setTimings(const Timings &timings)
{
    m_worker.setTimings(timings);
    if (m_tick.isActive())
        m_tick.start(timings.tickMs, this);
    m_clockLink->setRetryInterval(timings.portRetryMs);
}

void Station::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_tick.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    catchUpJournal();
    m_desk->tick();
}

int Station::unconfirmedTimes() const
{
    return m_ledger->state().unconfirmed();
}

void Station::showJournalFailure()
{
    // One red line and one notice while the journal is not whole: sending goes on, and a notice
    // per clock line would hide everything else.
    if (m_journalProblem)
        return;
    m_journalProblem = true;
    const QString text = m_journal->errorString();
    qWarning().noquote() << text;
    Q_EMIT journalProblem(text);
    m_notices->alert(text + tr(" Die Zeiten werden weiter gesendet; was nicht geschrieben werden "
                               "kann, wird nachgetragen, sobald es wieder geht."),
                     {NoticeCause::Journal, 0});
}

void Station::catchUpJournal()
{
    if (!m_journal)
        return;
    if (!m_journal->isWhole()) {
        const int waiting = m_journal->waitingEvents();
        if (!writeWaitingEvents()) {
            showJournalFailure();
            return;
        }
        // The red line says that the journal is whole again.
        const QString text =
            waiting == 1
                ? tr("Journal wieder vollständig: 1 Ereignis nachgetragen")
                : tr("Journal wieder vollständig: %1 Ereignisse nachgetragen").arg(waiting);
        qInfo().noquote() << text;
        m_journalProblem = false;
        Q_EMIT journalWhole(text);
        m_notices->settle({NoticeCause::Journal, 0});
    }
    // At most once a second onto the disk, and only after something was written.
    if (m_journal->hasUnsyncedEvents() && !m_journal->syncToDisk())
        showJournalFailure();
    remakeReserve();
}

bool Station::diskFull() const
{
    return m_journal->errorCause() == fileWriteProblem(QFileDevice::ResourceError, QString()) ||
           QStorageInfo(m_folder).bytesAvailable() == 0; // Windows' own words for it
}

void Station::journalFailed()
{
    if (writeWaitingEvents())
        return;
    showJournalFailure();
}

// A full disk: the reserve's room goes to the journal at once, and the operator hears of it while
// there is still room for the day.
bool Station::writeWaitingEvents()
{
    if (m_journal->catchUp())
        return true;
    if (!m_reserve || !m_reserve->isHeld() || !diskFull() || !m_reserve->giveUp())
        return false;
    m_reserveGivenUp.start();
    const QString text =
        tr("Datenträger voll: Zeitlotse hat seine Reserve (%1 MB neben dem Journal) freigegeben, "
           "das Journal wird weiter geschrieben. Bitte jetzt Platz schaffen (Dateien auf diesem "
           "Datenträger löschen) oder nach dieser WP in einem Ordner auf einem anderen "
           "Datenträger (USB-Stick) weitermachen.")
            .arg(m_reserve->bytes() / (1024 * 1024));
    qWarning().noquote() << text;
    Q_EMIT statusLine(text);
    m_notices->alert(text);
    return m_journal->catchUp();
}

void Station::remakeReserve()
{
    if (!m_reserve || m_reserve->isHeld() || !m_reserveGivenUp.isValid() ||
        m_reserveGivenUp.elapsed() < reserveRetryMs)
        return;
    m_reserveGivenUp.start();
    if (m_journal->isWhole() && m_reserve->make()) {
        m_reserveGivenUp.invalidate();
        const QString text = tr("Wieder Platz auf dem Datenträger: die Reserve neben dem "
                                "Journal ist neu angelegt");
        qInfo().noquote() << text;
        Q_EMIT statusLine(text);
    }
}

void Station::syncJournal()
{
    if (m_journal)
        m_journal->syncToDisk();
}

QString Station::journalNotWhole() const
{
    const int waiting = m_journal ? m_journal->waitingEvents() : 0;
    if (waiting == 0)
        return QString();
    const QString events =
        waiting == 1 ? tr("1 Ereignis ist") : tr("%1 Ereignisse sind").arg(waiting);
    return tr("Das Journal ist nicht vollständig (%1): %2 noch nicht geschrieben.")
        .arg(m_journal->errorCause(), events);
}

int Station::waitingJournalEvents() const
{
    return m_journal ? m_journal->waitingEvents() : 0;
}

// The window never closes while events wait (the operator makes room first), so this only has
// work left at the session's end or on a request to end: what can be written is written and put
// onto the disk, at once, since the system ends the process soon after.
bool Station::finishJournal()
{
    if (!m_journal)
        return true;
    if (!m_journal->isWhole() && !writeWaitingEvents()) {
        qWarning().noquote() << tr("Zeitlotse endet, Journal nicht vollständig (%1): %2 "
                                   "Ereignis(se) nicht geschrieben")
                                    .arg(m_journal->errorCause())
                                    .arg(m_journal->waitingEvents());
        m_journal->syncToDisk();
        return false;
    }
    return m_journal->syncToDisk();
}
