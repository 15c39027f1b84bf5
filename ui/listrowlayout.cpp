/*
 * Answers the view's questions about row sizes from a store instead of measuring each time. The
 * model's signals only note what changed: added and changed rows wait in m_waiting, removed ones
 * are dropped at once, and the next sizeHint measures those waiting before it answers. Counts of
 * the widths and heights in use give the widest row without a search. Sizes are kept by item
 * pointer, so they stay right when rows shift, but an item must be forgotten before it is deleted.
 */
#include "ui/listrowlayout.h"

#include <QListWidget>
#include <QPainter>
#include <QPen>

namespace {

bool changesSize(const QVector<int> &roles)
{
    // In Qt an empty list of roles means that anything may have changed. A change of colour or
    // tooltip alone does not count, so marking a row costs no new measuring.
    if (roles.isEmpty())
        return true;
    for (int role : roles)
        if (role == Qt::DisplayRole || role == Qt::DecorationRole || role == Qt::FontRole ||
            role == Qt::CheckStateRole || role == Qt::SizeHintRole)
            return true;
    return false;
}

// Whether a row measured with one set of options would measure otherwise with the other.
bool measuresAlike(const QStyleOptionViewItem &one, const QStyleOptionViewItem &other)
{
    // State, rectangle and palette are left out: they can differ from call to call without
    // changing the size, and each difference would have the whole list measured again.
    return one.widget == other.widget && one.font == other.font &&
           one.decorationSize == other.decorationSize &&
           one.decorationPosition == other.decorationPosition &&
           one.displayAlignment == other.displayAlignment && one.features == other.features;
}

// A count that falls to zero loses its key, or widest would go on reporting a width no row has:
// with 80 twice and 120 once, taking away 120 leaves 80 as the last key. Only a value counted
// before may be taken away.
void count(QMap<int, int> &histogram, int value, int change)
{
    const auto found = histogram.find(value);
    if (found == histogram.end())
        histogram.insert(value, change);
    else if ((found.value() += change) == 0)
        histogram.erase(found);
}

} // namespace

WidestRowDelegate::WidestRowDelegate(QListWidget *list) : QStyledItemDelegate(list), m_list(list)
{
    QAbstractItemModel *model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &WidestRowDelegate::rowsInserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &WidestRowDelegate::rowsAboutToBeRemoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &WidestRowDelegate::dataChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &WidestRowDelegate::modelReset);
}

QSize WidestRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // measureAll also covers the waiting rows and empties m_waiting, so one of the two branches is
    // enough.
    if (!m_optionKnown || !measuresAlike(option, m_option)) {
        m_option = option;
        m_optionKnown = true;
        measureAll();
    } else if (!m_waiting.isEmpty()) {
        measureWaiting();
    }
    // With a single height in the list the item need not be looked up at all.
    if (m_heights.size() == 1)
        return QSize(widest(), m_heights.firstKey());
    const auto found = m_sizes.constFind(m_list->item(index.row()));
    // An item without a stored size is measured on the spot, and the result is not kept.
    const int height = found != m_sizes.cend() ? found->height() : measure(index.row()).height();
    return QSize(widest(), height);
}

void WidestRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    if (!m_selectionFramed || !(option.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem unselected(option);
    // Changed on a copy, so that the standard delegate paints the row in its own colours.
    unselected.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, unselected, index);
    // The active group's colour: a list without the focus would show a pale frame, and the
    // operator's focus is in the start number field.
    const int width = 2;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), width,
                         Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    // A pen straddles its line, so the rectangle moves in by half the width: a row of 100 by 20
    // gets a line rectangle of 98 by 18 starting at 1, 1, and the 2 pixel frame ends at the row's
    // edge.
    painter->drawRect(
        QRectF(option.rect).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    painter->restore();
}

QSize WidestRowDelegate::measure(int row) const
{
    // Calls the base class by name, as this class's own sizeHint would lead back here. m_option
    // must be set before.
    return QStyledItemDelegate::sizeHint(m_option, m_list->model()->index(row, 0));
}

// The item must not have a stored size yet: the insert would replace it while the old width and
// height stayed counted.
void WidestRowDelegate::remember(const QListWidgetItem *item, QSize size) const
{
    m_sizes.insert(item, size);
    count(m_widths, size.width(), 1);
    count(m_heights, size.height(), 1);
}

void WidestRowDelegate::forget(const QListWidgetItem *item) const
{
    // Comes before the early return, because a row that is still waiting has no size to find.
    m_waiting.remove(item);
    const auto found = m_sizes.find(item);
    if (found == m_sizes.end())
        return;
    count(m_widths, found->width(), -1);
    count(m_heights, found->height(), -1);
    m_sizes.erase(found);
}

void WidestRowDelegate::measureAll() const
{
    m_sizes.clear();
    m_waiting.clear();
    m_widths.clear();
    m_heights.clear();
    for (int row = 0; row < m_list->count(); ++row)
        remember(m_list->item(row), measure(row));
}

void WidestRowDelegate::measureWaiting() const
{
    for (const QListWidgetItem *item : qAsConst(m_waiting)) {
        // Gives -1 for an item that is not in the list, which is then passed over.
        const int row = m_list->row(item);
        if (row >= 0)
            remember(item, measure(row));
    }
    m_waiting.clear();
}

int WidestRowDelegate::widest() const
{
    return m_widths.isEmpty() ? 0 : m_widths.lastKey();
}

void WidestRowDelegate::rowsInserted(const QModelIndex &parent, int first, int last)
{
    // Before the first layout there is nothing to note, since that layout measures every row.
    if (parent.isValid() || !m_optionKnown)
        return;
    for (int row = first; row <= last; ++row)
        m_waiting.insert(m_list->item(row));
}

// Works before the removal, while the row numbers still lead to the items that are going.
void WidestRowDelegate::rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || !m_optionKnown)
        return;
    for (int row = first; row <= last; ++row)
        forget(m_list->item(row));
}

void WidestRowDelegate::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                    const QVector<int> &roles)
{
    // The view lays its rows out again by itself after a change of data.
    if (topLeft.parent().isValid() || !m_optionKnown || !changesSize(roles))
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        // forget also takes the item out of m_waiting, so it has to come before the insert.
        forget(item);
        m_waiting.insert(item);
    }
}

void WidestRowDelegate::modelReset()
{
    // A list that is being destroyed empties its model from the model's own destructor, when
    // the list is no longer a list: an empty model needs nothing of it.
    const auto *model = qobject_cast<const QAbstractItemModel *>(sender());
    if (model && model->rowCount() == 0) {
        m_sizes.clear();
        m_waiting.clear();
        m_widths.clear();
        m_heights.clear();
        return;
    }
    // After a reset the stored pointers may no longer match the rows, so everything is measured
    // again, unless no layout has happened yet.
    if (m_optionKnown)
        measureAll();
}

void useFastRowLayout(QListWidget *list)
{
    // One that is there already keeps what was set on it, the framed selection.
    if (!qobject_cast<WidestRowDelegate *>(list->itemDelegate()))
        list->setItemDelegate(new WidestRowDelegate(list));
    list->setLayoutMode(QListView::Batched);
}

void frameSelectedRow(QListWidget *list)
{
    auto *delegate = qobject_cast<WidestRowDelegate *>(list->itemDelegate());
    if (!delegate) {
        // The list is the delegate's parent and deletes it; setItemDelegate takes no ownership. As
        // useFastRowLayout also keeps a delegate it finds, the two functions can be called in
        // either order.
        delegate = new WidestRowDelegate(list);
        list->setItemDelegate(delegate);
    }
    delegate->setSelectionFramed(true);
}
