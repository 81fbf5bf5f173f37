/*
 * Draws the link indicator from two stored values, whether the link is up and the activity.
 * linkIndicatorColour turns the first into the frame colour, and linkIndicatorLines turns the
 * second into the x positions of the lines.
 */
#include "link_indicator_widget.h"

#include "client/qt/qtext.h"

#include "alarmdesk/core/link_indicator.h"

#include <QPainter>

namespace alarmdesk::ui {

namespace {
constexpr int FrameWidth = 2;
constexpr int FrameTop = 3;
constexpr int FrameBottomGap = 1;
constexpr int LinesTop = 5;
constexpr int LinesBottomGap = 4;
} // namespace

LinkIndicatorWidget::LinkIndicatorWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("StatusPanel1");
    setMinimumSize(200, 18);
}

void LinkIndicatorWidget::setLink(bool up, int activity)
{
    // Unchanged values return early, so a caller that sets the link on every tick causes no
    // repaint.
    if (up == m_up && activity == m_activity)
        return;
    m_up = up;
    m_activity = activity;
    update();
}

void LinkIndicatorWidget::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(text); // the panel is owner-drawn: its text is not painted
}

void LinkIndicatorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor colour = client::toQColor(linkIndicatorColour(m_up));
    const int bottom = height() - FrameBottomGap;
    const QRect frame(0, FrameTop, width(), bottom - FrameTop);
    painter.setPen(QPen(colour, FrameWidth));
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on the path, so shrinking the rect by one keeps the frame inside
    // the widget. At height 18 the frame is (0, 3, w, 14) and is drawn as (1, 4, w-2, 12).
    painter.drawRect(frame.adjusted(1, 1, -1, -1));

    painter.setPen(QPen(colour, 1));
    for (int x : linkIndicatorLines(m_activity))
        painter.drawLine(x, LinesTop, x, height() - LinesBottomGap);
}

} // namespace alarmdesk::ui
