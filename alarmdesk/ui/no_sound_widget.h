#pragma once
// Status bar panel "Нет звука": red and persistent while an alarm cannot be heard, or while the
// machine has no audio output at all; its tool tip says why. Hidden while sound works.

#include <QLabel>

namespace alarmdesk {
struct NoSoundPanel;
}

namespace alarmdesk::ui {

class NoSoundWidget : public QLabel
{
    Q_OBJECT
public:
    explicit NoSoundWidget(QWidget* parent = nullptr);

    void showState(const NoSoundPanel& state);
};

} // namespace alarmdesk::ui
