#pragma once

#include <QString>

// Who did not answer: every reason names it, "Portal …" or "Zeitnahmedienst …".
enum class FailurePeer { Portal, TimingService };

// Why a request failed, in the terms the operator can act on.
enum class FailureCause {
    Refused,      // nobody takes the connection at the address: portal down or wrong address
    HostNotFound, // the address's name is unknown: mistyped, or no internet
    Closed,       // the peer ended the connection before its answer was complete
    Timeout,      // no answer in time
    Untrusted,    // the TLS handshake failed: a certificate nobody trusts
    NoNetwork,    // the computer's own network is down
    Proxy,        // the proxy in between failed
    TooLarge,     // the answer exceeded what the program reads of one
    Cancelled,    // ended on purpose, neither by the network nor by a timeout
    BadAddress,   // not an address the program sends to (no http or https)
    BadAnswer,    // not an HTTP answer
    HttpError,    // the peer answered with an error status
    Other,
};

// The German reason. `detail` is the seconds of a Timeout and the status of an HttpError, 0
// where it is not known. It never holds an address or a server's words: either may carry the key.
QString failureText(FailureCause cause, FailurePeer peer, int detail = 0);

// The cause a QNetworkReply::NetworkError stands for, looked up by its enumerator's name as Qt's
// meta-object gives it ("ConnectionRefusedError"), so that live errors and the names older
// versions stored go through the one table; this library has no Qt Network. `*status` becomes
// the HTTP status the error stands for, or 0. False for a name that is no such error.
bool failureCauseOfErrorName(const QString &name, FailureCause *cause, int *status);

// A failure reason as older versions stored it in the journal, in the German text of today: an
// error's enumerator name ("ConnectionRefusedError") or a bare HTTP error status ("Status 503",
// "Status: 503"). Anything else, also a status with the portal's message after it, comes back
// unchanged. Older versions stored their own timeouts as "OperationCanceledError", the 15 s
// without a byte and the 30 s deadline of a record alike: it reads as a timeout of unknown length.
QString failureReasonFromJournal(const QString &stored, FailurePeer peer = FailurePeer::Portal);

// What an answer with a status other than 200 says, for the operator: "Portal meldet Fehler 503",
// or for a status below 400 "Portal antwortet mit Status 302", and after it the answer's own
// words where they are a line of plain text. A page of HTML is never shown: its words are markup,
// not a reason.
QString statusAnswerText(int status, const QString &body, FailurePeer peer);
