#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Where both start-up programs end: the window's first paint. The quit is asked for from the
// window's first paint event; the rest of that paint (its children, the flush to the screen)
// still happens, and nothing the event loop would do after it. A zero timer started after
// show() is not tied to the paint: whether the window had been painted, and which work posted
// from the constructor had run, would depend on the order the event loop takes.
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
