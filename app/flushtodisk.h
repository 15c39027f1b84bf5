#pragma once

class QFile;

// Hands what the operating system holds of an open file to the disk (fsync, or
// FlushFileBuffers on Windows), after Qt's own buffer. False if that failed.
bool flushToDisk(QFile &file);
