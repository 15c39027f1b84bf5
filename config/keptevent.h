#pragma once

#include "config/configuration.h"

#include <QDate>
#include <QString>

#include <optional>

// The event data, kept beside the user's own settings so that the times the journal brings back
// after a crash or a restart can go out again before anyone loads the ".konf" file anew.
struct KeptEvent
{
    Configuration configuration;
    bool earlyStartReports = false;
    // The day the event was last set or confirmed ("Tag"); none in a file of an older version.
    QDate day;
};

// What a start does with the event kept on `keptDay`: the same day's goes on unasked; one of an
// earlier day (a week later in the same folder), of a day still to come (a clock set wrong then
// or now) or of no known day waits for the operator's word before anything goes to it.
enum class KeptEventUse { Use, Ask };
KeptEventUse keptEventUse(const QDate &keptDay, const QDate &today);

// A kept event holds a few lines; anything larger is refused unread.
constexpr qint64 MaxKeptEventBytes = 8 * 1024;

// Where the event of `workingDirectory` is kept: a file of its own for each working directory
// ("ereignis-<SHA-1 of its absolute path>.konf"), in the user's configuration folder (on Linux
// under $XDG_CONFIG_HOME or ~/.config, on Windows in the user's AppData), never in the working
// directory itself. Empty when the system names no such folder.
QString keptEventPath(const QString &workingDirectory);

// Writes `event` to `path` whole or not at all, in the INI form of a ".konf" file with the key
// "Fruehstartmeldung" added, readable and writable by the owner alone from before the API key is
// written. Makes the folder if it is missing. Returns why nothing was written (not a regular
// file, larger than a kept event may be, or it cannot be written), else empty. Logs nothing: the
// file holds the API key.
QString keepEvent(const QString &path, const KeptEvent &event);

// The event kept at `path`: nothing when no file is there, or when it is not a regular file (never
// opened), cannot be read, is larger than a kept event may be, lacks a key that is always
// written or has an early-start value other than "0" or "1"; `problem` then says why (empty when
// there is simply no file). A day that is missing or not a date reads as none. A file read whole
// that others may read is made the owner's alone.
std::optional<KeptEvent> readKeptEvent(const QString &path, QString *problem = nullptr);

// The clock's port as the folder last had it: the port chosen, and whether it was open (or lost,
// and looked for) when the program ended; only the operator's "disconnect" makes it closed. The
// next start in the folder shows the port and opens it again if it was open.
struct KeptClockPort
{
    QString portName;
    bool open = false;
};

// A port name longer than this, or one with a line break or another control character, is not
// one the system gave: such a file is not read.
constexpr int MaxPortNameLength = 256;

// Where the clock port of `workingDirectory` is kept: beside its kept event, named by the same
// hash ("uhr-<SHA-1>.ini"). Empty when the system names no folder for the user's settings.
QString keptClockPortPath(const QString &workingDirectory);
// Writes `port` to `path` whole or not at all; why not, or empty. Nothing in it is secret.
QString keepClockPort(const QString &path, const KeptClockPort &port);
// The port kept at `path`: nothing when there is no file, or when it is not a regular file, is
// larger than a kept event may be, or has no usable port name or an open flag other than "0" or
// "1"; `problem` then says why (empty when there is simply no file).
std::optional<KeptClockPort> readKeptClockPort(const QString &path, QString *problem = nullptr);
