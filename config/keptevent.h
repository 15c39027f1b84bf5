#pragma once

#include "config/configuration.h"

#include <QString>

#include <optional>

// The event data, kept beside the user's own settings so that the times the journal brings back
// after a crash or a restart can go out again before anyone loads the ".konf" file anew.
struct KeptEvent
{
    Configuration configuration;
    bool earlyStartReports = false;
};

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
// there is simply no file). A file read whole that others may read is made the owner's alone.
std::optional<KeptEvent> readKeptEvent(const QString &path, QString *problem = nullptr);
