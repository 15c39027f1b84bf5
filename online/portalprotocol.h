#pragma once

#include "journal/journalevent.h"

#include <QByteArray>
#include <QString>

// The three portal requests. A null value (never set) goes as the bare key, an empty one as
// "key=".
QByteArray portalTimeRecordBody(const QString &apiKey, const QString &stage,
                                const QString &reducedTimeType, const QString &nettozeit,
                                const QString &startNumber);
QByteArray earlyStartReportBody(const QString &apiKey, const QString &stage,
                                const QString &startNumber);
QByteArray addressCheckBody(const QString &apiKey);

// A portal time record's reply: "status" as an integer (0 unless a whole number), "msg" as
// text (empty unless a string).
struct PortalReply
{
    int status = 0;
    QString msg;
};
PortalReply readPortalReply(const QByteArray &body);

// A confirmation whose message begins with "Meld" is a notice, not a stored time.
bool confirmsTime(const PortalReply &reply);

// What became of a portal time record, judged from its finished reply.
struct PortalVerdict
{
    enum Outcome {
        Confirmed, // 201, the time is stored
        Notice,    // 201 whose message begins with "Meld": listed, nothing stored
        NotStored, // 200 whose "status" is not 201, or no JSON object: the portal refused it
        Rejected,  // an HTTP status other than 200 with a body: shown in the "Fehler" box
    };
    Outcome outcome = NotStored;
    // The portal's "msg"; for a refusal without one, the start of the body.
    QString message;
};
PortalVerdict judgePortalReply(int httpStatus, const QByteArray &body);

// What the window does with the portal's verdict on a time record.
struct VerdictEffects
{
    RecordResult result = RecordResult::NotStored; // journaled and applied to the record's time
    bool clearStartNumber = false;                 // the number it was sent under, if still typed
    bool showErrorBox = false;                     // "Fehler" with the status and the body
    bool listMessage = false;                      // the message on top of the status list
    bool focusStartNumber = false;
    bool logRefusal = false;
};
VerdictEffects portalVerdictEffects(PortalVerdict::Outcome outcome);
