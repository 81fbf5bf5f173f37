/*
 * Keeps the calibration window's six rows of texts in step with the records of one map frame,
 * reached through a pointer to the frame, not a copy. open() fills the rows; editChanged() and
 * pickPoint() write typed degrees and picked map points straight into the frame's records,
 * appending at most one record per call; save() refits and writes the ".tch" file, and cancel()
 * reads it back.
 */
#include "map/core/calibration_editor.h"

#include "map/core/tch_file.h"

#include <cstdio>

namespace drawmap {

namespace {

// Columns are 1-based: latitude takes 1..4 and longitude 5..8, each group holding degrees,
// minutes, seconds and hundredths.
constexpr int LatitudeFirstColumn = 1;
constexpr int LongitudeFirstColumn = 5;
constexpr int GroupWidth = 4;

// No sign is applied, so the result is never negative. Example: 55, 45, 30, 50 gives 55 + (45·6000
// + 30·100 + 50)/360000 = 55.7585 degrees.
double groupValue(const CalibrationRow& row, int firstColumn)
{
    const auto field = [&](int column) { return dmsField(row.edits[static_cast<std::size_t>(column - 1)]); };
    return dmsToDegrees(field(firstColumn), field(firstColumn + 1), field(firstColumn + 2), field(firstColumn + 3));
}

// The sign is dropped. A value degreesToDms cannot show (NaN, or 1000 degrees and above) blanks
// all four edits. Example: −37.5 shows 37, 30, 0, 0.
void showDegrees(CalibrationRow& row, int firstColumn, double value)
{
    const std::optional<Dms> dms = degreesToDms(value);
    const std::array<int, GroupWidth> fields =
        dms ? std::array<int, GroupWidth>{dms->degrees, dms->minutes, dms->seconds, dms->hundredths}
            : std::array<int, GroupWidth>{};
    for (int i = 0; i < GroupWidth; ++i)
        row.edits[static_cast<std::size_t>(firstColumn - 1 + i)] = dms ? std::to_string(fields[static_cast<std::size_t>(i)]) : std::string();
}

// {1, 3, 5} gives "1, 3 и 5"; one row gives just its number.
std::string rowList(const std::vector<int>& rows)
{
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += i + 1 == rows.size() ? " и " : ", ";
        text += std::to_string(rows[i]);
    }
    return text;
}

// The plane kinds name their rows; the singular and weak kinds concern the whole set and name
// none.
std::string issueText(const CalibrationIssue& issue)
{
    const std::string rows = rowList(issue.rows);
    switch (issue.kind) {
    case IssueKind::DuplicateMapPoints: return "точки " + rows + " совпадают на карте";
    case IssueKind::DuplicateGeoPoints: return "у точек " + rows + " одинаковые широта и долгота";
    case IssueKind::CollinearMapPoints: return "точки " + rows + " лежат почти на одной прямой на карте";
    case IssueKind::CollinearGeoPoints: return "точки " + rows + " лежат почти на одной прямой на местности";
    case IssueKind::SingularForward: return "координаты карты не определяются по этим широтам и долготам";
    case IssueKind::SingularReverse: return "широта и долгота не определяются по этим точкам карты";
    case IssueKind::WeakForward: return "координаты карты почти не определяются по этим широтам и долготам";
    case IssueKind::WeakReverse: return "широта и долгота почти не определяются по этим точкам карты";
    }
    return {};
}

// 3.456 shows "3.46", 12.34 shows "12.3".
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2f" : "%.1f", value);
    return text;
}

} // namespace

// Only the edits are read, so the hemisphere lists never make a value negative.
double rowLatitude(const CalibrationRow& row)
{
    return groupValue(row, LatitudeFirstColumn);
}

double rowLongitude(const CalibrationRow& row)
{
    return groupValue(row, LongitudeFirstColumn);
}

void CalibrationEditor::open(int frameNumber, MapFrame& frame, const std::string& mapFile)
{
    if (m_frame && m_frame != &frame)
        m_frame->calibration.display = false;   // one frame is calibrated at a time
    m_calibrating = true;
    m_frameNumber = frameNumber;
    m_frame = &frame;
    // An empty name here makes save() report NoName.
    m_calibrationFile = calibrationFileName(mapFile.empty() ? frame.fileName : mapFile).value_or(std::string());
    m_selectedRow = 0;
    m_buttonDown = false;
    frame.calibration.display = true;
    fillRows();
}

// The frame pointer and row texts are kept, so cancel() can still reload the frame.
void CalibrationEditor::close()
{
    if (m_frame)
        m_frame->calibration.display = false;
    m_calibrating = false;
    m_buttonDown = false;
}

int CalibrationEditor::pointCount() const
{
    return m_frame ? static_cast<int>(m_frame->calibration.points.size()) : 0;
}

void CalibrationEditor::fillRows()
{
    // All rows are cleared first, so rows below the last record come out blank.
    m_rows = {};
    if (!m_frame)
        return;
    const auto& points = m_frame->calibration.points;
    for (std::size_t i = 0; i < points.size() && i < static_cast<std::size_t>(CalibrationRows); ++i) {
        CalibrationRow& row = m_rows[i];
        showDegrees(row, LatitudeFirstColumn, points[i].latitude);
        showDegrees(row, LongitudeFirstColumn, points[i].longitude);
        // The lists only show which side a stored value is on; they change nothing.
        row.latitudeHemisphere = points[i].latitude < 0 ? 1 : 0;
        row.longitudeHemisphere = points[i].longitude < 0 ? 1 : 0;
        row.x = std::to_string(points[i].x);
        row.y = std::to_string(points[i].y);
    }
}

// X and Y stay 0 because the row's X and Y texts are output only, and pressRowButton() reads 0, 0
// as no point picked yet.
CalibrationRecord CalibrationEditor::recordFromRow(int n) const
{
    CalibrationRecord record;
    record.latitude = rowLatitude(row(n));
    record.longitude = rowLongitude(row(n));
    return record;
}

void CalibrationEditor::showPoint(int n, const CalibrationRecord& record)
{
    rowAt(n).x = std::to_string(record.x);
    rowAt(n).y = std::to_string(record.y);
}

CalibrationEditor::EditOutcome CalibrationEditor::editChanged(int column, int row, std::string_view text,
                                                              bool activeShowsFrame)
{
    // An in-range edit always keeps its text, even while loading or not calibrating, so the window
    // redraws what was typed.
    if (column < 1 || column > CalibrationEditColumns || row < 1 || row > CalibrationRows)
        return {};
    rowAt(row).edits[static_cast<std::size_t>(column - 1)] = std::string(text);
    if (m_loading || !m_calibrating || !m_frame || !activeShowsFrame)
        return {};

    auto& points = m_frame->calibration.points;
    // An existing record changes only in this coordinate, recomputed from all four fields of its
    // group.
    const bool latitude = column < LongitudeFirstColumn;
    EditOutcome outcome;
    outcome.stored = true;
    if (pointCount() < row) {
        // One record is appended whatever the row; it takes everything its row shows.
        const int record = pointCount() + 1;
        // Example: with two records, typing in row 5 appends record 3; row 5's texts move to row
        // 3, row 5 is blanked and movedToRow is 3.
        if (record != row) {
            rowAt(record) = rowAt(row);
            rowAt(row) = CalibrationRow{};
            outcome.movedToRow = record;
        }
        points.push_back(recordFromRow(record));
        outcome.record = record;
        return outcome;
    }
    CalibrationRecord& target = points[static_cast<std::size_t>(row - 1)];
    // this->row() is written out because the parameter row hides the member function.
    if (latitude)
        target.latitude = rowLatitude(this->row(row));
    else
        target.longitude = rowLongitude(this->row(row));
    outcome.record = row;
    return outcome;
}

CalibrationEditor::EditOutcome CalibrationEditor::editChanged(std::string_view editName, std::string_view text,
                                                              bool activeShowsFrame)
{
    // "E" + column digit + row digit.
    if (editName.size() != 3 || editName[0] != 'E' || editName[1] < '1' || editName[1] > '8' || editName[2] < '1'
        || editName[2] > '6')
        return {};
    // Example: "E53" is column 5, longitude degrees, of row 3.
    return editChanged(editName[1] - '0', editName[2] - '0', text, activeShowsFrame);
}

void CalibrationEditor::setHemisphere(int row, bool longitude, int index)
{
    // Only the shown choice is stored; out-of-range input is ignored.
    if (row < 1 || row > CalibrationRows || index < 0 || index > 1)
        return;
    (longitude ? rowAt(row).longitudeHemisphere : rowAt(row).latitudeHemisphere) = index;
}

CalibrationEditor::PickOutcome CalibrationEditor::pickPoint(MapPoint point, bool activeShowsFrame)
{
    // Nothing is stored outside calibration, with the button up, or with another frame on the
    // active screen.
    if (!m_calibrating || !m_frame || !activeShowsFrame || !m_buttonDown || m_selectedRow < 1)
        return {};
    auto& points = m_frame->calibration.points;
    PickOutcome outcome;
    outcome.stored = true;
    // The appended record is numbered pointCount() + 1, takes latitude and longitude from the row
    // of that number and shows its X and Y there; outcome.row names that row.
    if (pointCount() < m_selectedRow) {
        const int record = pointCount() + 1;
        CalibrationRecord appended = recordFromRow(record);
        appended.x = point.x;
        appended.y = point.y;
        points.push_back(appended);
        showPoint(record, appended);
        outcome.record = outcome.row = record;
        return outcome;
    }
    CalibrationRecord& target = points[static_cast<std::size_t>(m_selectedRow - 1)];
    target.x = point.x;
    target.y = point.y;
    showPoint(m_selectedRow, target);
    outcome.record = outcome.row = m_selectedRow;
    return outcome;
}

std::optional<MapPoint> CalibrationEditor::pressRowButton(int n)
{
    if (n < 1 || n > CalibrationRows)
        return std::nullopt;
    // Pressing another row's button while one is down moves the selection, and the button stays
    // down.
    if (m_buttonDown && m_selectedRow == n) {
        m_buttonDown = false;
        return std::nullopt;
    }
    m_selectedRow = n;
    m_buttonDown = true;
    if (!m_frame || n > pointCount())
        return std::nullopt;
    const CalibrationRecord& record = m_frame->calibration.points[static_cast<std::size_t>(n - 1)];
    // X and Y both 0 means no point has been picked yet (typed records start so), so there is
    // nothing to centre on.
    if (record.x == 0 && record.y == 0)
        return std::nullopt;
    return MapPoint{record.x, record.y};
}

FitQuality CalibrationEditor::quality() const
{
    return m_frame ? assessFit(m_frame->calibration.points) : FitQuality{};
}

CalibrationCheck CalibrationEditor::check() const
{
    return m_frame ? checkCalibration(m_frame->calibration.points) : CalibrationCheck{};
}

std::string CalibrationEditor::saveWarning() const
{
    const CalibrationCheck found = check();
    // Each issue gets a line; the closing line depends on whether a transform cannot be built.
    if (found.clean())
        return {};
    std::string text = "Точки калибровки плохо подобраны:\n";
    for (const CalibrationIssue& issue : found.issues)
        text += "- " + issueText(issue) + ";\n";
    text += found.singular ? "Преобразование по этим точкам построить нельзя: карта останется без привязки.\n"
                           : "Привязка по этим точкам будет неточной.\n";
    text += "Сохранить точки?";
    return text;
}

std::string CalibrationEditor::qualityLine() const
{
    const int count = pointCount();
    // With exactly three points the affine fit passes through all of them, leaving nothing to
    // check a point against.
    if (count < MinFitPoints)
        return "Точек: " + std::to_string(count) + ". Привязка строится по трём точкам и более.";
    const FitQuality fit = quality();
    if (!fit.fit)
        return "Точек: " + std::to_string(count) + ". Точки вырождены: привязка не строится.";
    std::string line = "Точек: " + std::to_string(count) + ". ";
    if (count == MinFitPoints) {
        line += "Аффинная привязка, проверять нечем.";
    } else {
        line += "Ошибка без точки, ед. карты:";
        // Each error comes from a fit made without that point; a dash marks a point whose reduced
        // fit failed.
        for (int i = 0; i < count; ++i) {
            const auto& point = fit.points[static_cast<std::size_t>(i)];
            line += " " + std::to_string(i + 1) + ": " + (point.leaveOneOut ? number(*point.leaveOneOut) : "—");
        }
        line += ". СКО: " + (fit.rmsLeaveOneOut ? number(*fit.rmsLeaveOneOut) : "—");
    }
    line += ". Остатки: " + number(fit.rmsResidual) + ", свободных степеней: "
        + std::to_string(fit.spareDegreesOfFreedom) + ".";
    return line;
}

CalibrationEditor::SaveOutcome CalibrationEditor::save()
{
    if (!m_calibrating || !m_frame)
        return {TchStatus::WriteFailed, false};
    FrameCalibration& calibration = m_frame->calibration;
    // The old fit is dropped first, so a singular set or fewer than three points leave none; the
    // new fit stays in the frame even when writing fails.
    calibration.fit.reset();
    if (pointCount() >= MinFitPoints)
        calibration.fit = fitCalibration(calibration.points);
    SaveOutcome outcome;
    outcome.fitted = calibration.fit.has_value();
    if (m_calibrationFile.empty())
        outcome.status = TchStatus::NoName;
    else
        outcome.status = writeCalibrationFile(m_calibrationFile, calibration.points);
    if (outcome.status == TchStatus::Ok)
        close();
    return outcome;
}

TchStatus CalibrationEditor::cancel()
{
    if (!m_frame)
        return TchStatus::NoName;
    FrameCalibration& calibration = m_frame->calibration;
    // Clearing before reading means a missing or unreadable file, or no file name, leaves the
    // frame with no points.
    calibration.points.clear();
    calibration.fit.reset();
    TchStatus status = TchStatus::NoName;
    if (!m_calibrationFile.empty()) {
        ParsedCalibration parsed = readCalibrationFile(m_calibrationFile);
        status = parsed.status;
        calibration.points = std::move(parsed.points);
        if (pointCount() >= MinFitPoints)
            calibration.fit = fitCalibration(calibration.points);
    }
    // Rows are refilled before closing so the window shows the reloaded records.
    fillRows();
    close();
    return status;
}

} // namespace drawmap
