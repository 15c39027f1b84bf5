#pragma once

#include <QString>

// Which addresses the program may send the event's API key to: https everywhere, plain http
// only to this machine (local test portals). Returns the reason for the operator when the
// address is refused, an empty text when it may be used. An empty address is no address and
// is not refused.
// An address that is none at all (no host, characters no address holds) is refused as such.
QString clearTextRefusal(const QString &address);

// Why `composed`, an address made from `base` and a text from outside, may not be used: it
// would go elsewhere than `base` (another scheme, host or port), or it is refused itself.
QString compositionRefusal(const QString &base, const QString &composed);

// The address as it may be logged or shown: without user name and password.
QString withoutCredentials(const QString &address);
