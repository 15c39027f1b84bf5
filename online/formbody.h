#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <QVector>

// A request body as both services expect it: the items in the given order, fully encoded,
// UTF-8.
inline QByteArray formBody(const QVector<QPair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &item : items)
        query.addQueryItem(item.first, item.second);
    return query.toString(QUrl::FullyEncoded).toUtf8();
}
