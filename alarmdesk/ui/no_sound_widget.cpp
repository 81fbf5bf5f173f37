/*
 * Shows a red status-bar label that starts hidden; each showState call sets its visibility and
 * tool tip entirely from a NoSoundPanel state.
 */
#include "no_sound_widget.h"

#include "client/qt/qtext.h"

#include "alarmdesk/core/sound_health.h"

namespace alarmdesk::ui {

NoSoundWidget::NoSoundWidget(QWidget* parent) : QLabel(QStringLiteral("Нет звука"), parent)
{
    setObjectName("StatusPanelNoSound");
    setAlignment(Qt::AlignCenter);
    setStyleSheet("QLabel { background: rgb(255, 0, 0); color: white; font-weight: bold; padding: 0 10px; }");
    hide();
}

void NoSoundWidget::showState(const NoSoundPanel& state)
{
    setToolTip(client::toQt(state.toolTip));
    setVisible(state.shown);
}

} // namespace alarmdesk::ui
