#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class comDialog;
}

// Lets the operator pick the serial port the clock is plugged into.
class comDialog : public QDialog
{
    Q_OBJECT
public:
    explicit comDialog(QWidget *parent = nullptr);
    ~comDialog() override;

    void setPortNames(const QStringList &names);
    QString portName() const;

private:
    Ui::comDialog *ui;
};
