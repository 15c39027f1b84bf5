/*
 * Keeps the operator's notices in one list, newest first, and emits changed() only after that list
 * was altered. raise() puts a notice in front; the other calls take notices out by position,
 * cause, subject or kind. The signal tells only whether a notice was added, not which one.
 */
#include "app/noticeboard.h"

#include <algorithm>

NoticeBoard::NoticeBoard(QObject *parent) : QObject(parent) {}

const NoticeBoard::Notice &NoticeBoard::current() const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const Notice none;
    return m_notices.isEmpty() ? none : m_notices.first();
}

void NoticeBoard::raise(const QString &text, Kind kind, const NoticeCause &cause)
{
    if (text.isEmpty())
        return;
    // Notices without a subject all compare equal, so without this test each new one would wipe
    // out the others.
    if (cause.subject != NoticeCause::None)
        m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(),
                                       [&](const Notice &notice) { return notice.cause == cause; }),
                        m_notices.end());
    m_notices.prepend({text, kind, cause});
    while (m_notices.size() > MostNotices)
        m_notices.removeLast();
    Q_EMIT changed(true);
}

void NoticeBoard::acknowledge()
{
    if (m_notices.isEmpty())
        return;
    m_notices.removeFirst();
    Q_EMIT changed(false);
}

void NoticeBoard::settle(const NoticeCause &cause)
{
    const auto gone = std::remove_if(m_notices.begin(), m_notices.end(),
                                     [&](const Notice &notice) { return notice.cause == cause; });
    if (gone == m_notices.end())
        return;
    m_notices.erase(gone, m_notices.end());
    Q_EMIT changed(false);
}

void NoticeBoard::settleOldest(NoticeCause::Subject subject)
{
    // Searched from the back, where the oldest stand: of Time 7, Enter, Time 4, the subject Time
    // removes Time 4.
    for (int row = m_notices.size() - 1; row >= 0; --row) {
        if (m_notices[row].cause.subject == subject) {
            m_notices.remove(row);
            Q_EMIT changed(false);
            return;
        }
    }
}

void NoticeBoard::recordStored()
{
    const auto gone = std::remove_if(m_notices.begin(), m_notices.end(), [](const Notice &notice) {
        return notice.kind == Kind::Information;
    });
    if (gone == m_notices.end())
        return;
    m_notices.erase(gone, m_notices.end());
    Q_EMIT changed(false);
}
