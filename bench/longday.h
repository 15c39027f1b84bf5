#pragma once

#include "journal/journalevent.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>

namespace Measure {

// A day of a rally as the window journals it: every car's time confirmed, one in twenty failed
// and resent, one in fifty answered without being stored and sent again, one in a hundred
// deleted.
inline QByteArray longDay(int events)
{
    QDateTime at(QDate(2026, 12, 16), QTime(7, 0), Qt::OffsetFromUTC, 3600);
    QByteArrayList lines;
    quint64 clockId = 0, recordId = 0;
    const auto add = [&](const JournalEvent &event) { lines << journalLine(event); };
    for (int car = 1; lines.size() < events; ++car) {
        at = at.addMSecs(4000);
        const QString line = at.time().toString(QStringLiteral("hh:mm:ss.zz"));
        const QString startNumber = QString::number(car % 180 + 1);
        const QString value = QString::number(at.time().msecsSinceStartOfDay() / 1000) + ".0";
        add(JournalEvent::clockLineReceived(++clockId, line, at));
        if (car % 100 == 0) {
            add(JournalEvent::deleted(clockId, at));
            continue;
        }
        add(JournalEvent::recordSent(++recordId, clockId, "7", "ZIEL", startNumber, value, line,
                                     RequestKind::Portal, at));
        if (car % 20 == 0) {
            add(JournalEvent::outcome(recordId, RecordResult::Failed, "Host not found", at));
            add(JournalEvent::resent(++recordId, "7", "ZIEL", startNumber, line, at));
            add(JournalEvent::recordSent(recordId, 0, "7", "ZIEL", startNumber, value, line,
                                         RequestKind::Portal, at));
        } else if (car % 50 == 0) {
            add(JournalEvent::outcome(recordId, RecordResult::NotStored,
                                      "Meldung: Startnummer unbekannt", at));
            add(JournalEvent::recordSent(++recordId, clockId, "7", "ZIEL", startNumber, value, line,
                                         RequestKind::Portal, at));
        }
        add(JournalEvent::outcome(recordId, RecordResult::Confirmed, "Zeit gespeichert", at));
    }
    // Cut off after the last event wanted: whatever was under way then is still open.
    return journalHeader(QDateTime(QDate(2026, 12, 16), QTime(7, 0), Qt::OffsetFromUTC, 3600)) +
           lines.mid(0, events).join();
}

} // namespace Measure
