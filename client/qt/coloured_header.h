#pragma once
// A horizontal grid header that paints what the model gives each section: its BackgroundRole,
// ForegroundRole (black by default) and TextAlignmentRole (styles ignore them otherwise). A press
// of any mouse button over a section reports sectionPressed, not only the left one.

#include <QHeaderView>

namespace client {

class ColouredHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit ColouredHeaderView(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace client
