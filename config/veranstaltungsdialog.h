#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class veranstaltungsdialog;
}

// Asks for the portal, the event's directory on it and the event's API key.
class veranstaltungsdialog : public QDialog
{
    Q_OBJECT
public:
    explicit veranstaltungsdialog(QWidget *parent = nullptr);
    ~veranstaltungsdialog() override;

    QString server() const;
    QString verzeichnis() const;
    QString apikey() const;
    void setServer(const QString &text);
    void setVerzeichnis(const QString &text);
    void setApikey(const QString &text);

private:
    void retranslate();

    Ui::veranstaltungsdialog *ui;
};
