#pragma once

#include "online/failuretext.h"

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

// What an address check tells about the event address. Only a refusal stops the checks: the
// portal's own word that the event or the key is wrong. Everything else (a server error, a
// timeout, a page nobody asked for) says nothing about the event, and the next check may pass.
struct AddressCheckVerdict
{
    enum Outcome {
        Passed,      // 200 with an empty body
        Unreachable, // no answer, or an answer that is no verdict on the event
        Refused,     // 200 with a text, or 401, 403, 404: the event or the key is wrong
    };
    Outcome outcome = Unreachable;
    // Why, for the label's tip and the notice, in German: "Portal meldet Fehler 500", the
    // portal's own words, or why the request failed.
    QString reason;
};
// `httpStatus` 0 with `networkError` set: the request failed without an answer.
AddressCheckVerdict judgeAddressCheck(int httpStatus, const QByteArray &body,
                                      const QString &networkError,
                                      FailurePeer peer = FailurePeer::Portal);
