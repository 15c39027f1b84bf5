#include "dispatch/listmarks.h"

#include <QBrush>
#include <QFont>
#include <QListWidget>
#include <QListWidgetItem>
#include <QTextDocument>

namespace {

// A tool tip that looks like HTML is rendered as HTML; the portal's message is shown as the
// text it is.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>")
               : text;
}

} // namespace

bool isInFlight(const QListWidgetItem *item)
{
    return item && item->data(RecordIdRole).isValid();
}

bool isHeld(const QListWidgetItem *item)
{
    return item && item->data(HeldRole).isValid();
}

void markInFlight(QListWidgetItem *item, quint64 recordId)
{
    if (!item)
        return;
    item->setData(RecordIdRole, recordId);
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
    item->setForeground(QBrush(Qt::darkGray));
}

void markHeld(QListWidgetItem *item, const QString &message)
{
    if (!item)
        return;
    markFree(item);
    item->setData(HeldRole, message);
    item->setForeground(QBrush(Qt::red));
    item->setToolTip(plainToolTip(message));
}

void markFree(QListWidgetItem *item)
{
    if (!item || (!isInFlight(item) && !isHeld(item)))
        return;
    item->setData(RecordIdRole, QVariant());
    item->setData(HeldRole, QVariant());
    QFont font = item->font();
    font.setItalic(false);
    item->setFont(font);
    item->setData(Qt::ForegroundRole, QVariant());
    item->setToolTip(QString());
}

void markNotStored(QListWidgetItem *item, const QString &message)
{
    if (!item)
        return;
    item->setBackground(QBrush(Qt::red));
    item->setToolTip(plainToolTip(message));
}

QListWidgetItem *findRecordItem(const QListWidget *list, quint64 recordId)
{
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        const QVariant id = item->data(RecordIdRole);
        if (id.isValid() && id.toULongLong() == recordId)
            return item;
    }
    return nullptr;
}
