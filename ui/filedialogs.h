#pragma once

#include <QFileDialog>

// Qt's own file dialog on every system: the one of Windows runs a message loop of its own in
// which the serial port's reads do not complete, so the clock's records would wait there,
// unjournaled, for as long as the dialog is open.
inline QFileDialog::Options fileDialogOptions()
{
    return QFileDialog::DontUseNativeDialog;
}
