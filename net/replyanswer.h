#pragma once

#include <QNetworkReply>

// Whether a finished reply is an answer to report on the success route: no error, or an HTTP
// error status (4xx, 5xx) that came with a body. A transport failure (refused, dropped, timed
// out, TLS) or an HTTP error without a body is not.
bool isAnswer(QNetworkReply::NetworkError error, bool bodyAvailable);

// The reply's HTTP status; 0 without one.
int httpStatus(const QNetworkReply *reply);
