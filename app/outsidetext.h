#pragma once

#include <QString>

// Text that came from outside (a reply body, a clock line, a configuration value) as the
// window or the log may show it.

// At most `maxChars` characters of `text`, with "…" when it was cut; never half a surrogate
// pair.
QString excerpt(const QString &text, int maxChars);

// For message boxes and list entries: without secrets, at most 500 characters.
QString shownOutsideText(const QString &text);

// For the log: without secrets, at most 300 characters. Masked before it is cut, so that no
// part of a secret is left at the cut.
QString loggedOutsideText(const QString &text);
