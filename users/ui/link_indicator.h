#pragma once
// Status bar panel 2: the link indicator drawn from users::linkIndicatorLines.

#include <QWidget>

namespace users::ui {

class LinkIndicator final : public QWidget
{
    Q_OBJECT
public:
    explicit LinkIndicator(QWidget* parent = nullptr);
    void setLink(bool up, int activity);
    bool linkUp() const { return m_up; }
    int activity() const { return m_activity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_up = false;
    int m_activity = 0;
};

} // namespace users::ui
