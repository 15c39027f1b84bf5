#include "clock/serialporterror.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SerialPortError", text);
}

} // namespace

QString serialPortErrorCause(QSerialPort::SerialPortError error)
{
    // No default: the compiler names a kind of error a newer Qt adds.
    switch (error) {
    case QSerialPort::NoError:
        return tr("Kein Fehler an der Schnittstelle");
    case QSerialPort::DeviceNotFoundError:
        return tr("Schnittstelle nicht gefunden");
    case QSerialPort::PermissionError:
        return tr("Zugriff verweigert (die Schnittstelle ist von einem anderen Programm belegt "
                  "oder gesperrt, oder die Berechtigung fehlt)");
    case QSerialPort::OpenError:
        return tr("Schnittstelle ist bereits geöffnet");
    case QSerialPort::ParityError:
        return tr("Paritätsfehler an der Schnittstelle");
    case QSerialPort::FramingError:
        return tr("Rahmenfehler an der Schnittstelle (Einstellungen der Uhr prüfen)");
    case QSerialPort::BreakConditionError:
        return tr("Unterbrechung (Break) an der Schnittstelle");
    case QSerialPort::WriteError:
        return tr("Schreibfehler an der Schnittstelle");
    // A line whose other end has gone (a pseudo-terminal, some adapters) reports a read error.
    case QSerialPort::ReadError:
        return tr("Lesefehler an der Schnittstelle (Kabel oder Adapter getrennt?)");
    case QSerialPort::ResourceError:
        return tr("Schnittstelle nicht mehr verfügbar (Kabel oder Adapter getrennt?)");
    case QSerialPort::UnsupportedOperationError:
        return tr("Vorgang von der Schnittstelle nicht unterstützt");
    case QSerialPort::UnknownError:
        return tr("Unbekannter Fehler an der Schnittstelle");
    case QSerialPort::TimeoutError:
        return tr("Zeitüberschreitung an der Schnittstelle");
    case QSerialPort::NotOpenError:
        return tr("Schnittstelle ist nicht geöffnet");
    }
    return tr("Unbekannter Fehler an der Schnittstelle");
}

QString portErrorText(QSerialPort::SerialPortError error, const QString &systemText)
{
    const QString cause = serialPortErrorCause(error);
    // For the other kinds the system's text says no more than the cause (and after a read error
    // it may name an earlier, unrelated failure: a read that ends because the other end hung up
    // sets no error number).
    if (error != QSerialPort::UnknownError && error != QSerialPort::UnsupportedOperationError)
        return cause;
    // One line: Windows ends its texts with a line break, and the reason goes into list rows.
    const QString said = systemText.simplified();
    if (said.isEmpty() || said.startsWith(QLatin1String("Unknown error"), Qt::CaseInsensitive) ||
        said.startsWith(QLatin1String("Unbekannter Fehler"), Qt::CaseInsensitive))
        return cause;
    return tr("%1 (Meldung des Systems: %2)").arg(cause, said);
}
