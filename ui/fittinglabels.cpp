#include "ui/fittinglabels.h"

#include <QResizeEvent>

namespace {

// Characters of an address that the window always has room for.
constexpr int addressCharacters = 48;

} // namespace

NoticeLabel::NoticeLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
}

QSize NoticeLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    if (text().isEmpty())
        return size;
    // Shown again after a while hidden, it still has the width of then (or none yet): the strip
    // spans more than half the window, so that is the least it will get.
    const int width = qMax(qMax(this->width(), window()->width() / 2), size.width());
    size.setHeight(qMax(size.height(), heightForWidth(width)));
    return size;
}

void NoticeLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Narrower, its text takes more lines: the layouts learn its new minimum.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

AddressLabel::AddressLabel(QWidget *parent) : QLabel(parent) {}

QSize AddressLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(qMin(size.width(), fontMetrics().averageCharWidth() * addressCharacters));
    return size;
}
