#include "app/logfile.h"

#include "app/regularfile.h"
#include "app/secrets.h"

#include <QFile>
#include <QTextStream>

#include <cstdlib>

namespace {

QString levelFormat(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral(" Debug: %1");
    case QtInfoMsg:
        return QStringLiteral(" Info: %1");
    case QtWarningMsg:
        return QStringLiteral(" Warning: %1");
    case QtCriticalMsg:
        return QStringLiteral(" Critical: %1");
    case QtFatalMsg:
        return QStringLiteral(" Fatal: %1");
    }
    return QStringLiteral(" %1");
}

} // namespace

QString formatLogRecord(QtMsgType type, const QString &message, const QDateTime &when)
{
    // arg() would also replace "%1" inside the message; substitute the message once, verbatim.
    QString format = levelFormat(type);
    const int slot = format.indexOf(QLatin1String("%1"));
    format.replace(slot, 2, message);
    return when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + format;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Whatever a caller logged, the API key and the passwords of addresses stay out of the file.
    const QString record =
        formatLogRecord(type, withoutSecrets(message), QDateTime::currentDateTime());
    const QString name = QStringLiteral("log");
    // A link, FIFO or device named "log" is never written: the message is lost, as when the
    // file cannot be opened. Not in text mode: a record ends with LF alone on every system, as
    // the journal's lines do (Notepad shows LF lines since Windows 10).
    QFile file(name);
    if (notARegularFile(name).isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream out(&file);
        out << record << '\n';
        out.flush();
        file.close();
    }
    if (type == QtFatalMsg)
        std::abort();
}
