#pragma once

#include <QNetworkAccessManager>

// The access manager of the Worker: no reply can grow without bound. Qt asks for gzip and deflate
// and inflates what comes (a proxy may compress whatever is asked for); a reply whose body, as
// inflated, would exceed MaxReplyBytes, or whose announced length does, is aborted and so ends
// as a failed request. Qt inflates piece by piece as the body arrives, so a small body that
// inflates to gigabytes is aborted after the first megabyte. Only http and https go out: any
// other scheme would read local data.
class BoundedAccessManager : public QNetworkAccessManager
{
public:
    static constexpr qint64 MaxReplyBytes = 1024 * 1024;

    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};
