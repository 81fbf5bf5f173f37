// The calibration window driven as an operator would: typing into its edits, pressing row buttons,
// points passed in as the map view passes them, "Сохранить" and "Отмена", and the file it writes.

#include "screens.h"

#include "map/core/tch_file.h"
#include "map/widget/calibration_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

using namespace drawmap;
namespace fs = std::filesystem;

// How long, in milliseconds, waitUntil keeps polling for a message box to appear or go away.
constexpr int WaitMs = 5000;

class CalibrationWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh folder for each test holds the raster frame's plan.bmp path, and tch() names
        // plan.tch beside it, where the tests look for the saved calibration.
        m_folder = fs::temp_directory_path()
            / ("calibration_window_" + std::to_string(::getpid()) + "_"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_frame.kind = FrameKind::Raster;
        m_frame.fileName = (m_folder / "plan.bmp").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string tch() const { return (m_folder / "plan.tch").string(); }

    QLineEdit* edit(const QString& name) const
    {
        auto* e = m_window.findChild<QLineEdit*>(name);
        // A missing name is reported as a test failure, but null is still returned, so callers
        // that use the pointer check it first.
        EXPECT_NE(e, nullptr) << name.toStdString();
        return e;
    }
    QPushButton* button(const QString& name) const { return m_window.findChild<QPushButton*>(name); }

    // Opens the window on the frame and makes it the active window, so that keys follow the focus.
    void open(int frameNumber = 1)
    {
        m_window.openFor(frameNumber, m_frame);
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Clicks into an edit and types, each key going where the focus is (as from a keyboard).
    void typeInto(QLineEdit* target, const QString& text)
    {
        // Focus can move while typing, as when a typed point moves up a row, so each key goes to
        // whatever has focus, falling back to the target when nothing does.
        target->setFocus();
        for (const QChar c : text) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : target, c.toLatin1());
        }
    }

    // Types a whole row: latitude and longitude as degrees, minutes, seconds, hundredths.
    void typeRow(int n, const std::array<int, 8>& fields)
    {
        // Edits are named E<column><row>: columns 1 to 4 hold latitude degrees, minutes, seconds
        // and hundredths, and columns 5 to 8 hold the same for longitude.
        for (int column = 1; column <= 8; ++column)
            typeInto(edit(QStringLiteral("E%1%2").arg(column).arg(n)),
                     QString::number(fields[static_cast<std::size_t>(column - 1)]));
    }

    void pick(int n, MapPoint point)
    {
        // Clicking a checked row button releases it, so the button is pressed only when it is not
        // already down; the point then arrives as the map view would pass it.
        if (!button(QStringLiteral("B%1").arg(n))->isChecked())
            QTest::mouseClick(button(QStringLiteral("B%1").arg(n)), Qt::LeftButton);
        m_window.pickPoint(point, true);
    }

    fs::path m_folder;
    MapFrame m_frame;
    CalibrationWindow m_window;
};

TEST_F(CalibrationWindowTest, LayoutNamesAndTabOrder)
{
    m_window.openFor(1, m_frame);
    EXPECT_EQ(m_window.objectName(), "CalibrationWindow");
    EXPECT_EQ(m_window.geometry(), QRect(60, 60, 603, 248));
    EXPECT_TRUE(m_window.windowFlags() & Qt::WindowStaysOnTopHint);

    const struct
    {
        const char* name;
        int left, width, maxLength;
    } edits[] = {{"E1", 24, 25, 3}, {"E2", 55, 25, 2}, {"E3", 87, 25, 2}, {"E4", 119, 25, 3},
                 {"E5", 226, 25, 3}, {"E6", 257, 25, 2}, {"E7", 289, 25, 2}, {"E8", 321, 25, 3}};
    // Six rows, each 27 pixels below the previous one, so row n starts at y = 27 · n.
    for (int n = 1; n <= 6; ++n) {
        for (const auto& e : edits) {
            QLineEdit* control = edit(QString(e.name) + QString::number(n));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->geometry().topLeft(), QPoint(e.left, 27 * n)) << e.name << n;
            EXPECT_EQ(control->width(), e.width);
            // Degrees and hundredths take 3 characters; minutes and seconds take 2.
            EXPECT_EQ(control->maxLength(), e.maxLength);
        }
        QPushButton* b = button(QStringLiteral("B%1").arg(n));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), "У");
        EXPECT_EQ(b->geometry(), QRect(5, 27 * n, 18, 18));
        EXPECT_TRUE(edit(QStringLiteral("X%1").arg(n))->isReadOnly());
        EXPECT_EQ(edit(QStringLiteral("Y%1").arg(n))->geometry().left(), 514);
        auto* ns = m_window.findChild<QComboBox*>(QStringLiteral("NS%1").arg(n));
        auto* ew = m_window.findChild<QComboBox*>(QStringLiteral("EW%1").arg(n));
        ASSERT_TRUE(ns && ew);
        EXPECT_EQ(ns->itemText(0), "Северная");
        EXPECT_EQ(ns->itemText(1), "Южная");
        EXPECT_EQ(ew->itemText(0), "Восточная");
        EXPECT_EQ(ew->itemText(1), "Западная");
        EXPECT_EQ(ns->currentIndex(), 0);
        EXPECT_EQ(ew->geometry(), QRect(353, 27 * n, 77, ew->height()));
    }
    EXPECT_EQ(button("SaveButton")->text(), "Сохранить");
    EXPECT_EQ(button("SaveButton")->geometry(), QRect(230, 188, 70, 24));
    EXPECT_EQ(button("CancelButton")->text(), "Отмена");
    EXPECT_EQ(button("CancelButton")->geometry(), QRect(320, 188, 70, 24));
    QStringList labels;
    for (QLabel* l : m_window.findChildren<QLabel*>())
        labels << l->text();
    for (const char* text : {"Широта", "Долгота", "X", "Y"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;

    // Tab: along a row, through its list, on to the next row; the buttons come after the last row.
    EXPECT_EQ(edit("E41")->nextInFocusChain(), m_window.findChild<QComboBox*>("NS1"));
    EXPECT_EQ(m_window.findChild<QComboBox*>("NS1")->nextInFocusChain(), edit("E51"));
    EXPECT_EQ(edit("Y1")->nextInFocusChain(), edit("E12"));
    EXPECT_EQ(edit("Y6")->nextInFocusChain(), button("B1"));
}

TEST_F(CalibrationWindowTest, EditsTakeDigitsOnly)
{
    m_window.openFor(1, m_frame);
    QLineEdit* degrees = edit("E11");
    degrees->setFocus();
    // Everything but digits is refused, so "5a-5,x7" leaves "557", and Backspace then removes the
    // 7.
    QTest::keyClicks(degrees, "5a-5,x7");
    EXPECT_EQ(degrees->text(), "557");
    QTest::keyClick(degrees, Qt::Key_Backspace);
    EXPECT_EQ(degrees->text(), "55");
    QLineEdit* minutes = edit("E21");
    minutes->setFocus();
    // The minutes edit holds two characters, so the third digit is dropped.
    QTest::keyClicks(minutes, "459");
    EXPECT_EQ(minutes->text(), "45");
    ASSERT_EQ(m_frame.calibration.points.size(), 1u);
    // Typing alone creates the point: 55 degrees 45 minutes is 55 + 45 / 60 = 55.75.
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[0].latitude, 55.75);
}

TEST_F(CalibrationWindowTest, TypedAndPickedPointsAreSavedToPlanTch)
{
    QSignalSpy redraws(&m_window, &CalibrationWindow::redrawRequested);
    QSignalSpy closed(&m_window, &CalibrationWindow::calibrationClosed);
    open(2);

    // Row 1 gives 55°48′ = 55.8 and 37°30′ = 37.5, the values expected in the first saved record.
    typeRow(1, {55, 48, 0, 0, 37, 30, 0, 0});
    typeRow(2, {55, 48, 0, 0, 37, 42, 0, 0});
    typeRow(3, {55, 42, 0, 0, 37, 36, 0, 0});
    typeRow(4, {55, 44, 0, 0, 37, 40, 0, 0});
    pick(1, {100, 100});
    pick(2, {900, 120});
    pick(3, {500, 800});
    pick(4, {700, 600});
    // Each picked point asks once for a redraw.
    EXPECT_EQ(redraws.count(), 4);
    EXPECT_EQ(edit("X4")->text(), "700");
    EXPECT_EQ(edit("Y3")->text(), "800");
    // After the picks, only the row being picked, row 4, keeps its button down.
    EXPECT_TRUE(button("B4")->isChecked());
    EXPECT_FALSE(button("B3")->isChecked());
    const QString quality = m_window.findChild<QLabel*>("QualityLine")->text();
    EXPECT_TRUE(quality.contains("Ошибка без точки")) << quality.toStdString();
    EXPECT_TRUE(saveScreen(&m_window, "calibration_window"));

    QTest::mouseClick(button("SaveButton"), Qt::LeftButton);
    EXPECT_FALSE(m_window.isVisible());
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 2);
    EXPECT_FALSE(m_window.editor().calibrating());
    EXPECT_FALSE(m_frame.calibration.display);

    ASSERT_TRUE(fs::exists(tch()));
    // Four points give 4 + 25 × 4 = 104 bytes: 25 bytes per point plus 4 more.
    EXPECT_EQ(fs::file_size(tch()), 4u + 25u * 4u);
    const ParsedCalibration file = readCalibrationFile(tch());
    ASSERT_EQ(file.points.size(), 4u);
    EXPECT_EQ(file.points[0], (CalibrationRecord{100, 100, 55.8, 37.5}));
    EXPECT_EQ(file.points[3].x, 700);
    EXPECT_DOUBLE_EQ(file.points[3].latitude, 55 + 44.0 / 60);
    EXPECT_DOUBLE_EQ(file.points[3].longitude, 37 + 40.0 / 60);
    ASSERT_TRUE(m_frame.calibration.fit);
    EXPECT_EQ(m_frame.calibration.fit->x.size(), 4u);
}

TEST_F(CalibrationWindowTest, ARowButtonCentresTheViewOnItsPoint)
{
    m_frame.calibration.points = {{250, 300, 55.8, 37.5}};
    QSignalSpy centre(&m_window, &CalibrationWindow::centreRequested);
    m_window.openFor(1, m_frame);
    // Opening fills the row from the frame: 55.8 is shown as 55 degrees and 48 minutes, along with
    // the pixel x.
    EXPECT_EQ(edit("E11")->text(), "55");
    EXPECT_EQ(edit("E21")->text(), "48");
    EXPECT_EQ(edit("X1")->text(), "250");

    // The first click presses B1 and asks to centre on its point; the second releases it with no
    // request; B2 has no point, so pressing it asks for nothing.
    QTest::mouseClick(button("B1"), Qt::LeftButton);
    ASSERT_EQ(centre.count(), 1);
    EXPECT_EQ(centre.at(0).at(0).value<MapPoint>(), (MapPoint{250, 300}));
    QTest::mouseClick(button("B1"), Qt::LeftButton);   // released: no centring, no picking
    EXPECT_FALSE(button("B1")->isChecked());
    EXPECT_EQ(centre.count(), 1);
    QTest::mouseClick(button("B2"), Qt::LeftButton);
    EXPECT_TRUE(button("B2")->isChecked());
    EXPECT_EQ(centre.count(), 1);
}

TEST_F(CalibrationWindowTest, TypingBelowTheLastPointMovesTheTextsUp)
{
    open();
    // Typing into row 3 while rows 1 and 2 are empty makes the first point, so its text moves up
    // to row 1 and the focus follows.
    typeInto(edit("E13"), "56");
    EXPECT_EQ(m_frame.calibration.points.size(), 1u);
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[0].latitude, 56.0);
    EXPECT_EQ(edit("E11")->text(), "56");
    EXPECT_EQ(edit("E13")->text(), "");
    EXPECT_TRUE(edit("E11")->hasFocus());
}

TEST_F(CalibrationWindowTest, ASingularSetIsQuestionedBeforeSaving)
{
    // The three pixel positions lie on one diagonal, which triggers the "на одной прямой" question
    // before saving.
    m_frame.calibration.points = {{100, 100, 55.8, 37.5}, {500, 500, 55.8, 37.7}, {900, 900, 55.7, 37.6}};
    m_window.openFor(1, m_frame);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));

    // Answering No keeps the window open and writes nothing; Yes then saves all three points (4 +
    // 25 × 3 bytes) but leaves the frame with no fit.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QTest::mouseClick(button("SaveButton"), Qt::LeftButton);
        QMessageBox* question = nullptr;
        // The question is found by its object name and polled for up to WaitMs.
        ASSERT_TRUE(waitUntil([&] { return (question = m_window.findChild<QMessageBox*>("CalibrationSaveWarning")) != nullptr; }, WaitMs));
        EXPECT_TRUE(question->text().contains("на одной прямой")) << question->text().toStdString();
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(saveScreen(question, "calibration_save_warning"));
        }
        question->button(answer)->click();
        ASSERT_TRUE(waitUntil([&] { return m_window.findChild<QMessageBox*>("CalibrationSaveWarning") == nullptr; }, WaitMs));
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(m_window.isVisible());
            EXPECT_FALSE(fs::exists(tch()));
        }
    }
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(fs::file_size(tch()), 4u + 25u * 3u);
    EXPECT_FALSE(m_frame.calibration.fit);
}

TEST_F(CalibrationWindowTest, CancelAndTheCloseBoxEndCalibration)
{
    const std::vector<CalibrationRecord> onDisk = {{1, 2, 55.5, 37.5}};
    // One point is on disk beforehand; Cancel must put the frame's points back to it.
    ASSERT_EQ(writeCalibrationFile(tch(), onDisk), TchStatus::Ok);
    QSignalSpy closed(&m_window, &CalibrationWindow::calibrationClosed);

    open();
    typeRow(1, {10, 0, 0, 0, 10, 0, 0, 0});
    // The typed row has no picked position, so its point sits at pixel 0, 0.
    ASSERT_EQ(m_frame.calibration.points, (std::vector<CalibrationRecord>{{0, 0, 10.0, 10.0}}));
    QTest::mouseClick(button("CancelButton"), Qt::LeftButton);
    EXPECT_EQ(m_frame.calibration.points, onDisk);
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(closed.count(), 1);

    // Reopening turns the calibration display on; closing with the close box then ends calibration
    // like Cancel: one more signal, editing stopped, display off.
    m_window.openFor(1, m_frame);
    EXPECT_TRUE(m_frame.calibration.display);
    m_window.close();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_FALSE(m_window.editor().calibrating());
    EXPECT_FALSE(m_frame.calibration.display);
}

TEST_F(CalibrationWindowTest, AFailedSaveIsShownAndTheWindowStays)
{
    // The "gone" folder is never created, so writing plan.tch there fails, the error box appears,
    // and the window stays open and still calibrating.
    m_frame.fileName = (m_folder / "gone" / "plan.bmp").string();
    open();
    typeRow(1, {55, 0, 0, 0, 37, 0, 0, 0});
    QTest::mouseClick(button("SaveButton"), Qt::LeftButton);
    QMessageBox* error = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (error = m_window.findChild<QMessageBox*>("CalibrationSaveError")) != nullptr; }, WaitMs));
    EXPECT_TRUE(error->text().contains("не сохранена"));
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_TRUE(m_window.editor().calibrating());
    error->button(QMessageBox::Ok)->click();
}

} // namespace
