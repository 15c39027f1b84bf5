/*
 * Wraps the generated form, which it creates and deletes, and returns the time entered.
 */
#include "dispatch/zeitdialog.h"

#include "ui_zeitdialog.h"

ZeitDialog::ZeitDialog(QWidget *parent) : QDialog(parent), ui(new Ui::ZeitDialog)
{
    ui->setupUi(this);
}

ZeitDialog::~ZeitDialog()
{
    delete ui;
}

QTime ZeitDialog::time() const
{
    return ui->timeEdit->time();
}
