/*
 * Owner-draws the cells of the object list and the event list. Each paint call saves the painter,
 * fills the cell background, then draws either a status square or elided text taken from the
 * model's roles, and finally restores the painter. Because of the restore, pens, brushes and
 * render hints set for one cell never carry into the next.
 */
#include "grid_painting.h"

#include "object_list_model.h"

#include <QMouseEvent>
#include <QPainter>

namespace alarmdesk::ui {

namespace {
constexpr int SquareSize = 14;
constexpr int DiscSize = 12;
} // namespace

void ObjectListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    // Selected cells take the palette's highlight; every other cell is plain white.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    else
        painter->fillRect(option.rect, Qt::white);

    const QVariant status = index.data(ObjectListModel::StatusRole);
    if (status.isValid()) {
        // Only the value modulo 8 picks the drawing: 11 becomes 3, which gives a red square, while
        // 0, 4, 6 and 7 leave only the background.
        const int value = status.toInt() % 8;
        const QRect square(option.rect.left() + 1, option.rect.top(), SquareSize, SquareSize);
        switch (value) {
        case 1: painter->fillRect(square, QColor(0, 255, 0)); break;
        case 2: painter->fillRect(square, QColor(0, 0, 255)); break;
        case 3: painter->fillRect(square, QColor(255, 0, 0)); break;
        case 5:
            painter->fillRect(square, QColor(0, 255, 0));
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(255, 0, 0));
            // The 12-pixel disc starts one pixel inside the 14-pixel square, which leaves a
            // one-pixel green rim on each side.
            painter->drawEllipse(QRect(square.left() + 1, square.top() + 1, DiscSize, DiscSize));
            break;
        default: break;
        }
    } else {
        // A colour from the model wins. Otherwise selected text uses the palette's
        // highlighted-text colour so it stays readable on the highlight, and other text is black.
        const QColor foreground = index.data(Qt::ForegroundRole).isValid()
                                      ? index.data(Qt::ForegroundRole).value<QColor>()
                                      : (option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                                               : QColor(Qt::black));
        painter->setPen(foreground);
        painter->setFont(option.font);
        const QRect textRect = option.rect.adjusted(3, 2, -1, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

void EventListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect r = option.rect;
    const QVariant background = index.data(Qt::BackgroundRole);
    painter->fillRect(r, background.isValid() ? background.value<QColor>() : QColor(Qt::white));

    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.isValid() ? foreground.value<QColor>() : QColor(Qt::black));
    painter->setFont(option.font);
    // Text sits 3 pixels in for column 0 and 2 for the others; text wider than the cell is cut
    // with an ellipsis.
    const QRect textRect = r.adjusted(index.column() == 0 ? 3 : 2, 1, -1, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));

    const bool lastColumn = index.column() == index.model()->columnCount() - 1;
    if (option.state & QStyle::State_Selected) {
        // Each selected cell paints only its share of the frame: top and bottom bands in every
        // column, the left band in column 0 and the right band in the last column. Together the
        // cells form one box round the row.
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), Qt::black);
        painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), Qt::black);
        if (index.column() == 0)
            painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), Qt::black);
        if (lastColumn)
            painter->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), Qt::black);
    } else {
        painter->setPen(QColor(192, 192, 192));
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->setPen(Qt::black);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter->restore();
}

} // namespace alarmdesk::ui
