#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class PrinterDialog;
}

// The choice of a printer, in Qt's own widgets: the system's print dialog (on Windows) runs a
// message loop of its own, in which the serial port's reads do not complete, so the clock's
// records would wait there, unjournaled, for as long as it is open. This one is shown with open()
// and leaves the program's event loop running. Without a printer it says so and offers the PDF.
class PrinterDialog : public QDialog
{
    Q_OBJECT

public:
    // `printers` as the system names them, `defaultPrinter` chosen first (the first one where it
    // is not among them).
    PrinterDialog(const QStringList &printers, const QString &defaultPrinter,
                  QWidget *parent = nullptr);
    ~PrinterDialog() override;

    // The printer chosen; empty when there is none, and OK means "save as PDF".
    QString chosenPrinter() const;
    bool hasPrinters() const { return m_hasPrinters; }

private:
    Ui::PrinterDialog *ui;
    bool m_hasPrinters;
};
