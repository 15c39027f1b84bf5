#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <QVector>

// A request body as both services expect it: the items in the given order, fully encoded,
// UTF-8. QUrlQuery leaves "+" as it is, which PHP and every HTML form reader decode as a
// blank; a "+" of a value (API keys often carry one) therefore goes as "%2B". Every other "+"
// of the encoded text is such a literal, since blanks are encoded as "%20".
inline QByteArray formBody(const QVector<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    return query.toString(QUrl::FullyEncoded).toUtf8().replace('+', "%2B");
}
