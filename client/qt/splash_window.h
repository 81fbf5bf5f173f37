#pragma once
// The splash (TForm3) shown while the start-up sequence loads: a picture, the name of what is
// loading, and a progress bar that follows the frame being received.

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace client {

// What the splash's picture names: the product (large) and the program (below it).
struct SplashCaptions
{
    QString product;
    QString program;
};

class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(SplashCaptions captions, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setProgress(int maximum, int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SplashCaptions m_captions;
    QLabel* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace client
