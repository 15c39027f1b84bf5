#pragma once

#include <QString>

// The first item of the event data dialog, and the portal base that a ".konf" file holds when
// no portal is chosen. Files keep it untranslated, so every installation reads them alike.
extern const char noTransmissionText[];

// What the event data dialog shows and hands back.
struct EventData
{
    // The chosen portal's base address; empty when nothing is transmitted.
    QString portalBase;
    QString eventDirectory;
    QString apiKey;
    // Scheme and host of the timing service; empty when none is set.
    QString timingServiceBase;
    bool transmit = false;
};

bool operator==(const EventData &a, const EventData &b);

// The dialog's view of the stored settings: an empty portal base and the no-transmission text
// select no portal.
EventData eventDataOf(const QString &portalBase, const QString &eventDirectory,
                      const QString &apiKey, const QString &timingServiceBase);
// The portal base to store for what the dialog handed back.
QString storedPortalBase(const EventData &data);

// Where the portal requests go.
QString eventAddress(const QString &portalBase, const QString &eventDirectory);

// A typed or loaded timing service address as requests use it: without surrounding blanks and
// without a trailing "/", since the request paths bring their own.
QString timingServiceBaseOf(const QString &address);

// The timing service address in use: the one chosen in the dialog or a ".konf" file, else the
// one built into the program (empty when none is).
QString timingServiceInUse(const QString &chosen, const QString &builtIn);
// What a ".konf" file stores of the address in use: nothing when it is the built-in one, so
// that the file follows whichever program loads it.
QString timingServiceToStore(const QString &inUse, const QString &builtIn);

// Why the event directory is no single segment of an address path ("@", "/", "\\", "?", "#",
// ":", blanks, control characters, "." or ".."), or an empty text.
QString eventDirectoryRefusal(const QString &eventDirectory);

// Why the event address made of these may not be used: the directory is refused, or the address
// leaves the portal's scheme, host and port, or would carry the API key in clear. Empty when it
// may be used. Without a portal (empty or the no-transmission text) the address leads nowhere
// and is not refused, unless the directory makes it an address of its own.
QString eventAddressRefusal(const QString &portalBase, const QString &eventDirectory);

// Why the timing service requests made from this base may not be used, or an empty text.
QString timingServiceRefusal(const QString &timingServiceBase);

// Both of the above: why the event data may not be used, or an empty text.
QString addressRefusal(const QString &portalBase, const QString &eventDirectory,
                       const QString &timingServiceBase);
