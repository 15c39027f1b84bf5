#pragma once

#include <QDialog>

namespace Ui {
class HelpDialog;
}

// Explains the entries of the "Datei" menu.
class HelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HelpDialog(QWidget *parent = nullptr);
    ~HelpDialog() override;

private:
    void retranslate();

    Ui::HelpDialog *ui;
};
