/*
 * Fills a combo box with the given port names and reports its current text, however the dialog was
 * closed.
 */
#include "clock/comdialog.h"

#include "ui_comdialog.h"

comDialog::comDialog(QWidget *parent) : QDialog(parent), ui(new Ui::comDialog)
{
    ui->setupUi(this);
}

comDialog::~comDialog()
{
    delete ui;
}

void comDialog::setPortNames(const QStringList &names)
{
    ui->ComcomboBox->addItems(names);
}

QString comDialog::portName() const
{
    return ui->ComcomboBox->currentText();
}
