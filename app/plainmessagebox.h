#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box with one OK button that shows `text` as plain text, never as rich text,
// whatever it holds: outside text with markup must neither be rendered nor load anything.
void showPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text);
