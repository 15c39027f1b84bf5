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
    if (!modal || !modal->isVisible()) {
        m_sighted = nullptr;
        return;
    }
    if (modal == m_handled) {
        // A dialog closed while it was still being shown comes up again: close it once more.
        if (++m_pollsSinceHandled % 50 == 0 && m_lastAction)
            m_lastAction(modal);
        return;
    }
    // Act only on a dialog seen twice in a row, so that it is not closed from inside its own
    // show(), before its event loop runs.
    if (modal != m_sighted) {
        m_sighted = modal;
        return;
    }
    m_handled = modal;
    m_pollsSinceHandled = 0;
    Seen entry{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), {}};
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        entry.text = box->text();
    seen.append(entry);
    m_lastAction = m_actions.isEmpty() ? accept() : m_actions.dequeue();
    m_lastAction(modal);
}
