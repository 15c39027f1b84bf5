#pragma once

#include <QString>
#include <QStringList>

// Values that never reach the log or the screen: the API key. A value stays registered for the
// rest of the run, also after the event data have changed; an empty value is ignored.
void registerSecret(const QString &secret);
QStringList registeredSecrets();

// `text` with each secret replaced by "***": as it stands and in the forms that a request body,
// an address or the debug stream give it (percent-encoded, form-encoded with '+' for a blank,
// with backslash escapes). Letter case is ignored, so "%2b" counts as "%2B". A secret that a reply
// echoed JSON-escaped ("\/", "\u00fc") or HTML-escaped ("&#x2F;", "&#47;", "&amp;", named
// references), once or several times over, is masked too: such a text is given decoded.
QString maskSecrets(const QString &text, const QStringList &secrets);

// `text` with the user name and password of every address in it removed
// ("https://user:pw@host/" becomes "https://host/").
QString withoutAddressCredentials(const QString &text);

// Both of the above, with the registered secrets: what the log and the screen may show.
QString withoutSecrets(const QString &text);
