#include "modaldialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

ModalDialogs::ModalDialogs()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDialogs::poll);
    m_timer.start();
}

ModalDialogs::Action ModalDialogs::accept()
{
    return [](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->done(QMessageBox::Ok);
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->accept();
    };
}

ModalDialogs::Action ModalDialogs::reject()
{
    return [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
}

void ModalDialogs::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_handled || !modal->isVisible())
        return;
    m_handled = modal;
    Seen entry{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), {}};
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        entry.text = box->text();
    seen.append(entry);
    Action action = m_actions.isEmpty() ? accept() : m_actions.dequeue();
    action(modal);
}
