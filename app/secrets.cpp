#include "app/secrets.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "online/formbody.h"

#include <algorithm>

namespace {

// The text between the quotes that the debug stream puts around a value.
template <typename T> QString debugForm(const T &value)
{
    QString out;
    QDebug(&out).nospace() << value;
    return out.size() >= 2 ? out.mid(1, out.size() - 2) : out;
}

QStringList formsOf(const QString &secret)
{
    if (secret.isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("k"), secret);
    QByteArray formEncoded = QUrl::toPercentEncoding(secret, " ");
    formEncoded.replace(' ', '+');
    return {secret, debugForm(secret), debugForm(secret.toUtf8()),
            QString::fromLatin1(QUrl::toPercentEncoding(secret)),
            query.toString(QUrl::FullyEncoded).mid(2),
            // exactly as the request bodies carry it
            QString::fromLatin1(formBody({{QStringLiteral("k"), secret}})).mid(2),
            QString::fromLatin1(formEncoded)};
}

// Longest first, so that no form is left half masked by a shorter one inside it.
QStringList allForms(const QStringList &secrets)
{
    QStringList forms;
    for (const QString &secret : secrets)
        forms += formsOf(secret);
    forms.removeAll(QString());
    forms.removeDuplicates();
    std::sort(forms.begin(), forms.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

QString masked(QString text, const QStringList &forms)
{
    for (const QString &form : forms)
        text.replace(form, QStringLiteral("***"), Qt::CaseInsensitive);
    return text;
}

struct Registry
{
    QStringList secrets;
    QStringList forms;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerSecret(const QString &secret)
{
    Registry &r = registry();
    if (secret.isEmpty() || r.secrets.contains(secret))
        return;
    r.secrets.append(secret);
    r.forms = allForms(r.secrets);
}

QStringList registeredSecrets()
{
    return registry().secrets;
}

QString maskSecrets(const QString &text, const QStringList &secrets)
{
    return masked(text, allForms(secrets));
}

QString withoutAddressCredentials(const QString &text)
{
    // Up to the last '@' of the host part: a password may itself hold '@'.
    static const QRegularExpression userInfo(
        QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://)[^\s"'<>/?#]*@)"));
    if (!text.contains(QLatin1Char('@')))
        return text;
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1"));
    return result;
}

QString withoutSecrets(const QString &text)
{
    return withoutAddressCredentials(masked(text, registry().forms));
}
