/*
 * Builds the box on the stack and blocks in exec, a nested event loop, until it is dismissed.
 */
#include "ui/noticebox.h"

#include <QCoreApplication>
#include <QMessageBox>

void showNotice(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("MainWindow", "Hinweis"),
                    text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
