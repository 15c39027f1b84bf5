#pragma once

#include "dispatch/ledgerevent.h"
#include "online/portalprotocol.h"

#include <QString>

// What the operator confirmed with Enter or "senden", before anything is sent.
struct Confirmation
{
    bool eventAddressSet = false;
    QString startNumber;
    bool clockTimeWaiting = false; // a free clock time is in the list
    QString stageItem;             // "WP 7", empty when none is chosen
    QString timeType;
    bool startNumberInFlight = false; // a record of this number still waits for its answer
};

// The lines of the single "Hinweis" box, in the order of the checks; empty when the
// confirmation may be sent.
QString confirmationProblems(const Confirmation &confirmation);

// One send, as the send rules receive it from a confirmation or a resend.
struct SendRequest
{
    QString startNumber;
    QString clockLine;
    QString stage; // stage number, "7"
    QString timeType;
    bool clockLineDamaged = false;  // its record failed its checksum
    bool earlyStartReports = false; // "msg_checkBox"
    bool stageWatchOn = false;      // "WPStateButton"
    int timesInLine = -1;           // what timesInClockLine gives for it; -1: not counted yet
    bool reportedBefore = false;    // its early-start report has gone out already
};

// What the send rules do with it.
struct SendPlan
{
    enum Action {
        Delete, // start number "0": the clock time goes, nothing is sent
        Refuse, // the clock line holds no time that could be sent
        Send,
    };
    Action action = Refuse;
    QString refusal;               // the "Hinweis" text of a refusal
    bool earlyStartReport = false; // before the records
    bool timingServiceRecord = false;
    QString nettozeit;
    QString reducedTimeType;
};

SendPlan planSend(const SendRequest &request);

// What the send desk does with the portal's verdict on a time record. The start number field
// is never touched: the number left it with its record at Enter.
struct VerdictEffects
{
    RecordResult result = RecordResult::NotStored; // journaled and applied to the record's time
    bool listMessage = false;                      // the message on top of the status list
    bool alert = false;                            // a red notice: the time was not stored
    bool logRefusal = false;
};
VerdictEffects portalVerdictEffects(PortalVerdict::Outcome outcome);
