#pragma once

#include <QString>

// Whether the program can keep its files (lock, journal, log) in `directory`: a file can be
// made there. A full disk counts as writable: the lock says so when it starts.
bool canKeepFilesIn(const QString &directory);

// Where a start keeps its files.
struct StartFolder
{
    QString folder;     // the folder to work in
    bool moved = false; // not the folder it was started in, which it cannot write
    QString note;       // what the status list and the log say of it; empty when nothing to say
};

// The folder a start works in: `current` where its files can be kept there; else (the programs
// folder, a read-only share) "Zeitlotse" in `documents` (the user's documents folder), made when
// missing; else `current` all the same, and the window tells that no journal can be written.
StartFolder chooseStartFolder(const QString &current, const QString &documents);
