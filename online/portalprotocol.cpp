#include "online/portalprotocol.h"

#include "app/formbody.h"
#include "app/secrets.h"
#include "online/failuretext.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// How much of a refusal without a message the status list shows.
constexpr int RefusalExcerptLength = 200;
} // namespace

QByteArray portalTimeRecordBody(const QString &apiKey, const QString &stage,
                                const QString &reducedTimeType, const QString &nettozeit,
                                const QString &startNumber)
{
    return formBody({{QStringLiteral("API_KEY"), apiKey},
                     {QStringLiteral("ACTION"), QStringLiteral("ZEIT_SPEICHERN")},
                     {QStringLiteral("WP_LAUF_NR"), stage},
                     {QStringLiteral("ART"), reducedTimeType},
                     {QStringLiteral("ZEIT"), nettozeit},
                     {QStringLiteral("STARTNUMMER"), startNumber}});
}

// Only the key, the stage and the start number vary. The "ü" of the fixed text leaves formBody as
// "%C3%BC".
QByteArray earlyStartReportBody(const QString &apiKey, const QString &stage,
                                const QString &startNumber)
{
    return formBody({{QStringLiteral("API_KEY"), apiKey},
                     {QStringLiteral("ACTION"), QStringLiteral("LEITSTELLE_MELDUNG_SPEICHERN")},
                     {QStringLiteral("MELDUNGART_ID"), QStringLiteral("1")},
                     {QStringLiteral("MELDUNG"), QStringLiteral("Frühstart")},
                     {QStringLiteral("WP_LAUF_NR"), stage},
                     {QStringLiteral("STARTNUMMER"), startNumber},
                     {QStringLiteral("KZ_OEFFENTLICH"), QStringLiteral("0")}});
}

QByteArray addressCheckBody(const QString &apiKey)
{
    return formBody({{QStringLiteral("API_KEY"), apiKey}});
}

PortalReply readPortalReply(const QByteArray &body)
{
    // Malformed JSON or an array gives an empty object here, so the reads below yield their
    // defaults instead of failing.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    PortalReply reply;
    reply.status = object.value(QLatin1String("status")).toInt();
    reply.msg = object.value(QLatin1String("msg")).toString();
    return reply;
}

bool confirmsTime(const PortalReply &reply)
{
    // The prefix test is case-sensitive: with status 201, "Meldung erfasst" gives false, "Zeit
    // erfasst" true.
    return reply.status == 201 && !reply.msg.startsWith(QLatin1String("Meld"));
}

PortalVerdict judgePortalReply(int httpStatus, const QByteArray &body)
{
    PortalVerdict verdict;
    if (httpStatus != 200) {
        verdict.outcome = PortalVerdict::Rejected;
        verdict.message =
            statusAnswerText(httpStatus, QString::fromUtf8(body), FailurePeer::Portal);
        return verdict;
    }
    const PortalReply reply = readPortalReply(body);
    verdict.message = reply.msg;
    if (reply.status == 201) {
        verdict.outcome = confirmsTime(reply) ? PortalVerdict::Confirmed : PortalVerdict::Notice;
        return verdict;
    }
    verdict.outcome = PortalVerdict::NotStored;
    if (verdict.message.trimmed().isEmpty()) {
        // The operator must see why the time was not stored, even from a portal that gives no
        // message; the start of what it said is the best clue.
        // Masked before it is cut, so that no start of the key is left at the cut.
        const QString text =
            withoutSecrets(QString::fromUtf8(body)).simplified().left(RefusalExcerptLength);
        verdict.message =
            text.isEmpty() ? QStringLiteral("Zeit nicht gespeichert (Antwort ohne Meldung)") : text;
    }
    return verdict;
}

AddressCheckVerdict judgeAddressCheck(int httpStatus, const QByteArray &body,
                                      const QString &networkError, FailurePeer peer)
{
    AddressCheckVerdict verdict;
    const QString text = QString::fromUtf8(body);
    if (httpStatus == 0) {
        verdict.reason = networkError.isEmpty() ? QStringLiteral("keine Antwort") : networkError;
        return verdict;
    }
    // An answer of 200 with words is the portal saying what is wrong with the event or the key.
    verdict.reason = httpStatus == 200 && !text.contains(QLatin1Char('<'))
                         ? text.simplified()
                         : statusAnswerText(httpStatus, text, peer);
    if (httpStatus == 200 && body.isEmpty())
        verdict.outcome = AddressCheckVerdict::Passed;
    else if (httpStatus == 200 || httpStatus == 401 || httpStatus == 403 || httpStatus == 404)
        verdict.outcome = AddressCheckVerdict::Refused;
    return verdict;
}
