/*
 * Shows a box whose text is set only after its format is fixed to plain.
 */
#include "app/plainmessagebox.h"

void showPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text)
{
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.exec();
}
