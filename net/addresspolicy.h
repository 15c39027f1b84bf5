#pragma once

#include <QString>

// Which addresses the program may send the event's API key to: https everywhere, plain http
// only to this machine (local test portals). Returns the reason for the operator when the
// address is refused, an empty text when it may be used. An empty address is no address and
// is not refused.
QString clearTextRefusal(const QString &address);

// The address as it may be logged or shown: without user name and password.
QString withoutCredentials(const QString &address);
