#pragma once
// Status bar panel 1: the link indicator, a frame dark green while the link is up and red while
// it is down, with five lines that move with the link activity. The panel's text (set when a day
// opens empty) is kept but not painted, as the drawing covers the whole panel.

#include <QWidget>

namespace alarmdesk::ui {

class LinkIndicatorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LinkIndicatorWidget(QWidget* parent = nullptr);

    void setLink(bool up, int activity);
    void setText(const QString& text);
    bool linkUp() const { return m_up; }
    int activity() const { return m_activity; }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_up = false;
    int m_activity = 1;
    QString m_text;
};

} // namespace alarmdesk::ui
