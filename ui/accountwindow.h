#pragma once

#include "journal/stageaccount.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class AccountWindow;
}

// The end-of-stage account in a window of its own beside the main window: the times of a day or
// of one stage, read from the journal files of the working directory, to print or save. It takes
// no part in sending, so the main window stays free to type in while it is open.
class AccountWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AccountWindow(const QString &directory, QWidget *parent = nullptr);
    ~AccountWindow() override;

    // The event the printout names: its directory at the portal.
    void setEvent(const QString &event) { m_event = event; }
    // Reads the journals anew and shows the account of `day`, of the stage numbered `stage` or,
    // empty, of the whole day.
    void showAccount(const QDate &day, const QString &stage);
    // Reads the journals anew for the day and stage shown.
    void reread();
    const StageAccount &account() const { return m_account; }

    // What the buttons do once the file is chosen.
    bool savePdf(const QString &path);
    bool saveCsv(const QString &path);

private:
    void choose(int stageIndex);
    void display(const StageAccount &account);
    void askAndSave(const QString &what, const QString &suffix, const QString &filter);
    // "Drucken …": the printer chosen in a dialog of our own, or, without one, the PDF.
    void print();
    void printOn(const QString &printerName);
    void tell(const QString &text, bool problem);
    // What became of saving to `path`: saved, or the problem; true when saved.
    bool tellSaved(const QString &path, const QString &problem);
    QString suggestedName(const QString &suffix) const;

    Ui::AccountWindow *ui;
    QString m_directory;
    QString m_event;
    QStringList m_stages; // the stage numbers of the day, as the choice lists them after "Alle WP"
    StageAccount m_account;
};
