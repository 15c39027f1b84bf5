#pragma once

#include "online/failuretext.h"

#include <QNetworkReply>
#include <QString>

// Why the program itself ended a reply. Qt reports every abort() as OperationCanceledError, so
// the program marks its own reason on the reply before it aborts it.
struct OwnAbort
{
    enum class Reason { None, Timeout, TooLarge };
    Reason reason = Reason::None;
    int timeoutSeconds = 0; // of a Timeout: the timeout's length, rounded up
};

// Marks the reply as ended by a timeout of `timeoutMs` and aborts it; nothing for a reply that
// has finished already.
void abortForTimeout(QNetworkReply *reply, int timeoutMs);
// Marks the reply as ended for a body over the program's bound and aborts it.
void abortAsTooLarge(QNetworkReply *reply);
// What the program marked on the reply; Reason::None when it did not end it.
OwnAbort ownAbortOf(const QNetworkReply *reply);

// Why a request failed, in German, for the operator, the failure list, the journal and the
// account: its error, its HTTP status (0 if none), what the program ended it for, and who it
// went to. Never the address or the server's words, which may carry the key. An error status
// (>= 400) is the reason whatever error Qt reports with it. Empty for a request that did not
// fail (NoError and no error status).
QString failureReason(QNetworkReply::NetworkError error, int httpStatus, const OwnAbort &own,
                      FailurePeer peer);
// The same, read from a finished reply.
QString failureReason(const QNetworkReply *reply, FailurePeer peer);
