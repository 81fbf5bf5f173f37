#pragma once
// The calibration window's logic, without widgets: the view's calibration mode (flag, calibrated
// frame, selected row and its button, loading flag) and the window's six rows of texts, over the
// calibration points of one map frame.
//
// Rows and records: the window shows record k in row k. A value typed or a point picked in a row
// below the last record appends one record (never more), as the view always did; the row's texts
// then move up to the new record's row, so that row k keeps showing record k and the next keystroke
// in the same field goes on changing that record instead of appending another.
//
// The window calls the verbs as the operator acts and redraws its controls from row(); the host of
// the view (TDrawMap) opens the editor on a frame and passes it the points picked with Shift and
// the left button.

#include "map/core/calibration.h"
#include "map/core/calibration_fit.h"
#include "map/core/coordinates.h"
#include "map/core/map_frame.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace drawmap {

constexpr int CalibrationRows = 6;
constexpr int CalibrationEditColumns = 8;   // E1..E4 latitude D M S H, E5..E8 longitude D M S H

struct CalibrationRow
{
    std::array<std::string, CalibrationEditColumns> edits;   // ASCII digits as typed
    int latitudeHemisphere = 0;    // 0 "Северная", 1 "Южная": shown, never changes a value
    int longitudeHemisphere = 0;   // 0 "Восточная", 1 "Западная"
    std::string x;                 // the record's map X and Y as shown (read-only fields)
    std::string y;

    bool operator==(const CalibrationRow&) const = default;
};

class CalibrationEditor
{
public:
    // Starts calibrating frame `frameNumber`: the flag on, the frame's crosses shown, the rows filled
    // from its records, no row selected. `mapFile` is the map's file name on disk; empty means the
    // frame's own file name.
    void open(int frameNumber, MapFrame& frame, const std::string& mapFile = {});
    // Ends calibrating (either button or the close box): the flag and the frame's crosses off. The
    // host then redraws everything.
    void close();

    bool calibrating() const { return m_calibrating; }
    int frameNumber() const { return m_frameNumber; }
    const MapFrame* frame() const { return m_frame; }
    // The ".tch" file that "Сохранить" writes; empty when the map's name gives none.
    const std::string& calibrationFile() const { return m_calibrationFile; }
    int pointCount() const;

    int selectedRow() const { return m_selectedRow; }   // 1..6, 0 before the first press
    bool rowButtonDown() const { return m_buttonDown; }
    // While set, edits are the program filling the fields: they change no record.
    bool loading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    const CalibrationRow& row(int n) const { return m_rows[static_cast<std::size_t>(n - 1)]; }

    // The text of edit "E<column><row>" changed. The record changes only while calibrating, not
    // loading and with the calibrated frame on the active screen.
    struct EditOutcome
    {
        bool stored = false;
        int record = 0;       // 1-based record that took the value
        int movedToRow = 0;   // the row's texts moved here (a record was appended for a lower row)
    };
    EditOutcome editChanged(int column, int row, std::string_view text, bool activeShowsFrame);
    // The same by the edit's name, "E11".."E86"; an unknown name changes nothing.
    EditOutcome editChanged(std::string_view editName, std::string_view text, bool activeShowsFrame);
    void setHemisphere(int row, bool longitude, int index);

    // A map point picked with Shift and the left button inside the active screen. It goes to the
    // selected row while its button is down and the calibrated frame is on the active screen.
    struct PickOutcome
    {
        bool stored = false;   // a record took the point: redraw the screen
        int record = 0;
        int row = 0;           // the row that shows it
    };
    PickOutcome pickPoint(MapPoint point, bool activeShowsFrame);

    // Button "B<n>" pressed: it goes down and row n is selected, or, when it was down already, it
    // comes up. Returns the map point to centre the active screen on when the button went down over
    // a record whose X or Y is not 0.
    std::optional<MapPoint> pressRowButton(int n);

    // The quality of the current points (leave-one-out errors and so on) and their check.
    FitQuality quality() const;
    CalibrationCheck check() const;
    // What to ask the operator before "Сохранить" (UTF-8); empty when the points are sound.
    std::string saveWarning() const;
    // One line on the fit for the window (UTF-8): leave-one-out errors per row, RMS, spare degrees.
    std::string qualityLine() const;

    // "Сохранить": fits when there are three points or more, writes the ".tch" file and, when it
    // was written, closes. On a failure the editor stays open so the operator can try again.
    struct SaveOutcome
    {
        TchStatus status = TchStatus::Ok;
        bool fitted = false;
    };
    SaveOutcome save();
    // "Отмена": the points read back from the file (fitted from three), then closes. A missing file
    // leaves the frame with no points (status Missing); a damaged one too, with its status.
    TchStatus cancel();

private:
    void fillRows();
    CalibrationRow& rowAt(int n) { return m_rows[static_cast<std::size_t>(n - 1)]; }
    CalibrationRecord recordFromRow(int n) const;
    void showPoint(int n, const CalibrationRecord& record);

    bool m_calibrating = false;
    int m_frameNumber = 0;
    MapFrame* m_frame = nullptr;
    std::string m_calibrationFile;
    int m_selectedRow = 0;
    bool m_buttonDown = false;
    bool m_loading = false;
    std::array<CalibrationRow, CalibrationRows> m_rows{};
};

// Rows and records as the window shows them: latitude from the row's edits 1..4, longitude from 5..8.
double rowLatitude(const CalibrationRow& row);
double rowLongitude(const CalibrationRow& row);

} // namespace drawmap
