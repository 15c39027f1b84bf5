#include "dispatch/listmarks.h"

#include <QBrush>
#include <QListWidgetItem>
#include <QTextDocument>

// A tool tip that looks like HTML is rendered as HTML; the portal's message is shown as the
// text it is.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>")
               : text;
}

bool isInFlight(const QListWidgetItem *item)
{
    return item && item->data(RecordIdRole).isValid();
}

bool isHeld(const QListWidgetItem *item)
{
    return item && item->data(HeldRole).isValid();
}

void markNotStored(QListWidgetItem *item, const QString &message)
{
    if (!item)
        return;
    item->setBackground(QBrush(Qt::red));
    item->setToolTip(plainToolTip(message));
}
