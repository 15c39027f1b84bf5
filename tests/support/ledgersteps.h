#pragma once

// A day of a timekeeper against the time ledger, step by step, written as a string of step
// letters, for the property test and its fuzz target. After every step the journal the ledger
// wrote, read back by a fresh ledger, must give exactly the ledger's state; and the fresh journal
// a start would keep of that state must give what the journal leaves at the end of its run.
// Header only, on the rules alone.
//
//   c  a clock line          w  one with a wrong checksum   n  noise, no time in it
//   v  one with a wrong checksum and no time left to read
//   m  two records merged     e  a time typed in            S  Enter on the topmost time
//   0  "0" on it              T  the bottom time double-clicked to the top
//   f  the bottom failure entry sent again                  b  the top sent entry brought back
//   W  "Zeilen ohne Zeit entfernen"                         d  the journal's last line repeated
//   the oldest record in flight answered:  s stored  N notice  r refused  R redirect, other 2xx
//                                          x 500  t timeout
//   K  a restart (the journal read back, kept afresh)        D  a restart on the next day
#include "dispatch/sendplan.h"
#include "dispatch/sendrules.h"
#include "dispatch/timeledger.h"
#include "journal/journalevent.h"
#include "journal/journalrecovery.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <memory>

class LedgerSteps
{
public:
    static constexpr const char *alphabet = "cwvnmeS0TfbWdsNrRxtKD";

    LedgerSteps() : m_now(QDate(2026, 12, 15), QTime(9, 0), Qt::OffsetFromUTC, 3600)
    {
        m_journal.bytes = journalHeader(m_now);
        startLedger();
    }

    // Runs one step; false (with `problem` set) when the journal read back differs.
    bool step(char letter)
    {
        m_now = m_now.addMSecs(1234);
        switch (letter) {
        case 'c':
            m_ledger->receiveClockLine(nextTime(), false, m_now);
            break;
        case 'w':
            m_ledger->receiveClockLine(nextTime(), true, m_now);
            break;
        case 'v':
            m_ledger->receiveClockLine(nextTime().replace(2, 1, QLatin1Char(';')), true, m_now);
            break;
        case 'n':
            m_ledger->receiveClockLine(QStringLiteral("\x01?x"), false, m_now);
            break;
        case 'm':
            m_ledger->receiveClockLine(nextTime() + QStringLiteral("\r\nABC") + nextTime(), false,
                                       m_now);
            break;
        case 'e':
            m_ledger->enterTime(QStringLiteral("Zeiteingabe    ") + nextTime(), m_now);
            break;
        case 'S':
            confirm(QString::number(++m_car));
            break;
        case '0':
            confirm(QStringLiteral("0"));
            break;
        case 'T':
            if (!m_ledger->state().clockTimes().isEmpty())
                m_ledger->moveToTop(m_ledger->state().clockTimes().constLast().clockId);
            break;
        case 'f':
            if (!m_ledger->state().failures().isEmpty()) {
                const FailureEntry entry = m_ledger->state().failures().constLast();
                m_ledger->resendFailure(entry.recordId, valueOf(entry.clockLine, entry.timeType));
            }
            break;
        case 'b':
            if (m_ledger->state().sentCount() > 0)
                m_ledger->bringBack(m_ledger->state().sentEntry(0).id);
            break;
        case 'W':
            m_ledger->sweepLinesWithoutTime();
            break;
        case 'd': {
            // The last event line again, as a damaged copy might hold it.
            const int end = m_journal.bytes.lastIndexOf('\n', m_journal.bytes.size() - 2);
            const QByteArray last = m_journal.bytes.mid(end + 1);
            if (!last.contains("\"journal\""))
                m_journal.bytes += last;
            break;
        }
        case 's':
            answer(RecordResult::Confirmed, QStringLiteral("Zeit gespeichert"));
            break;
        case 'N':
            answer(RecordResult::Returned, QStringLiteral("Meldung: gesperrt"));
            break;
        case 'r':
            answer(RecordResult::NotStored, QStringLiteral("Zeit bereits vorhanden"));
            break;
        case 'R':
            answer(RecordResult::Rejected, QString());
            break;
        case 'x':
            answer(RecordResult::Failed, QStringLiteral("Portal meldet Fehler 500"));
            break;
        case 't':
            answer(RecordResult::Failed, QStringLiteral("Portal antwortet nicht (15 s)"));
            break;
        case 'K':
            restart();
            break;
        case 'D':
            m_now = m_now.addDays(1);
            restart();
            break;
        default:
            return true;
        }
        return readsBackTheSame();
    }

    bool run(const QByteArray &steps)
    {
        for (const char letter : steps)
            if (!step(letter))
                return false;
        return true;
    }

    const TimeLedger &ledger() const { return *m_ledger; }
    const QByteArray &journal() const { return m_journal.bytes; }
    // Every journal of the day, oldest first, as the folder keeps them: those a restart set
    // aside, and the one being written.
    QVector<QByteArray> journals() const { return m_earlier + QVector<QByteArray>{journal()}; }
    QDate today() const { return m_now.date(); }
    QString problem;

private:
    struct MemoryJournal : JournalSink
    {
        QByteArray bytes;
        void write(const JournalEvent &event) override { bytes += journalLine(event); }
    };

    void startLedger()
    {
        m_ledger = std::make_unique<TimeLedger>();
        JournalDamage damage;
        replayJournal(m_journal.bytes, *m_ledger, damage);
        m_ledger->setJournal(&m_journal);
    }

    // As the window starts: the journal read and kept afresh with its open state, then the run
    // begins on today.
    void restart()
    {
        const RecoveredJournal state = recoverJournal(m_journal.bytes);
        m_earlier << m_journal.bytes;
        m_journal.bytes = freshJournal(state, m_now);
        m_ledger = std::make_unique<TimeLedger>();
        m_ledger->restore(state);
        m_ledger->setJournal(&m_journal);
        m_ledger->startRun(m_now.date());
    }

    QString nextTime()
    {
        ++m_second;
        return QTime(10, 0).addSecs(m_second).toString(QStringLiteral("hh:mm:ss")) +
               QStringLiteral(".") + QString::number(m_second % 10);
    }

    static QString valueOf(const QString &clockLine, const QString &timeType)
    {
        return timeValue(readClockTime(clockLine), timeType).nettozeit;
    }

    // Enter with a number: a held time is confirmed with Yes, a line that cannot be sent is
    // refused, "0" deletes.
    void confirm(const QString &number)
    {
        const bool deletion = number == QLatin1String("0");
        const LedgerState &state = m_ledger->state();
        const quint64 clockId = deletion ? state.topmostEntry() : state.topmostTime();
        if (clockId == 0 || state.hasStartNumberInFlight(number))
            return;
        const OpenClockTime time = *state.clockTime(clockId);
        SendRequest request{number, time.clockLine, QStringLiteral("3"), QStringLiteral("ZIEL")};
        request.clockLineDamaged = time.checksumWrong;
        const SendPlan plan = planSend(request);
        if (plan.action == SendPlan::Delete)
            m_ledger->deleteTime(clockId);
        else if (plan.action == SendPlan::Send)
            m_ledger->sendTime(clockId, {number, request.stage, request.timeType, time.clockLine},
                               plan.nettozeit);
    }

    void answer(RecordResult result, const QString &message)
    {
        const auto &inFlight = m_ledger->state().recordsInFlight();
        if (!inFlight.empty())
            m_ledger->settle(inFlight.begin()->first, result, message);
    }

    bool readsBackTheSame()
    {
        TimeLedger readBack;
        JournalDamage damage;
        replayJournal(m_journal.bytes, readBack, damage);
        if (damage.isDamaged())
            problem = QStringLiteral("journal damaged: ") + damage.description();
        else if (readBack.state().clockTimes() != m_ledger->state().clockTimes())
            problem = QStringLiteral("clock times differ");
        else if (readBack.state().failures() != m_ledger->state().failures())
            problem = QStringLiteral("failure entries differ");
        else if (readBack.state().recordsInFlight() != m_ledger->state().recordsInFlight())
            problem = QStringLiteral("records in flight differ");
        else if (readBack.state().lastClockId() != m_ledger->state().lastClockId() ||
                 readBack.state().lastRecordId() != m_ledger->state().lastRecordId())
            problem = QStringLiteral("ids differ");
        else if (!keptFreshAsItEnds(readBack))
            problem = QStringLiteral("the fresh journal differs from the run's end");
        return problem.isEmpty();
    }

    // The live ledger's open state, written as a start writes it and read back, records in
    // flight included, against `readBack` ended as a start ends it.
    bool keptFreshAsItEnds(TimeLedger &readBack) const
    {
        const RecoveredJournal fresh = recoverJournal(freshJournal(*m_ledger, m_now));
        readBack.endOfRun();
        return !fresh.damage.isDamaged() && fresh.clockTimes == readBack.state().clockTimes() &&
               fresh.failures == readBack.state().failures() &&
               fresh.highestClockId == m_ledger->state().lastClockId() &&
               fresh.highestRecordId == m_ledger->state().lastRecordId();
    }

    MemoryJournal m_journal;
    QVector<QByteArray> m_earlier; // the journals of the runs before
    std::unique_ptr<TimeLedger> m_ledger;
    QDateTime m_now;
    int m_second = 0;
    int m_car = 0;
};
