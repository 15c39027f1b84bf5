#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Handles the modal dialogs and message boxes that the code under test opens: each one is
// recorded (class, title, text) and given to the next queued action, which fills it and
// closes it. Without a queued action a dialog is accepted.
class ModalDialogs : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;
    };
    using Action = std::function<void(QWidget *modal)>;

    ModalDialogs();

    void then(Action action) { m_actions.enqueue(std::move(action)); }
    // Common closers.
    static Action accept();
    static Action reject();

    QList<Seen> seen;

private:
    void poll();

    QTimer m_timer;
    QQueue<Action> m_actions;
    QPointer<QWidget> m_sighted;
    QPointer<QWidget> m_handled;
    int m_pollsSinceHandled = 0;
    Action m_lastAction;
};
