/*
 * Turns failure causes, Qt error names and stored journal strings into short German reasons. A
 * name is looked up in one constant table, which yields a cause and, where the error fixes one, an
 * HTTP status; failureText then words the pair, so a stored name reads like a live error. Journal
 * text that fits neither a bare status nor a known name passes through as it was. Answers with an
 * unwelcome status share the same wording and may add the body's words.
 */
#include "online/failuretext.h"

#include <QLatin1String>
#include <QRegularExpression>

namespace {

struct ErrorName
{
    // Compared whole and case-sensitively, so it has to be spelled exactly as Qt's enumerator.
    const char *name;
    FailureCause cause;
    int status; // the HTTP status Qt gives this error for, where it is only one
};

// Every QNetworkReply::NetworkError of Qt 5.15 but NoError, by its enumerator's name.
const ErrorName errorNames[] = {
    {"ConnectionRefusedError", FailureCause::Refused, 0},
    {"RemoteHostClosedError", FailureCause::Closed, 0},
    {"HostNotFoundError", FailureCause::HostNotFound, 0},
    {"TimeoutError", FailureCause::Timeout, 0},
    {"OperationCanceledError", FailureCause::Cancelled, 0},
    {"SslHandshakeFailedError", FailureCause::Untrusted, 0},
    {"TemporaryNetworkFailureError", FailureCause::NoNetwork, 0},
    {"NetworkSessionFailedError", FailureCause::NoNetwork, 0},
    {"BackgroundRequestNotAllowedError", FailureCause::NoNetwork, 0},
    {"TooManyRedirectsError", FailureCause::Other, 0},
    {"InsecureRedirectError", FailureCause::Other, 0},
    {"UnknownNetworkError", FailureCause::Other, 0},
    {"ProxyConnectionRefusedError", FailureCause::Proxy, 0},
    {"ProxyConnectionClosedError", FailureCause::Proxy, 0},
    {"ProxyNotFoundError", FailureCause::Proxy, 0},
    {"ProxyTimeoutError", FailureCause::Proxy, 0},
    {"ProxyAuthenticationRequiredError", FailureCause::Proxy, 0},
    {"UnknownProxyError", FailureCause::Proxy, 0},
    {"ContentAccessDenied", FailureCause::HttpError, 403},
    {"ContentOperationNotPermittedError", FailureCause::HttpError, 405},
    {"ContentNotFoundError", FailureCause::HttpError, 404},
    {"AuthenticationRequiredError", FailureCause::HttpError, 401},
    // The connection dropped after the request went out, and its body cannot be sent twice.
    {"ContentReSendError", FailureCause::Closed, 0},
    {"ContentConflictError", FailureCause::HttpError, 409},
    {"ContentGoneError", FailureCause::HttpError, 410},
    {"UnknownContentError", FailureCause::HttpError, 0},
    {"ProtocolUnknownError", FailureCause::BadAddress, 0},
    {"ProtocolInvalidOperationError", FailureCause::HttpError, 0},
    {"ProtocolFailure", FailureCause::BadAnswer, 0},
    {"InternalServerError", FailureCause::HttpError, 500},
    {"OperationNotImplementedError", FailureCause::HttpError, 501},
    {"ServiceUnavailableError", FailureCause::HttpError, 503},
    {"UnknownServerError", FailureCause::HttpError, 0},
};

} // namespace

// Only Timeout and HttpError read `detail`; the other causes ignore it. The switch has no default,
// and Other leaves it for the general sentence at the end.
QString failureText(FailureCause cause, FailurePeer peer, int detail)
{
    // Both names take "zum" and "beim"; only the nominative and the genitive differ.
    const bool portal = peer == FailurePeer::Portal;
    const QString name = portal ? QStringLiteral("Portal") : QStringLiteral("Zeitnahmedienst");
    const QString ofName =
        portal ? QStringLiteral("des Portals") : QStringLiteral("des Zeitnahmedienstes");
    switch (cause) {
    case FailureCause::Refused:
        return QStringLiteral("keine Verbindung zum %1 (Verbindung abgewiesen)").arg(name);
    case FailureCause::HostNotFound:
        return QString::fromUtf8("%1 nicht gefunden (Adresse und Internetzugang prüfen)").arg(name);
    case FailureCause::Closed:
        return QStringLiteral("%1 hat die Verbindung getrennt").arg(name);
    case FailureCause::Timeout:
        // With 15 this reads "Portal antwortet nicht (15 s)"; with 0, a length nobody knows, the
        // bracket is dropped.
        return detail > 0 ? QStringLiteral("%1 antwortet nicht (%2 s)").arg(name).arg(detail)
                          : QStringLiteral("%1 antwortet nicht").arg(name);
    case FailureCause::Untrusted:
        return QString::fromUtf8("Zertifikat %1 nicht vertrauenswürdig").arg(ofName);
    case FailureCause::NoNetwork:
        return QStringLiteral("keine Verbindung zum %1 (kein Netzwerk)").arg(name);
    case FailureCause::Proxy:
        return QString::fromUtf8("keine Verbindung zum %1 (Proxy-Fehler, Proxy-Einstellungen "
                                 "prüfen)")
            .arg(name);
    case FailureCause::TooLarge:
        return QString::fromUtf8("Antwort %1 zu groß").arg(ofName);
    case FailureCause::Cancelled:
        return QStringLiteral("Anfrage beim %1 abgebrochen").arg(name);
    case FailureCause::BadAddress:
        return QString::fromUtf8("Adresse %1 ungültig").arg(ofName);
    case FailureCause::BadAnswer:
        return QString::fromUtf8("Antwort %1 unverständlich").arg(ofName);
    case FailureCause::HttpError:
        // The status is 0 for errors that cover a whole range, such as UnknownContentError, and
        // the sentence then names no number.
        return detail > 0 ? QStringLiteral("%1 meldet Fehler %2").arg(name).arg(detail)
                          : QStringLiteral("%1 meldet einen Fehler").arg(name);
    case FailureCause::Other:
        break;
    }
    return QStringLiteral("Netzwerkfehler beim %1").arg(name);
}

// Writes both outputs on a hit only. A caller has to preset them or test the result: failureReason
// presets Other and 0, failureReasonFromJournal returns before it reads them.
bool failureCauseOfErrorName(const QString &name, FailureCause *cause, int *status)
{
    for (const ErrorName &entry : errorNames) {
        if (name != QLatin1String(entry.name))
            continue;
        *cause = entry.cause;
        *status = entry.status;
        return true;
    }
    return false;
}

QString failureReasonFromJournal(const QString &stored, FailurePeer peer)
{
    // Trimmed for matching only; unrecognised text goes back as `stored`, its outer spaces
    // included.
    const QString text = stored.trimmed();
    // An answer's reason was "Status: 503 " and the portal's message, empty or not.
    static const QRegularExpression bareStatus(QStringLiteral("^Status:? ?([0-9]{3})$"));
    // The anchors admit nothing after the three digits: "Status: 503 " matches once trimmed,
    // "Status: 503 Wartung" does not and keeps its message.
    const QRegularExpressionMatch match = bareStatus.match(text);
    if (match.hasMatch()) {
        const int status = match.captured(1).toInt();
        // A stored "Status: 302" is no error status, so it stays as it is.
        return status >= 400 ? failureText(FailureCause::HttpError, peer, status) : stored;
    }
    FailureCause cause;
    int status;
    if (!failureCauseOfErrorName(text, &cause, &status))
        return stored;
    // Older versions aborted a reply for their timeouts and, far more rarely, for a body over
    // their bound; no operator cancelled one.
    if (cause == FailureCause::Cancelled)
        cause = FailureCause::Timeout;
    // For a timeout the status is 0, so no seconds appear; "ContentNotFoundError" brings 404 and
    // becomes "Portal meldet Fehler 404".
    return failureText(cause, peer, status);
}

QString statusAnswerText(int status, const QString &body, FailurePeer peer)
{
    const QString name =
        peer == FailurePeer::Portal ? QStringLiteral("Portal") : QStringLiteral("Zeitnahmedienst");
    QString text = status >= 400
                       ? failureText(FailureCause::HttpError, peer, status)
                       : QStringLiteral("%1 antwortet mit Status %2").arg(name).arg(status);
    // Line breaks and runs of spaces become single spaces, so a body of several lines still fits
    // one. A single "<" anywhere drops all its words, and an empty or blank body adds no colon.
    // Status 503 with the body "Wartung" gives "Portal meldet Fehler 503: Wartung".
    const QString words = body.simplified();
    if (!words.isEmpty() && !words.contains(QLatin1Char('<')))
        text += QStringLiteral(": ") + words;
    return text;
}
