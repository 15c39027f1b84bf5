#include "ui/guardedquestion.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Swallows the keys that reach the box before the operator can have seen it.
class EarlyKeyGuard : public QObject
{
public:
    explicit EarlyKeyGuard(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_shown.isValid())
            m_shown.start();
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
                         event->type() == QEvent::ShortcutOverride;
        if (key && (!m_shown.isValid() || m_shown.elapsed() < QuestionKeyGuardMs))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer m_shown;
};

} // namespace

bool askGuardedQuestion(QWidget *parent, const QString &title, const QString &text)
{
    return askGuardedQuestion(parent, title, text, QString()) == GuardedAnswer::Yes;
}

GuardedAnswer askGuardedQuestion(QWidget *parent, const QString &title, const QString &text,
                                 const QString &other)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    QPushButton *otherButton =
        other.isEmpty() ? nullptr : box.addButton(other, QMessageBox::ActionRole);
    box.setTextFormat(Qt::PlainText);
    // A reflexive Enter on the question does nothing that cannot be undone.
    box.setDefaultButton(QMessageBox::No);
    auto *guard = new EarlyKeyGuard(&box);
    // The keys go to the box's buttons; the guard watches them all.
    box.installEventFilter(guard);
    for (QWidget *child : box.findChildren<QWidget *>())
        child->installEventFilter(guard);
    const int answer = box.exec();
    if (otherButton && box.clickedButton() == otherButton)
        return GuardedAnswer::Other;
    return answer == QMessageBox::Yes ? GuardedAnswer::Yes : GuardedAnswer::No;
}
