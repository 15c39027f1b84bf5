#pragma once

#include <QNetworkAccessManager>

// The access manager of the Worker: no reply can grow without bound. Every request asks for
// the body as it is, so Qt inflates nothing (it inflates gzip and deflate without any limit
// when it asks for them itself), and a reply whose body would exceed MaxReplyBytes, or that
// comes compressed all the same, is aborted and so ends as a failed request. Only http and
// https go out: any other scheme would read local data.
class BoundedAccessManager : public QNetworkAccessManager
{
public:
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;

    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
