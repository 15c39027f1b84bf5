#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The text of one record of the file "log", without its line feed.
QString formatLogRecord(QtMsgType type, const QString &message, const QDateTime &when);

// Appends one record to "log" in the working directory; opens and closes the file each time,
// so the file can be read, moved or deleted while the program runs. Only a regular file is
// written: a link, FIFO, device or directory named "log" loses the message. Registered secrets and
// the user names and passwords of addresses are removed from the message first.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
