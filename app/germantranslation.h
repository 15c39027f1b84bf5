#pragma once

#include <QStringList>

// Qt's own texts in German (the standard buttons, the file dialog, the serial port's errors)
// and German dates and numbers in Qt's widgets. Called once the application object exists and
// before the first widget. Looks beside the program first, in "translations" (the Windows zip
// and installer bring the files there), then in Qt's translations folder (on Debian from
// qttranslations5-l10n). Returns the catalogs it could not load: those texts stay English.
QStringList loadGermanTranslation();
