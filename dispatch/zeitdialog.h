#pragma once

#include <QDialog>
#include <QTime>

namespace Ui {
class ZeitDialog;
}

// Asks for a time of day to the millisecond, for a time the clock missed.
class ZeitDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ZeitDialog(QWidget *parent = nullptr);
    ~ZeitDialog() override;

    QTime time() const;

private:
    Ui::ZeitDialog *ui;
};
