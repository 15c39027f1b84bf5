/*
 * Holds a single notice: a new one replaces the last, and m_current is set before changed() goes
 * out to listeners.
 */
#include "app/noticeboard.h"

NoticeBoard::NoticeBoard(QObject *parent) : QObject(parent) {}

void NoticeBoard::raise(const QString &text, Kind kind)
{
    if (text.isEmpty())
        return;
    m_current = {text, kind};
    Q_EMIT changed(true);
}

void NoticeBoard::acknowledge()
{
    if (m_current.isEmpty())
        return;
    m_current = {};
    Q_EMIT changed(false);
}

void NoticeBoard::recordStored()
{
    acknowledge();
}
