#pragma once

class QString;
class QWidget;

// The modal "Hinweis" box. Its text is shown as plain text, since it may quote what a file or
// the operator gave.
void showNotice(QWidget *parent, const QString &text);
