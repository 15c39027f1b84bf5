#pragma once

#include <QDialog>

namespace Ui {
class HelpDialog;
}

// The operator's guide as a web page where it is installed: on Windows in the program folder,
// where the zip and the installer put it beside zeitlotse.exe; elsewhere where the Debian package
// puts it.
QString installedGuidePath();
// The guide in the Windows program folder `programFolder`, in Windows' spelling.
QString windowsGuidePath(const QString &programFolder);

// Explains the entries of the "Datei" menu and names the guide.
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
