#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

// The portal time records of the times taken on `date` (the day the clock time arrived, also when
// it was sent after midnight), from the contents of
// journal files given oldest first, as CSV for a spreadsheet: UTF-8 with a byte order mark,
// fields separated by ";", lines ended by CR LF, one header row:
//   Datum;Uhrzeit;Zeitwert;Startnummer;WP;Zeitart;Ergebnis;Meldung
// "Uhrzeit" is the time of day as the clock line shows it, "Ergebnis" one of "bestätigt",
// "nicht gespeichert", "fehlgeschlagen", "keine Antwort". A record found twice (a journal kept
// twice) is listed once.
QByteArray recordsCsv(const QVector<QByteArray> &journals, const QDate &date);

// One CSV field: quoted when it holds ";", a quote or a line break; a field that a spreadsheet
// would take for a formula is kept as text by a leading apostrophe.
QString csvField(const QString &text);

// Writes an export in one step (a crash leaves the previous file whole). Only a regular file or a
// new one is written, never through a link or into a device, FIFO or directory. False with the
// reason in `problem`.
bool writeExportFile(const QString &path, const QByteArray &content, QString *problem);
