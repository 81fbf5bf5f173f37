#pragma once
// Painting of the owned-drawn grids: the status squares of the object list and a header that
// paints each section's background colour (the current sort column in yellow).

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

// Paints the model's BackgroundRole of each section (styles ignore it otherwise).
class ColouredHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ColouredHeaderView(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

} // namespace alarmdesk::ui
