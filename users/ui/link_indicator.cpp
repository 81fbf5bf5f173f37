/*
 * Small fixed-size widget that draws a frame, green while the link is up and red while it is down.
 * Inside the frame it draws vertical lines at the offsets linkIndicatorLines gives for the
 * activity value.
 */
#include "link_indicator.h"

#include "users/core/link_indicator.h"

#include <QPainter>

namespace users::ui {

LinkIndicator::LinkIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName("LinkIndicator");
    setFixedSize(24, 16);
}

void LinkIndicator::setLink(bool up, int activity)
{
    // Redraws only when the state changes, so it can be called often without cost.
    if (up == m_up && activity == m_activity)
        return;
    m_up = up;
    m_activity = activity;
    update();
}

void LinkIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colour = m_up ? QColor(0x00, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
    painter.setPen(QPen(colour, 2));
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
    painter.setPen(QPen(colour, 1));
    for (int x : linkIndicatorLines(m_activity))
        painter.drawLine(x + 3, 4, x + 3, height() - 5);
}

} // namespace users::ui
