#include "journal/journalexport.h"

#include "app/regularfile.h"
#include "app/secrets.h"
#include "journal/journalevent.h"
#include "journal/journalwriter.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

struct ExportedRecord
{
    JournalEvent sent;
    QDate dayTaken;
    bool answered = false;
    RecordResult result = RecordResult::Confirmed;
    QString message;
};

// The time as the clock printed it, with all its digits: "14:03:27.41".
QString timeOfDay(const QString &clockLine)
{
    static const QRegularExpression time(QStringLiteral("\\d{1,2}:\\d\\d:\\d\\d(\\.\\d+)?"));
    return time.match(clockLine).captured();
}

// The day a time was taken when its arrival is not in the journals (a failure entry sent again):
// a time of day later than the moment it was sent by more than half a day was taken the day
// before. A driving time is no time of day.
QDate dayTakenBySending(const JournalEvent &sent)
{
    const QDate sentDay = sent.at.date();
    if (sent.timeType.startsWith(QLatin1String("FAHRZEIT")))
        return sentDay;
    const QTime taken = QTime::fromString(timeOfDay(sent.clockLine).section(QLatin1Char('.'), 0, 0),
                                          QStringLiteral("H:mm:ss"));
    if (taken.isValid() && sent.at.time().secsTo(taken) > 12 * 60 * 60)
        return sentDay.addDays(-1);
    return sentDay;
}

QString resultText(const ExportedRecord &record)
{
    if (!record.answered)
        return QStringLiteral("keine Antwort");
    switch (record.result) {
    case RecordResult::Confirmed:
        return QString::fromUtf8("bestätigt");
    case RecordResult::NotStored:
    case RecordResult::Returned:
    case RecordResult::Rejected:
        return QStringLiteral("nicht gespeichert");
    case RecordResult::Failed:
        return QStringLiteral("fehlgeschlagen");
    }
    return QString();
}

} // namespace

QString csvField(const QString &text)
{
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.at(0)))
        field.prepend(QLatin1Char('\''));
    if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
        field = QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
    return field;
}

QByteArray recordsCsv(const QVector<QByteArray> &journals, const QDate &date)
{
    QVector<ExportedRecord> records;
    QHash<quint64, int> latestByRecordId; // index into records
    QSet<QString> seen;                   // record id and time sent
    // The day each clock time arrived, by clock id and, for a failure entry sent again, which
    // carries no clock id, by its clock line.
    QHash<quint64, QDate> arrivedById;
    QHash<QString, QDate> arrivedByLine;

    for (const QByteArray &journal : journals) {
        for (const QByteArray &line : journal.split('\n')) {
            const JournalLine read = readJournalLine(line.trimmed());
            if (read.kind != JournalLine::Event)
                continue;
            const JournalEvent &event = read.event;
            if (event.kind == JournalEventKind::ClockLine ||
                event.kind == JournalEventKind::ManualEntry) {
                arrivedById.insert(event.clockId, event.at.date());
                arrivedByLine.insert(event.clockLine, event.at.date());
            } else if (event.kind == JournalEventKind::RecordSent &&
                       event.request == RequestKind::Portal) {
                const QString key = QString::number(event.recordId) + QLatin1Char(' ') +
                                    event.at.toString(Qt::ISODateWithMs);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                ExportedRecord record;
                record.sent = event;
                record.dayTaken = arrivedById.value(
                    event.clockId, arrivedByLine.value(event.clockLine, dayTakenBySending(event)));
                arrivedByLine.insert(event.clockLine, record.dayTaken);
                latestByRecordId.insert(event.recordId, records.size());
                records << record;
            } else if (event.kind == JournalEventKind::Outcome) {
                const auto found = latestByRecordId.constFind(event.recordId);
                if (found == latestByRecordId.constEnd())
                    continue;
                ExportedRecord &record = records[*found];
                record.answered = true;
                record.result = event.result;
                record.message = event.message;
            }
        }
    }

    QString csv =
        QStringLiteral("Datum;Uhrzeit;Zeitwert;Startnummer;WP;Zeitart;Ergebnis;Meldung\r\n");
    for (const ExportedRecord &record : records) {
        const JournalEvent &sent = record.sent;
        if (record.dayTaken != date)
            continue;
        const QStringList fields = {record.dayTaken.toString(QStringLiteral("dd.MM.yyyy")),
                                    timeOfDay(sent.clockLine),
                                    sent.timeValue,
                                    sent.startNumber,
                                    sent.stage,
                                    sent.timeType,
                                    resultText(record),
                                    record.message};
        QStringList quoted;
        // A journal of an earlier version may hold a key that a reply echoed.
        for (const QString &field : fields)
            quoted << csvField(withoutSecrets(field));
        csv += quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
}

bool writeExportFile(const QString &path, const QByteArray &content, QString *problem)
{
    *problem = notARegularFile(path);
    if (!problem->isEmpty())
        return false;
    return saveWhole(path, content, problem);
}
