/*
 * Sets up the parser and picks the one option to answer; both main() and helpOrVersionOption() go
 * through describeCommandLine(), so they know the same options.
 */
#include "app/commandline.h"

#include "app/version.h"

#include <QCommandLineParser>
#include <QCoreApplication>

void describeCommandLine(QCommandLineParser &parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("zeitlotse"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(zeitlotseVersion));
    parser.setApplicationDescription(QStringLiteral(
        "Zeitlotse: Zeiten der TAG Heuer Chronoprinter an das Onlineportal der Veranstaltung"));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
}

QString helpOrVersionOption(const QStringList &arguments)
{
    // parse() only reads, where process() would print and exit, so the caller can still choose its
    // application object.
    QCommandLineParser parser;
    describeCommandLine(parser);
    // Unknown options are Qt's own and make parse() return false: they are not ours to refuse.
    parser.parse(arguments);
    // The order decides between several: "--version --help" gives "--help".
    for (const char *option : {"help-all", "help", "version"}) {
        if (parser.isSet(QLatin1String(option)))
            return QStringLiteral("--") + QLatin1String(option);
    }
    return QString();
}
