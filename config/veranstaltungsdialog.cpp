#include "config/veranstaltungsdialog.h"

#include "app/addresses.h"
#include "ui_veranstaltungsdialog.h"

veranstaltungsdialog::veranstaltungsdialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::veranstaltungsdialog)
{
    ui->setupUi(this);
    retranslate();
}

veranstaltungsdialog::~veranstaltungsdialog()
{
    delete ui;
}

// The portal items come from the one list of addresses, not from the form.
void veranstaltungsdialog::retranslate()
{
    ui->servercomboBox->setItemText(0, tr("- keine Übertragung -"));
    ui->servercomboBox->setItemText(1, Addresses::portalTwSportsoft);
    ui->servercomboBox->setItemText(2, Addresses::portalDmsb);
    ui->servercomboBox->setItemText(3, Addresses::portalAdac);
}

QString veranstaltungsdialog::server() const
{
    return ui->servercomboBox->currentText();
}

QString veranstaltungsdialog::verzeichnis() const
{
    return ui->verzeichnisslineEdit->text();
}

QString veranstaltungsdialog::apikey() const
{
    return ui->apikeylineEdit->text();
}

void veranstaltungsdialog::setServer(const QString &text)
{
    const int index = ui->servercomboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->servercomboBox->setCurrentIndex(index);
}

void veranstaltungsdialog::setVerzeichnis(const QString &text)
{
    ui->verzeichnisslineEdit->setText(text);
}

void veranstaltungsdialog::setApikey(const QString &text)
{
    ui->apikeylineEdit->setText(text);
}
