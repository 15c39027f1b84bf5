/*
 * Replaces known secrets in a text with "***" and strips the credentials from addresses. A secret
 * is first spelled out in the forms it may take in a request, an address or the debug stream;
 * these forms, longest first, are searched in the text as written and again after each round of
 * unescaping. Registered secrets and their forms sit in one process-wide registry, so
 * registerSecret() has to run before withoutSecrets() can mask a value, while maskSecrets() works
 * from the list it is given.
 */
#include "app/secrets.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "app/formbody.h"

#include <algorithm>

namespace {

// The text between the quotes that the debug stream puts around a value.
template <typename T> QString debugForm(const T &value)
{
    // QDebug escapes as it writes into the string: a"b arrives as "a\"b" with quotes around it,
    // and dropping the first and last character leaves a\"b.
    QString out;
    QDebug(&out).nospace() << value;
    return out.size() >= 2 ? out.mid(1, out.size() - 2) : out;
}

// For "a+b c" the encoded forms are a%2Bb%20c, a+b%20c (QUrlQuery leaves the plus) and a%2Bb+c
// (blank as plus). The key "k" is there only to build a query; mid(2) cuts its "k=" off again.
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
    // An empty form would match at each position and fill the text with "***".
    forms.removeAll(QString());
    forms.removeDuplicates();
    // With "ab" tried before "abc", the text "abc" would end as "***c".
    std::sort(forms.begin(), forms.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

QString maskedAsWritten(QString text, const QStringList &forms)
{
    for (const QString &form : forms)
        text.replace(form, QStringLiteral("***"), Qt::CaseInsensitive);
    return text;
}

int hexDigit(QChar ch)
{
    const ushort c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds capitals into small letters: 'F' (0x46) becomes 'f' (0x66) and gives
    // 15.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return -1;
}

// Named character references that may stand for a character of a key.
QChar namedCharacter(const QString &name)
{
    static const QHash<QString, QChar> names = {
        // HTML also knows these four in capitals.
        {QStringLiteral("AMP"), QLatin1Char('&')},    {QStringLiteral("LT"), QLatin1Char('<')},
        {QStringLiteral("GT"), QLatin1Char('>')},     {QStringLiteral("QUOT"), QLatin1Char('"')},
        {QStringLiteral("amp"), QLatin1Char('&')},    {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},     {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')},  {QStringLiteral("nbsp"), QChar(0xa0)},
        {QStringLiteral("sol"), QLatin1Char('/')},    {QStringLiteral("bsol"), QLatin1Char('\\')},
        {QStringLiteral("plus"), QLatin1Char('+')},   {QStringLiteral("equals"), QLatin1Char('=')},
        {QStringLiteral("num"), QLatin1Char('#')},    {QStringLiteral("percnt"), QLatin1Char('%')},
        {QStringLiteral("excl"), QLatin1Char('!')},   {QStringLiteral("quest"), QLatin1Char('?')},
        {QStringLiteral("commat"), QLatin1Char('@')}, {QStringLiteral("colon"), QLatin1Char(':')},
        {QStringLiteral("semi"), QLatin1Char(';')},   {QStringLiteral("comma"), QLatin1Char(',')},
        {QStringLiteral("period"), QLatin1Char('.')}, {QStringLiteral("lowbar"), QLatin1Char('_')},
        {QStringLiteral("dollar"), QLatin1Char('$')}, {QStringLiteral("ast"), QLatin1Char('*')},
        {QStringLiteral("lpar"), QLatin1Char('(')},   {QStringLiteral("rpar"), QLatin1Char(')')},
        {QStringLiteral("lsqb"), QLatin1Char('[')},   {QStringLiteral("rsqb"), QLatin1Char(']')},
        {QStringLiteral("lcub"), QLatin1Char('{')},   {QStringLiteral("rcub"), QLatin1Char('}')},
        {QStringLiteral("verbar"), QLatin1Char('|')}, {QStringLiteral("Hat"), QLatin1Char('^')},
        {QStringLiteral("grave"), QLatin1Char('`')},  {QStringLiteral("tilde"), QLatin1Char('~')},
        {QStringLiteral("auml"), QChar(0xe4)},        {QStringLiteral("ouml"), QChar(0xf6)},
        {QStringLiteral("uuml"), QChar(0xfc)},        {QStringLiteral("Auml"), QChar(0xc4)},
        {QStringLiteral("Ouml"), QChar(0xd6)},        {QStringLiteral("Uuml"), QChar(0xdc)},
        {QStringLiteral("szlig"), QChar(0xdf)},       {QStringLiteral("euro"), QChar(0x20ac)},
    };
    // An unknown name gives a null QChar, which decodedOnce() takes as no reference. Letter case
    // counts, since "auml" and "Auml" are different characters.
    return names.value(name);
}

// One round of decoding: JSON escapes ("\/", "\u00fc") and HTML character references
// ("&amp;", "&#47;", "&#x2F;").
QString decodedOnce(const QString &text)
{
    // A single pass from left to right: what it has decoded is not read again before the next
    // round.
    QString out;
    out.reserve(text.size());
    const int size = text.size();
    int i = 0;
    while (i < size) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\\') && i + 1 < size) {
            const QChar next = text.at(i + 1);
            static const QString plain = QStringLiteral("/\\\"");
            static const QString letters = QStringLiteral("bfnrt");
            static const QString controls = QStringLiteral("\b\f\n\r\t");
            if (plain.contains(next)) {
                out += next;
                i += 2;
                continue;
            }
            if (letters.contains(next)) {
                // Both strings keep the same order: 'n' is at index 2 of letters, the line feed at
                // index 2 of controls.
                out += controls.at(letters.indexOf(next));
                i += 2;
                continue;
            }
            if (next == QLatin1Char('u') && i + 6 <= size) {
                int code = 0;
                bool hex = true;
                for (int d = i + 2; hex && d < i + 6; ++d) {
                    const int digit = hexDigit(text.at(d));
                    // A wrong digit adds -1 to code, but it also ends the loop, and code is then
                    // not used.
                    hex = digit >= 0;
                    code = code * 16 + digit;
                }
                if (hex) {
                    out += QChar(ushort(code));
                    i += 6;
                    continue;
                }
            }
        } else if (ch == QLatin1Char('&')) {
            const int semicolon = text.indexOf(QLatin1Char(';'), i + 1);
            // "&;" names nothing, and with more than 11 characters before the semicolon the '&'
            // counts as ordinary text.
            if (semicolon > i + 1 && semicolon - i <= 12) {
                const QString name = text.mid(i + 1, semicolon - i - 1);
                uint code = 0;
                bool number = false;
                if (name.startsWith(QLatin1Char('#'))) {
                    const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') ||
                                                         name.at(1) == QLatin1Char('X'));
                    // "#x2F" is read as "2F" to base 16, "#47" as "47" to base 10; both give 47,
                    // the slash.
                    code = name.mid(hex ? 2 : 1).toUInt(&number, hex ? 16 : 10);
                }
                const QChar named = number ? QChar() : namedCharacter(name);
                // Zero and values past the last Unicode code point stay as written: named is null
                // for a number, so they reach the plain copy below.
                if (number && code > 0 && code <= 0x10ffff) {
                    out += QString::fromUcs4(&code, 1);
                    i = semicolon + 1;
                    continue;
                }
                if (!named.isNull()) {
                    out += named;
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // Only this one character is copied, so an escape right behind a stray '\' or '&' is still
        // found.
        out += ch;
        ++i;
    }
    return out;
}

// `text` with every form of a secret masked, also where a reply echoed it JSON- or HTML-escaped
// (several times over, or both). A text that holds no secret in a decoded form is kept as it was
// written; one that does is shown decoded.
QString masked(const QString &text, const QStringList &forms)
{
    QString result = maskedAsWritten(text, forms);
    if (forms.isEmpty() ||
        (!result.contains(QLatin1Char('\\')) && !result.contains(QLatin1Char('&'))))
        return result;
    QString decoded = result;
    bool foundDecoded = false;
    // A few rounds: "&amp;#x2F;" and "\u0026#47;" take two.
    for (int round = 0; round < 4; ++round) {
        const QString next = decodedOnce(decoded);
        if (next == decoded)
            break;
        // Masked in each round, not just after the last: a secret that itself holds "&amp;" would
        // be changed by the next round and no longer match. For the secret "a/b", "a&amp;#x2F;b"
        // becomes "a&#x2F;b", then "a/b", then "***".
        decoded = maskedAsWritten(next, forms);
        foundDecoded = foundDecoded || decoded != next;
    }
    return foundDecoded ? decoded : result;
}

struct Registry
{
    // The forms are derived from the secrets and kept, so that a log record need not work them out
    // again; both change together in registerSecret().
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
    // Built anew from all secrets rather than appended, as the order by length must hold across
    // them.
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
