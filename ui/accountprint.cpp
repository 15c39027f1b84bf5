/*
 * Paints a stage account on A4 pages with a head and a foot, onto a paged device or into a PDF
 * held in memory. The account becomes one tall HTML document, and each page shows the next slice
 * of it. Failure comes back as false from the painting and as an empty array from the PDF
 * function.
 */
#include "ui/accountprint.h"

#include "app/outsidetext.h"
#include "journal/stageaccount.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cmath>

bool paintAccount(const StageAccount &account, const QString &event, QPagedPaintDevice *device)
{
    // Set before painting begins, so that the first page has it and the sizes below measure the
    // area inside the margins: 180 mm wide, about 2126 dots at 300 dpi.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(device))
        return false;

    const QFont font(QStringLiteral("Sans Serif"), 9);
    QTextDocument document;
    // Laid out for the device, so that points are points on paper.
    document.documentLayout()->setPaintDevice(device);
    document.setDefaultFont(font);
    document.setHtml(accountHtml(account, event));

    painter.setFont(font);
    const QFontMetricsF metrics(font, device);
    const qreal width = device->width();
    const qreal line = metrics.height();
    const qreal head = 2 * line;
    const qreal foot = 2 * line;
    const qreal body = device->height() - head - foot;
    document.setPageSize(QSizeF(width, body));
    // At least one page, so that head and foot are printed even for an empty document.
    const int pages = std::max(1, int(std::ceil(document.size().height() / body)));

    const QString headLeft =
        event.isEmpty() ? account.title()
                        : QStringLiteral("%1 · %2").arg(shownOutsideText(event), account.title());
    const QString printed =
        QStringLiteral("Zeitlotse, %1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    for (int page = 0; page < pages; ++page) {
        // begin() has already opened the first page; only later ones need newPage().
        if (page > 0 && !device->newPage())
            return false;
        painter.drawText(QRectF(0, 0, width, line), Qt::AlignLeft | Qt::AlignVCenter, headLeft);
        painter.drawText(QRectF(0, 0, width, line), Qt::AlignRight | Qt::AlignVCenter, printed);
        painter.drawLine(QPointF(0, line * 1.3), QPointF(width, line * 1.3));

        painter.save();
        // Moves the slice under the head: on page index 2 the document's y of 2 * body lands at
        // head. Restoring afterwards keeps the shift away from the foot.
        painter.translate(0, head - page * body);
        document.drawContents(&painter, QRectF(0, page * body, width, body));
        painter.restore();

        painter.drawText(QRectF(0, device->height() - line, width, line), Qt::AlignCenter,
                         QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

QByteArray accountPdf(const StageAccount &account, const QString &event)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Must precede the painting, which takes its measures from the device.
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Zeitlotse"));
        writer.setTitle(account.title());
        if (!paintAccount(account, event, &writer))
            return QByteArray();
    }
    return buffer.data();
}
