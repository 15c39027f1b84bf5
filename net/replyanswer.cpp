/*
 * Judges a finished reply from its error code and whether a body came, and reads its HTTP status.
 */
#include "net/replyanswer.h"

bool isAnswer(QNetworkReply::NetworkError error, bool bodyAvailable)
{
    if (error == QNetworkReply::NoError)
        return true;
    // Qt numbers these errors 201 to 299 and 401 to 499; protocol errors lie between.
    const bool httpStatusError =
        (error >= QNetworkReply::ContentAccessDenied &&
         error <= QNetworkReply::UnknownContentError) ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return httpStatusError && bodyAvailable;
}

int httpStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
