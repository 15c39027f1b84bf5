#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QSize>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QListWidget;
class QListWidgetItem;

// Paints a list's rows as the standard delegate does, but gives every row the width of the
// widest one; each keeps its own height. A row is measured once after it is added or changed,
// at the view's next layout, instead of at every layout, so the view lays out a row for the
// cost of a look-up, and no row is ever narrower than its contents.
class WidestRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit WidestRowDelegate(QListWidget *list);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // A selected row drawn with its own background and text colour inside a frame, instead of
    // filled with the selection colour that would hide its marks.
    void setSelectionFramed(bool framed) { m_selectionFramed = framed; }

private:
    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles);
    void modelReset();

    QSize measure(int row) const;
    void remember(const QListWidgetItem *item, QSize size) const;
    void forget(const QListWidgetItem *item) const;
    void measureAll() const;
    void measureWaiting() const;
    int widest() const;

    QListWidget *m_list;
    // The options the view lays out with; rows are measured with them. Unknown until the
    // view's first layout, which measures every row.
    mutable QStyleOptionViewItem m_option;
    mutable bool m_optionKnown = false;
    mutable QHash<const QListWidgetItem *, QSize> m_sizes;
    // Rows added or changed since the last layout, not yet measured.
    mutable QSet<const QListWidgetItem *> m_waiting;
    // How many rows have each width and each height; the widest is the last key. Rows of one
    // height need no look-up of their own size.
    mutable QMap<int, int> m_widths;
    mutable QMap<int, int> m_heights;
    bool m_selectionFramed = false;
};

// Lays out `list` with a WidestRowDelegate and in batches: a change lays out the first rows at
// once and the rest in the following passes of the event loop, so that a change to a list of
// many thousand rows costs what it costs in a short one.
void useFastRowLayout(QListWidget *list);

// The list's selected row keeps its background and text colour and shows the selection as a
// frame: on a list whose marks are read at the selected row.
void frameSelectedRow(QListWidget *list);
