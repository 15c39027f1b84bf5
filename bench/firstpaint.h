#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Where both start-up programs end: the window's first paint. The quit is asked for from the
// window's first paint event; the rest of that paint (its children, the flush to the screen)
// still happens, and nothing the event loop would do after it. Quitting from a zero timer
// instead ended the run before the window was painted, with work posted from the constructor
// still counted or not depending on the order the event loop took.
class QuitAtFirstPaint : public QObject
{
public:
    explicit QuitAtFirstPaint(QWidget &window) : m_window(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_window.removeEventFilter(this);
            QCoreApplication::quit();
        }
        return false;
    }

private:
    QWidget &m_window;
};
