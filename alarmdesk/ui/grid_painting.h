#pragma once
// Painting of the owner-drawn grids: the status squares of the object list, the event list's
// class colours and row lines, and a header that paints each section's background colour (the
// current sort column in yellow).

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace alarmdesk::ui {

// Texts 3 pixels from the left and 2 from the top; the status column gets its square.
class ObjectListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The event list: each row in its event class's colours; the selected row framed by 2-pixel black
// lines, the others with black lines along top and bottom and a silver line at each cell's right.
class EventListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace alarmdesk::ui
