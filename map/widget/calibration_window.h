#pragma once
// The calibration window: six rows of latitude and longitude edits with the map point of each row,
// "Сохранить" and "Отмена", and a line on how well the points fit. A thin view over
// CalibrationEditor, which holds the state and does the work.
//
// The map view owns the window and wires it in a few lines:
//   window->setActiveScreenCheck([..] { return <frame on the active screen> == window->editor().frameNumber(); });
//   connect(window, &CalibrationWindow::centreRequested, ..);   // centre the active screen on a point
//   connect(window, &CalibrationWindow::redrawRequested, ..);   // a picked point moved a cross
//   connect(window, &CalibrationWindow::calibrationClosed, ..); // full redraw, active screen dirty
//   window->openFor(frameNumber, frame);                        // the host starts calibrating
//   window->pickPoint(mapPoint, activeShowsFrame);              // Shift + left press in the active screen

#include "map/core/calibration_editor.h"

#include <QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace drawmap {

class CalibrationWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit CalibrationWindow(QWidget* parent = nullptr);

    // Starts calibrating `frame` and shows the window. `mapFile` as in CalibrationEditor::open.
    void openFor(int frameNumber, MapFrame& frame, const std::string& mapFile = {});
    // A point picked on the map while calibrating (Shift and the left button in the active screen).
    void pickPoint(MapPoint point, bool activeShowsFrame);
    // Whether the calibrated frame is on the active screen; typing changes nothing when it is not.
    // Without a check, typing always goes to the frame.
    void setActiveScreenCheck(std::function<bool()> check) { m_activeShowsFrame = std::move(check); }

    CalibrationEditor& editor() { return m_editor; }
    const CalibrationEditor& editor() const { return m_editor; }

signals:
    void centreRequested(drawmap::MapPoint point);   // a row's button went down over its point
    void redrawRequested(int frameNumber);           // a picked point changed a record
    void calibrationClosed(int frameNumber);         // calibration ended: redraw everything

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct RowControls
    {
        QPushButton* button = nullptr;
        std::array<QLineEdit*, CalibrationEditColumns> edits{};
        QComboBox* latitudeHemisphere = nullptr;
        QComboBox* longitudeHemisphere = nullptr;
        QLineEdit* x = nullptr;
        QLineEdit* y = nullptr;
    };

    void buildRow(QWidget* panel, int n);
    void arrangeTabOrder();
    void showRows();
    void showButtons();
    void showQuality();
    void editChanged(int column, int row, const QString& text);
    void rowButtonClicked(int n);
    void saveClicked();
    void save();
    void cancelClicked();
    void endCalibration();

    CalibrationEditor m_editor;
    std::function<bool()> m_activeShowsFrame;
    std::array<RowControls, CalibrationRows> m_rows;
    QLabel* m_quality = nullptr;
    bool m_open = false;
};

} // namespace drawmap
