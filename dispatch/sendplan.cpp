#include "dispatch/sendplan.h"

#include "dispatch/sendrules.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

bool breaksEntries(const QString &startNumber)
{
    // "|" separates the fields of a failure entry; a line break would split an entry.
    return startNumber.contains(QLatin1Char('|')) || startNumber.contains(QLatin1Char('\n')) ||
           startNumber.contains(QLatin1Char('\r'));
}

} // namespace

QString confirmationProblems(const Confirmation &confirmation)
{
    QString message;
    if (!confirmation.eventAddressSet)
        message += tr("kein Server angegeben\n");
    if (confirmation.startNumber.isEmpty())
        message += tr("keine Startnummer vergeben\n");
    else if (breaksEntries(confirmation.startNumber))
        message += tr("Startnummer darf kein \"|\" und keinen Zeilenumbruch enthalten\n");
    else if (confirmation.startNumberInFlight)
        message += tr("Startnummer %1 wird noch gesendet\n").arg(confirmation.startNumber);
    if (!confirmation.clockTimeWaiting)
        message += tr("keine Zeit vorhanden\n");
    if (confirmation.stageItem.isEmpty())
        message += tr("keine WP gewählt\n");
    if (confirmation.timeType.isEmpty())
        message += tr("keine Zeitart gewählt");
    return message;
}

SendPlan planSend(const SendRequest &request)
{
    SendPlan plan;
    if (request.startNumber == QLatin1String("0")) {
        plan.action = SendPlan::Delete;
        return plan;
    }
    const ClockTime time = readClockTime(request.clockLine);
    // A line holding two times is two records run together: which one belongs to the car is
    // not for the program to guess.
    const int times =
        request.timesInLine >= 0 ? request.timesInLine : timesInClockLine(request.clockLine);
    const bool merged = times > 1;
    if (!time.complete || request.clockLineDamaged || merged) {
        plan.action = SendPlan::Refuse;
        if (request.clockLineDamaged)
            plan.refusal = tr("Prüfsumme falsch in der Zeile \"%1\": Zeit bitte von Hand "
                              "eingeben")
                               .arg(request.clockLine);
        else if (merged)
            plan.refusal = tr("mehrere Zeiten in der Zeile \"%1\": Zeit bitte von Hand "
                              "eingeben")
                               .arg(request.clockLine);
        else
            plan.refusal = tr("keine gültige Zeit in der Zeile \"%1\"").arg(request.clockLine);
        return plan;
    }
    const TimeValue value = timeValue(time, request.timeType);
    plan.action = SendPlan::Send;
    // One report a start: a resend or a second try of the same time sends none.
    plan.earlyStartReport =
        value.earlyStart && request.earlyStartReports && !request.reportedBefore;
    plan.timingServiceRecord = request.stageWatchOn;
    plan.nettozeit = value.nettozeit;
    plan.reducedTimeType = reducedTimeType(request.timeType);
    return plan;
}

VerdictEffects portalVerdictEffects(PortalVerdict::Outcome outcome)
{
    VerdictEffects effects;
    switch (outcome) {
    case PortalVerdict::Confirmed:
        effects.result = RecordResult::Confirmed;
        effects.listMessage = true;
        break;
    case PortalVerdict::Notice:
    case PortalVerdict::NotStored:
        // Nothing stored: held under its number, so that the next car's Enter cannot take it
        // unasked (the field is empty for the next number by then).
        effects.result = RecordResult::NotStored;
        effects.listMessage = true;
        effects.alert = true;
        effects.logRefusal = true;
        break;
    case PortalVerdict::Rejected:
        // A page that is neither a verdict nor an error the network layer saw (a redirect, a
        // maintenance page): not stored, so the record waits in the failure list.
        effects.result = RecordResult::Failed;
        effects.alert = true;
        effects.logRefusal = true;
        break;
    }
    return effects;
}
