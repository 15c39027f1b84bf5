#pragma once

#include <QDialog>

namespace Ui {
class ueberDialog;
}

// Names the program, what it connects and its version.
class ueberDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ueberDialog(QWidget *parent = nullptr);
    ~ueberDialog() override;

private:
    void retranslate();

    Ui::ueberDialog *ui;
};
