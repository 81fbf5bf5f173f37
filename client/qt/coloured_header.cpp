/*
 * Paints header sections with the model's colours and alignment over the style's own painting, and
 * turns presses of other mouse buttons into sectionPressed.
 */
#include "client/qt/coloured_header.h"

#include <QMouseEvent>
#include <QPainter>

namespace client {

void ColouredHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style paints first; a section with no BackgroundRole keeps that painting unchanged.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    const QVariant background = model() ? model()->headerData(logicalIndex, orientation(), Qt::BackgroundRole) : QVariant();
    if (!background.isValid())
        return;
    const QVariant foreground = model()->headerData(logicalIndex, orientation(), Qt::ForegroundRole);
    const QVariant alignment = model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
    painter->save();
    // Inset by one pixel so the edges the style drew stay visible; the text below is inset three
    // pixels from the left.
    painter->fillRect(rect.adjusted(1, 1, -1, -1), background.value<QColor>());
    painter->setPen(foreground.isValid() ? foreground.value<QColor>() : QColor(Qt::black));
    // Left-aligned and vertically centred when the model gives no alignment.
    const int flags = alignment.isValid() ? static_cast<int>(alignment.value<Qt::Alignment>())
                                          : static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    painter->drawText(rect.adjusted(3, 0, -1, 0), flags,
                      model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
    painter->restore();
}

void ColouredHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QHeaderView::mousePressEvent(event);
        return;
    }
    // QHeaderView reacts to the left button only.
    const int section = logicalIndexAt(event->position().toPoint());
    // A press beyond the last section gives -1 and emits nothing; the event is accepted either
    // way.
    if (section >= 0)
        emit sectionPressed(section);
    event->accept();
}

} // namespace client
