#pragma once

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
struct StageAccount;

// Lays the account out on A4 pages of `device` (a printer or a PDF writer): on every page a head
// with the event, the stage and the day, and "Seite 1 von 3" at its foot. False if the device
// cannot be painted on.
bool paintAccount(const StageAccount &account, const QString &event, QPagedPaintDevice *device);

// The account as a PDF file's content; empty if it could not be made.
QByteArray accountPdf(const StageAccount &account, const QString &event);
