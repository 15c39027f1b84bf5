#pragma once

#include <QStringList>

class QCommandLineParser;

// The program's own options: --help and --version, nothing else. Everything else on the
// command line is left to Qt (-platform, -style, -reverse, ...).
void describeCommandLine(QCommandLineParser &parser);

// The one option to answer for these arguments (program name first): "--help", "--help-all"
// or "--version"; empty when the program is to start. Qt's single-dash options are read as
// words, so "-reverse" is not taken for "-v"; help wins over the version.
QString helpOrVersionOption(const QStringList &arguments);
