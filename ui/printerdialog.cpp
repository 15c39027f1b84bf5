/*
 * Fits one form to two cases, fixed at construction by whether the printer list is empty: a list
 * to choose from, or a label with an OK that offers the PDF. Nothing is printed or saved here; the
 * choice is only read back through chosenPrinter().
 */
#include "ui/printerdialog.h"

#include "ui_printerdialog.h"

#include <QListWidgetItem>
#include <QPushButton>

#include <algorithm>

PrinterDialog::PrinterDialog(const QStringList &printers, const QString &defaultPrinter,
                             QWidget *parent)
    : QDialog(parent), ui(new Ui::PrinterDialog), m_hasPrinters(!printers.isEmpty())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("printerDialog"));
    QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    ui->printerLabel->setVisible(m_hasPrinters);
    ui->printerList->setVisible(m_hasPrinters);
    ui->noPrinterLabel->setVisible(!m_hasPrinters);
    if (!m_hasPrinters) {
        ok->setText(tr("Als PDF speichern …"));
        // OK stays enabled here, as it needs no row in this case.
        return;
    }
    ok->setText(tr("Drucken"));
    // Names as the system gives them: plain text in a list, whatever they hold.
    ui->printerList->addItems(printers);
    // indexOf() gives -1 for a default that is not in the list, which becomes row 0; a default
    // found at 2 stays 2.
    const int chosen = std::max(0, printers.indexOf(defaultPrinter));
    ui->printerList->setCurrentRow(chosen);
    connect(ui->printerList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // Nothing to print on without a row chosen.
    connect(ui->printerList, &QListWidget::currentRowChanged, ok,
            [ok](int row) { ok->setEnabled(row >= 0); });
}

PrinterDialog::~PrinterDialog()
{
    delete ui;
}

QString PrinterDialog::chosenPrinter() const
{
    const QListWidgetItem *item = ui->printerList->currentItem();
    return m_hasPrinters && item ? item->text() : QString();
}
