#pragma once

#include <QSerialPort>
#include <QString>

// The cause of a serial port error in German, for every kind of error the port reports. Qt's
// own text is English, or in the system's language on Windows, and often only "Unknown error".
QString serialPortErrorCause(QSerialPort::SerialPortError error);

// The reason of a port error as the operator reads it: the German cause, and the system's text
// only where the cause is merely a kind (an unknown error, an unsupported operation) and the
// system names more; on one line, as plain text.
QString portErrorText(QSerialPort::SerialPortError error, const QString &systemText);
