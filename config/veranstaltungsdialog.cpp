/*
 * Puts event data into a form and reads it back, refusing to close while an address is refused.
 * The portal address travels as the item data of the combo box, so the visible text can leave out
 * credentials. The timing service address has no such place and is kept in a member next to the
 * text shown for it. setEventData() fills these places, and eventData() and accept() read from
 * them.
 */
#include "config/veranstaltungsdialog.h"

#include "app/addresses.h"
#include "app/plainmessagebox.h"
#include "net/addresspolicy.h"
#include "ui_veranstaltungsdialog.h"

veranstaltungsdialog::veranstaltungsdialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::veranstaltungsdialog)
{
    // The form itself must bring items 0 to 3: setting the data or text of an item that does not
    // exist does nothing.
    ui->setupUi(this);
    // Each preset carries its base address; the first item carries none: nothing is sent.
    ui->servercomboBox->setItemData(1, Addresses::portalTwSportsoft);
    ui->servercomboBox->setItemData(2, Addresses::portalDmsb);
    ui->servercomboBox->setItemData(3, Addresses::portalAdac);
    retranslate();
}

veranstaltungsdialog::~veranstaltungsdialog()
{
    // The form object is no QObject child of the dialog, so Qt does not delete it.
    delete ui;
}

// The portal items come from the one list of addresses, not from the form.
void veranstaltungsdialog::retranslate()
{
    ui->servercomboBox->setItemText(0, tr(noTransmissionText));
    ui->servercomboBox->setItemText(1, Addresses::portalTwSportsoft);
    ui->servercomboBox->setItemText(2, Addresses::portalDmsb);
    ui->servercomboBox->setItemText(3, Addresses::portalAdac);
}

void veranstaltungsdialog::setEventData(const EventData &given)
{
    // Item 0 stays selected when nothing is to be transmitted, even if a portal address was given.
    int index = 0;
    if (given.transmit) {
        // Searches the stored addresses, not the visible texts; -1 means none matches.
        index = ui->servercomboBox->findData(given.portalBase);
        if (index < 0) {
            ui->servercomboBox->addItem(withoutCredentials(given.portalBase), given.portalBase);
            // New items are appended: after the four of the form the extra one has index 4, with a
            // count of 5.
            index = ui->servercomboBox->count() - 1;
        }
    }
    ui->servercomboBox->setCurrentIndex(index);
    ui->verzeichnisslineEdit->setText(given.eventDirectory);
    ui->apikeylineEdit->setText(given.apiKey);
    m_timingServiceBase = given.timingServiceBase;
    m_shownTimingService = withoutCredentials(given.timingServiceBase);
    ui->timingServiceLineEdit->setText(m_shownTimingService);
}

EventData veranstaltungsdialog::eventData() const
{
    EventData entered;
    entered.portalBase = ui->servercomboBox->currentData().toString();
    // Item 0 has no data, which reads as an empty string and so as no transmission.
    entered.transmit = !entered.portalBase.isEmpty();
    entered.eventDirectory = ui->verzeichnisslineEdit->text();
    entered.apiKey = ui->apikeylineEdit->text();
    const QString typed = ui->timingServiceLineEdit->text();
    // Any edit makes the typed text the whole new address, so credentials left out of the display
    // are dropped unless typed again.
    entered.timingServiceBase = typed == m_shownTimingService ? m_timingServiceBase : typed;
    return entered;
}

void veranstaltungsdialog::accept()
{
    // Checks the same values the caller will read after closing, including a timing service
    // address whose credentials are not shown.
    const EventData entered = eventData();
    const QString refusal =
        addressRefusal(entered.portalBase, entered.eventDirectory, entered.timingServiceBase);
    if (!refusal.isEmpty()) {
        showPlainMessage(this, QMessageBox::Information, tr("Hinweis"), refusal);
        // Without the call to QDialog::accept() the dialog stays open and keeps what was typed.
        return;
    }
    QDialog::accept();
}
