// The calibration window's logic: typing, picking, selecting rows, saving and cancelling over one
// map frame, with the calibration file in a scratch folder.

#include "map/core/calibration_editor.h"
#include "map/core/tch_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

using namespace drawmap;
namespace fs = std::filesystem;

class EditorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per process and test name keeps runs apart. It is emptied before use and
        // removed in TearDown.
        m_folder = fs::temp_directory_path()
            / ("calibration_editor_" + std::to_string(::getpid()) + "_"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_frame.kind = FrameKind::Raster;
        // The calibration file is expected next to the map with the extension swapped, so plan.bmp
        // gives plan.tch, as tch() builds it.
        m_frame.fileName = (m_folder / "plan.bmp").string();
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string tch() const { return (m_folder / "plan.tch").string(); }

    // Types `text` into edit (column, row) one character at a time, as a QLineEdit reports it.
    void type(int column, int row, const std::string& text, bool activeShowsFrame = true)
    {
        // Starts from the edit's current text and reports the whole text after each character.
        // Columns are 1-based, so column - 1 indexes edits.
        std::string shown = m_editor.row(row).edits[static_cast<std::size_t>(column - 1)];
        int targetRow = row;
        for (char c : text) {
            shown += c;
            const auto outcome = m_editor.editChanged(column, targetRow, shown, activeShowsFrame);
            if (outcome.movedToRow)
                targetRow = outcome.movedToRow;   // the window moves the focus with the texts
        }
    }

    void typePoint(int row, int d1, int m1, int s1, int h1, int d2, int m2, int s2, int h2)
    {
        const int fields[8] = {d1, m1, s1, h1, d2, m2, s2, h2};
        // Columns 1 to 4 hold the latitude's degrees, minutes, seconds and hundredths, and columns
        // 5 to 8 hold the longitude's, as the typing test reads them back.
        for (int column = 1; column <= 8; ++column)
            type(column, row, std::to_string(fields[column - 1]));
    }

    fs::path m_folder;
    MapFrame m_frame;
    CalibrationEditor m_editor;
};

TEST_F(EditorFixture, OpeningShowsTheRecordsAndTheCrosses)
{
    // A record lists x, y, latitude and longitude. The row shows the latitude fields in edits 0 to
    // 3, the longitude's in edits 4 to 7, and the map point as text.
    m_frame.calibration.points = {{120, 340, dmsToDegrees(55, 45, 21, 50), dmsToDegrees(37, 37, 5, 7)}};
    m_editor.open(3, m_frame);
    EXPECT_TRUE(m_editor.calibrating());
    EXPECT_EQ(m_editor.frameNumber(), 3);
    EXPECT_TRUE(m_frame.calibration.display);
    EXPECT_EQ(m_editor.calibrationFile(), tch());
    const CalibrationRow& row = m_editor.row(1);
    EXPECT_EQ(row.edits, (std::array<std::string, 8>{"55", "45", "21", "50", "37", "37", "5", "7"}));
    EXPECT_EQ(row.x, "120");
    EXPECT_EQ(row.y, "340");
    EXPECT_EQ(m_editor.row(2), CalibrationRow{});

    // Opening another frame takes the crosses off the first.
    MapFrame other;
    other.fileName = (m_folder / "other.gif").string();
    // other.gif maps to other.tch, and the crosses move to the newly opened frame.
    m_editor.open(4, other);
    EXPECT_FALSE(m_frame.calibration.display);
    EXPECT_TRUE(other.calibration.display);
    EXPECT_EQ(m_editor.calibrationFile(), (m_folder / "other.tch").string());

    m_editor.close();
    EXPECT_FALSE(m_editor.calibrating());
    EXPECT_FALSE(other.calibration.display);
}

TEST_F(EditorFixture, TypingStoresDegreesMinutesSecondsHundredths)
{
    m_editor.open(1, m_frame);
    typePoint(1, 55, 45, 21, 50, 300, 0, 0, 0);
    ASSERT_EQ(m_editor.pointCount(), 1);
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[0].latitude, 55 + 272150.0 / 360000);
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[0].longitude, 44.0);   // 300 is taken as 44

    // Clearing a field reads as 0.
    m_editor.editChanged(4, 1, "", true);
    // Column 4 is the latitude's hundredths, so clearing it drops the sum from 272150 to 272100.
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[0].latitude, 55 + 272100.0 / 360000);
}

TEST_F(EditorFixture, TypingIntoRowThreeAfterOnePointAppendsTheSecondRecord)
{
    m_frame.calibration.points = {{10, 20, 55.0, 37.0}};
    m_editor.open(1, m_frame);

    // With only one record, typing into row 3 appends record 2 and moves the texts up to row 2,
    // which is why row 3 ends up blank.
    const auto first = m_editor.editChanged(1, 3, "5", true);
    EXPECT_TRUE(first.stored);
    EXPECT_EQ(first.record, 2);
    EXPECT_EQ(first.movedToRow, 2);
    ASSERT_EQ(m_editor.pointCount(), 2);
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[1].latitude, 5.0);
    EXPECT_EQ(m_editor.row(2).edits[0], "5");
    EXPECT_EQ(m_editor.row(3), CalibrationRow{});

    // The next keystroke (in the row the texts moved to) changes the same record.
    const auto second = m_editor.editChanged(1, 2, "56", true);
    EXPECT_EQ(second.record, 2);
    EXPECT_EQ(second.movedToRow, 0);
    ASSERT_EQ(m_editor.pointCount(), 2);
    EXPECT_DOUBLE_EQ(m_frame.calibration.points[1].latitude, 56.0);
    EXPECT_EQ(m_frame.calibration.points[0], (CalibrationRecord{10, 20, 55.0, 37.0}));
}

TEST_F(EditorFixture, TypingChangesNothingWhileLoadingOrOffTheFrame)
{
    m_editor.open(1, m_frame);
    m_editor.setLoading(true);
    // Neither loading nor activeShowsFrame false stores a point, yet the row still records the
    // edit's text.
    EXPECT_FALSE(m_editor.editChanged(1, 1, "55", true).stored);
    m_editor.setLoading(false);
    EXPECT_FALSE(m_editor.editChanged(1, 1, "55", false).stored);   // another frame on the active screen
    EXPECT_EQ(m_editor.pointCount(), 0);
    EXPECT_EQ(m_editor.row(1).edits[0], "55");                      // the text is what the edit shows

    // This overload takes an edit name made of E, then the column digit, then the row digit. E51
    // is column 5 of row 1 and stores a longitude, while column 9 and row 7 fall outside the grid.
    EXPECT_FALSE(m_editor.editChanged("E91", "1", true).stored);
    EXPECT_FALSE(m_editor.editChanged("E17", "1", true).stored);
    EXPECT_TRUE(m_editor.editChanged("E51", "37", true).stored);
    EXPECT_DOUBLE_EQ(m_frame.calibration.points.at(0).longitude, 37.0);

    m_editor.close();
    EXPECT_FALSE(m_editor.editChanged(1, 1, "56", true).stored);
}

TEST_F(EditorFixture, PickingGoesToTheSelectedRowWhileItsButtonIsDown)
{
    m_editor.open(1, m_frame);
    // A pick is stored only when a row is selected with its button down and the frame is shown on
    // the active screen.
    EXPECT_FALSE(m_editor.pickPoint({5, 6}, true).stored);   // no row selected yet

    EXPECT_FALSE(m_editor.pressRowButton(3));                 // no record to centre on
    EXPECT_EQ(m_editor.selectedRow(), 3);
    EXPECT_TRUE(m_editor.rowButtonDown());
    EXPECT_FALSE(m_editor.pickPoint({5, 6}, false).stored);   // another frame on the active screen

    // Row 3 with no points: one record appended, shown in row 1.
    auto pick = m_editor.pickPoint({100, 200}, true);
    EXPECT_TRUE(pick.stored);
    EXPECT_EQ(pick.record, 1);
    EXPECT_EQ(pick.row, 1);
    EXPECT_EQ(m_editor.row(1).x, "100");
    EXPECT_EQ(m_editor.row(1).y, "200");
    // Picks on row 3 append while fewer than three records exist, so records 2 and 3 follow before
    // row 3 can be replaced.
    pick = m_editor.pickPoint({300, 400}, true);
    EXPECT_EQ(pick.record, 2);
    pick = m_editor.pickPoint({500, 600}, true);
    EXPECT_EQ(pick.record, 3);
    pick = m_editor.pickPoint({700, 800}, true);   // row 3 exists now: it is replaced
    EXPECT_EQ(pick.record, 3);
    ASSERT_EQ(m_editor.pointCount(), 3);
    EXPECT_EQ(m_frame.calibration.points[2].x, 700);
    EXPECT_EQ(m_editor.row(3).y, "800");

    // A second press releases the button: picks stop.
    EXPECT_FALSE(m_editor.pressRowButton(3));
    EXPECT_FALSE(m_editor.rowButtonDown());
    EXPECT_FALSE(m_editor.pickPoint({1, 1}, true).stored);
    EXPECT_EQ(m_frame.calibration.points[2].x, 700);
}

TEST_F(EditorFixture, SelectingARowCentresOnItsPoint)
{
    m_frame.calibration.points = {{0, 0, 55, 37}, {250, 0, 55, 37.1}, {40, 60, 55.1, 37}};
    m_editor.open(1, m_frame);
    // A record whose X and Y are both 0 gives no point to centre on, and rows without a record are
    // only selected.
    EXPECT_FALSE(m_editor.pressRowButton(1));                 // X and Y both 0: nowhere to go
    EXPECT_EQ(m_editor.pressRowButton(2), (MapPoint{250, 0}));
    EXPECT_EQ(m_editor.pressRowButton(3), (MapPoint{40, 60}));
    EXPECT_FALSE(m_editor.pressRowButton(4));
    // Rows 0 and 7 are refused outright, and selectedRow stays at the 4 set by the previous press.
    EXPECT_FALSE(m_editor.pressRowButton(0));
    EXPECT_FALSE(m_editor.pressRowButton(7));
    EXPECT_EQ(m_editor.selectedRow(), 4);
}

TEST_F(EditorFixture, SavingWritesPlanTchAndFits)
{
    m_editor.open(1, m_frame);
    typePoint(1, 55, 48, 0, 0, 37, 30, 0, 0);
    typePoint(2, 55, 48, 0, 0, 37, 42, 0, 0);
    typePoint(3, 55, 42, 0, 0, 37, 36, 0, 0);
    typePoint(4, 55, 44, 0, 0, 37, 40, 0, 0);
    // Typing fills the degrees first, and picking then sets each row's map point. Four spread-out
    // points give an empty save warning and a fit.
    const MapPoint picked[4] = {{100, 100}, {900, 120}, {500, 800}, {700, 600}};
    for (int row = 1; row <= 4; ++row) {
        m_editor.pressRowButton(row);
        m_editor.pickPoint(picked[row - 1], true);
    }
    ASSERT_EQ(m_editor.pointCount(), 4);
    EXPECT_EQ(m_editor.saveWarning(), "");
    EXPECT_NE(m_editor.qualityLine().find("Ошибка без точки"), std::string::npos) << m_editor.qualityLine();

    const auto saved = m_editor.save();
    EXPECT_EQ(saved.status, TchStatus::Ok);
    EXPECT_TRUE(saved.fitted);
    EXPECT_FALSE(m_editor.calibrating());
    EXPECT_FALSE(m_frame.calibration.display);
    ASSERT_TRUE(fs::exists(tch()));
    // Four records take 4 + 4*25 = 104 bytes, and the two-point case below gives 4 + 50, so each
    // record is 25 bytes after a 4-byte head.
    EXPECT_EQ(fs::file_size(tch()), 4u + 25u * 4u);
    const ParsedCalibration file = readCalibrationFile(tch());
    EXPECT_EQ(file.points, m_frame.calibration.points);
    ASSERT_TRUE(m_frame.calibration.fit);
    EXPECT_EQ(m_frame.calibration.fit->x.size(), 4u);
}

TEST_F(EditorFixture, TwoPointsAreSavedButNotFitted)
{
    m_frame.calibration.points = {{1, 2, 55, 37}, {3, 4, 56, 38}};
    // This earlier fit must be dropped, since two points are saved without building a fit.
    m_frame.calibration.fit = CalibrationFit{{1}, {1}, {1}, {1}};   // left from before
    m_editor.open(1, m_frame);
    const auto saved = m_editor.save();
    EXPECT_EQ(saved.status, TchStatus::Ok);
    EXPECT_FALSE(saved.fitted);
    EXPECT_FALSE(m_frame.calibration.fit);
    EXPECT_EQ(fs::file_size(tch()), 4u + 50u);
}

TEST_F(EditorFixture, ASingularSetIsNamedBeforeSaving)
{
    // The three map points lie on the line x = y, which the warning names even though their
    // geographic coordinates differ.
    m_frame.calibration.points = {{100, 100, 55.8, 37.5}, {500, 500, 55.8, 37.7}, {900, 900, 55.7, 37.6}};
    m_editor.open(1, m_frame);
    const std::string warning = m_editor.saveWarning();
    EXPECT_NE(warning.find("точки 1, 2 и 3 лежат почти на одной прямой на карте"), std::string::npos) << warning;
    EXPECT_NE(warning.find("построить нельзя"), std::string::npos) << warning;
    EXPECT_NE(m_editor.qualityLine().find("вырождены"), std::string::npos);

    // The operator may still save: the points are written, the frame has no transforms.
    const auto saved = m_editor.save();
    EXPECT_EQ(saved.status, TchStatus::Ok);
    EXPECT_FALSE(saved.fitted);
    EXPECT_FALSE(m_frame.calibration.fit);
    EXPECT_EQ(readCalibrationFile(tch()).points.size(), 3u);
}

TEST_F(EditorFixture, AFailedSaveKeepsTheWindowOpen)
{
    // The missing folder makes the write fail, and a failed save leaves calibration open.
    m_frame.fileName = (m_folder / "missing" / "plan.bmp").string();
    m_frame.calibration.points = {{1, 2, 55, 37}};
    m_editor.open(1, m_frame);
    EXPECT_EQ(m_editor.save().status, TchStatus::WriteFailed);
    EXPECT_TRUE(m_editor.calibrating());

    MapFrame tchMap;
    // A map that is itself a .tch file gets no calibration file name, so save reports NoName.
    tchMap.fileName = (m_folder / "map.tch").string();
    m_editor.open(2, tchMap);
    EXPECT_EQ(m_editor.calibrationFile(), "");
    EXPECT_EQ(m_editor.save().status, TchStatus::NoName);
    EXPECT_TRUE(m_editor.calibrating());
}

TEST_F(EditorFixture, CancelReadsTheFileBack)
{
    const std::vector<CalibrationRecord> onDisk = {
        {100, 100, 55.8, 37.5}, {900, 120, 55.8, 37.7}, {500, 800, 55.7, 37.6}};
    ASSERT_EQ(writeCalibrationFile(tch(), onDisk), TchStatus::Ok);
    m_editor.open(1, m_frame);
    // The typed point is never saved, so cancel must drop it, restore the three points on disk and
    // fit them again.
    typePoint(1, 10, 0, 0, 0, 10, 0, 0, 0);
    ASSERT_EQ(m_editor.pointCount(), 1);

    EXPECT_EQ(m_editor.cancel(), TchStatus::Ok);
    EXPECT_FALSE(m_editor.calibrating());
    EXPECT_EQ(m_frame.calibration.points, onDisk);
    ASSERT_TRUE(m_frame.calibration.fit);
    EXPECT_EQ(m_frame.calibration.fit->x.size(), 3u);

    // No file: no points. A damaged file: no points, and the editor says why.
    fs::remove(tch());
    m_editor.open(1, m_frame);
    EXPECT_EQ(m_editor.cancel(), TchStatus::Missing);
    EXPECT_TRUE(m_frame.calibration.points.empty());
    // A missing file also clears the fit left over from the previous cancel.
    EXPECT_FALSE(m_frame.calibration.fit);

    std::string damaged = serializeCalibration(onDisk);
    // Changing the first byte of a valid file is enough to make it read as BadCount, and the
    // points held before open are cleared.
    damaged[0] = 9;
    {
        // Written with stdio, so the damaged bytes reach the file unchanged instead of going
        // through writeCalibrationFile.
        std::FILE* f = std::fopen(tch().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(damaged.data(), 1, damaged.size(), f);
        std::fclose(f);
    }
    m_frame.calibration.points = onDisk;
    m_editor.open(1, m_frame);
    EXPECT_EQ(m_editor.cancel(), TchStatus::BadCount);
    EXPECT_TRUE(m_frame.calibration.points.empty());
}

} // namespace
