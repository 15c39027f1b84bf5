/*
 * Compares entries of the ledger's state, words the damage found in a journal and counts what a
 * journal brought back. The comparisons list their fields by hand, so a new field has to be added
 * there or a difference in it goes unnoticed.
 */
#include "dispatch/ledgerstate.h"

#include "dispatch/sendrules.h"

#include <QStringList>

#include <algorithm>

bool OpenClockTime::operator==(const OpenClockTime &other) const
{
    return clockId == other.clockId && clockLine == other.clockLine && at == other.at &&
           checksumWrong == other.checksumWrong && recordId == other.recordId &&
           held == other.held && heldMessage == other.heldMessage &&
           heldStartNumber == other.heldStartNumber && earlierDay == other.earlierDay &&
           storedUnder == other.storedUnder && reported == other.reported;
}

// The order of sending is left out: two records with the same content are equal even if sent at
// different places in the sequence.
bool RecordInFlight::operator==(const RecordInFlight &other) const
{
    return clockId == other.clockId && entry == other.entry;
}

bool FailureEntry::operator==(const FailureEntry &other) const
{
    return recordId == other.recordId && stage == other.stage && timeType == other.timeType &&
           startNumber == other.startNumber && clockLine == other.clockLine &&
           reason == other.reason && at == other.at && reported == other.reported &&
           event == other.event;
}

bool JournalDamage::isDamaged() const
{
    return unreadableLines > 0 || lastLineCutOff || headerMissing || newerVersion > 0 ||
           reusedClockIds > 0;
}

// Collects one part for each kind of damage and joins them: a missing header and two unreadable
// lines give "Kopfzeile fehlt; 2 unlesbare Zeilen".
QString JournalDamage::description() const
{
    QStringList parts;
    if (headerMissing)
        parts << QStringLiteral("Kopfzeile fehlt");
    if (unreadableLines == 1)
        parts << QStringLiteral("1 unlesbare Zeile");
    else if (unreadableLines > 1)
        parts << QStringLiteral("%1 unlesbare Zeilen").arg(unreadableLines);
    if (lastLineCutOff)
        parts << QStringLiteral("letzte Zeile abgeschnitten");
    if (newerVersion > 0)
        parts << QStringLiteral("Format einer neueren Version (%1)").arg(newerVersion);
    if (reusedClockIds > 0)
        parts << QStringLiteral("%1 Uhrzeit(en) unter schon vergebener Nummer, neu nummeriert")
                     .arg(reusedClockIds);
    return parts.join(QStringLiteral("; "));
}

// One line with a time, one of noise, one with a wrong checksum and two failures give 2 + 2 = 4.
int RecoveredJournal::restoredCount() const
{
    const auto times =
        std::count_if(clockTimes.begin(), clockTimes.end(), [](const OpenClockTime &open) {
            return open.checksumWrong || timesInClockLine(open.clockLine) > 0;
        });
    // unansweredRecords is not added, since those records are already among the failures and would
    // count twice.
    return int(times) + failures.size();
}

QString unansweredReason()
{
    return QStringLiteral("keine Antwort vor dem Programmende");
}
