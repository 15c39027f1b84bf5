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

// Why a portal base and timing service address may not be used (one of them would carry the
// API key in clear), or an empty text. The no-transmission text is no address.
QString addressRefusal(const QString &portalBase, const QString &timingServiceBase);

// The timing service address in use: the one chosen in the dialog or a ".konf" file, else the
// one built into the program (empty when none is).
QString timingServiceInUse(const QString &chosen, const QString &builtIn);
// What a ".konf" file stores of the address in use: nothing when it is the built-in one, so
// that the file follows whichever program loads it.
QString timingServiceToStore(const QString &inUse, const QString &builtIn);
