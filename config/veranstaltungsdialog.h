#pragma once

#include "config/eventdata.h"

#include <QDialog>
#include <QString>

namespace Ui {
class veranstaltungsdialog;
}

// Asks for the portal, the event's directory on it, the event's API key and the timing
// service's address.
class veranstaltungsdialog : public QDialog
{
    Q_OBJECT
public:
    explicit veranstaltungsdialog(QWidget *parent = nullptr);
    ~veranstaltungsdialog() override;

    // A portal base that is none of the presets becomes an extra item, selected.
    void setEventData(const EventData &given);
    EventData eventData() const;

public Q_SLOTS:
    // Closes the dialog only when no address in it would carry the API key in clear.
    void accept() override;

private:
    void retranslate();

    Ui::veranstaltungsdialog *ui;
    // The line shows the timing service without user and password; untouched, it stands for
    // the address as it was given.
    QString m_timingServiceBase;
    QString m_shownTimingService;
};
