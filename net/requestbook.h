#pragma once

#include <QHash>
#include <QNetworkReply>
#include <QObject>

// Which request a reply answers. The reply is the key while it lives: the Worker releases every
// reply once it has reported it, and its entry goes with it, so that a reply made later at the
// same address is never taken for it.
template <typename Request> class RequestBook
{
public:
    // `context` ends the watch on the replies when it goes.
    explicit RequestBook(QObject *context) : m_context(context) {}

    // Enters `reply` (none: nothing) as the answer to `request`; the reply again.
    QNetworkReply *enter(QNetworkReply *reply, const Request &request)
    {
        if (!reply)
            return nullptr;
        m_requests.insert(reply, request);
        QObject::connect(reply, &QObject::destroyed, m_context,
                         [this, reply] { m_requests.remove(reply); });
        return reply;
    }
    // The request `reply` answers; nullptr for a reply of another book.
    Request *find(QNetworkReply *reply)
    {
        const auto found = m_requests.find(reply);
        return found == m_requests.end() ? nullptr : &found.value();
    }

private:
    QObject *m_context;
    QHash<QNetworkReply *, Request> m_requests;
};
