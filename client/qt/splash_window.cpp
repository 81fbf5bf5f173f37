/*
 * Builds a frameless splash window with a rounded outline, a status label and a progress bar near
 * its bottom, centred on the primary screen. paintEvent draws the picture from the captions;
 * setText and setProgress only update the two child widgets.
 */
#include "splash_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>

namespace client {

namespace {
constexpr int Width = 464;
constexpr int Height = 329;
constexpr int Corner = 24;
} // namespace

SplashWindow::SplashWindow(SplashCaptions captions, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_captions(std::move(captions))
{
    setObjectName("TForm3");
    setFixedSize(Width, Height);

    // The window is shaped: a rounded card instead of a rectangle.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, Width, Height), Corner, Corner);
    // The rounded path is flattened to an integer polygon for the mask, so the area outside the
    // 24-pixel corners is cut from the window, not just left unpainted.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));

    m_label = new QLabel(QStringLiteral("Загрузка"), this);
    m_label->setObjectName("Label1");
    // Children sit at fixed coordinates with a 32-pixel margin on each side (464 minus 64 wide),
    // which the fixed window size keeps valid.
    m_label->setGeometry(32, 250, Width - 64, 20);
    m_label->setStyleSheet("color: white; font-weight: bold;");

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("AdvProgress1");
    m_progress->setGeometry(32, 280, Width - 64, 14);
    m_progress->setTextVisible(false);
    m_progress->setStyleSheet("QProgressBar { background: white; border: 1px solid #7DA5E0; }"
                              "QProgressBar::chunk { background: #7DA5E0; }");

    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SplashWindow::setText(const QString& text)
{
    m_label->setText(text);
}

void SplashWindow::setProgress(int maximum, int position)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: with an old
    // maximum of 100, setting position 150 before raising the maximum to 200 would leave the bar
    // unchanged.
    m_progress->setMaximum(maximum);
    m_progress->setValue(position);
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    // The picture: a night-blue card with the product's name.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, Height);
    background.setColorAt(0, QColor(0x1B, 0x3A, 0x6B));
    background.setColorAt(1, QColor(0x08, 0x37, 0x72));
    painter.fillRect(rect(), background);
    painter.setPen(QColor(0xE0, 0x40, 0x30));
    painter.setBrush(QColor(0xE0, 0x40, 0x30));
    painter.drawEllipse(QPointF(Width / 2.0, 110), 42, 42);
    painter.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(18);
    title.setBold(true);
    painter.setFont(title);
    // Both captions are centred in full-width bands below the circle, which is centred at y 110
    // with radius 42.
    painter.drawText(QRect(0, 165, Width, 34), Qt::AlignCenter, m_captions.product);
    title.setPointSize(12);
    title.setBold(false);
    painter.setFont(title);
    painter.drawText(QRect(0, 200, Width, 24), Qt::AlignCenter, m_captions.program);
}

} // namespace client
