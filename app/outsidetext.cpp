/*
 * Masks outside text first, then cuts it to the length its place allows.
 */
#include "app/outsidetext.h"

#include "app/secrets.h"

namespace {
constexpr int ShownChars = 500;
constexpr int LoggedChars = 300;
} // namespace

QString excerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // With maxChars 3 and a pair at indexes 2 and 3, cut drops to 2.
    int cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString shownOutsideText(const QString &text)
{
    return excerpt(withoutSecrets(text), ShownChars);
}

QString loggedOutsideText(const QString &text)
{
    return excerpt(withoutSecrets(text), LoggedChars);
}
