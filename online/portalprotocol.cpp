#include "online/portalprotocol.h"

#include "app/secrets.h"
#include "online/formbody.h"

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
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    PortalReply reply;
    reply.status = object.value(QLatin1String("status")).toInt();
    reply.msg = object.value(QLatin1String("msg")).toString();
    return reply;
}

bool confirmsTime(const PortalReply &reply)
{
    return reply.status == 201 && !reply.msg.startsWith(QLatin1String("Meld"));
}

PortalVerdict judgePortalReply(int httpStatus, const QByteArray &body)
{
    PortalVerdict verdict;
    if (httpStatus != 200) {
        verdict.outcome = PortalVerdict::Rejected;
        verdict.message = QString::fromUtf8(body);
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

VerdictEffects portalVerdictEffects(PortalVerdict::Outcome outcome)
{
    VerdictEffects effects;
    switch (outcome) {
    case PortalVerdict::Confirmed:
        effects.result = RecordResult::Confirmed;
        effects.clearStartNumber = true;
        effects.listMessage = true;
        effects.focusStartNumber = true;
        break;
    case PortalVerdict::Notice:
        // Nothing stored: the time is free again under the number still typed.
        effects.result = RecordResult::Returned;
        effects.listMessage = true;
        effects.focusStartNumber = true;
        break;
    case PortalVerdict::NotStored:
        // Refused: held, so that the next Enter cannot give it to the next car unasked.
        effects.result = RecordResult::NotStored;
        effects.listMessage = true;
        effects.logRefusal = true;
        break;
    case PortalVerdict::Rejected:
        effects.result = RecordResult::Rejected;
        effects.showErrorBox = true;
        break;
    }
    return effects;
}
