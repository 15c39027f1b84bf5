#include "ui/afterfirstpaint.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace {

// How long a window that has been shown may stay unpainted before the work runs anyway.
constexpr int UnpaintedMs = 500;

class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget *window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        m_unpainted.setSingleShot(true);
        connect(&m_unpainted, &QTimer::timeout, this, &FirstPaintWatch::run);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            // Started from the paint, the work waits until the frame has gone to the screen.
            if (event->type() == QEvent::Paint)
                m_unpainted.start(0);
            else if (event->type() == QEvent::Show && !m_unpainted.isActive())
                m_unpainted.start(UnpaintedMs);
        }
        return false;
    }

private:
    void run()
    {
        m_window->removeEventFilter(this);
        deleteLater();
        m_work();
    }

    QWidget *m_window;
    std::function<void()> m_work;
    QTimer m_unpainted;
};

} // namespace

void afterFirstPaint(QWidget *window, std::function<void()> work)
{
    new FirstPaintWatch(window, std::move(work));
}
