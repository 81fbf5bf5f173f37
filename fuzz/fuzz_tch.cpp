// Calibration files on arbitrary bytes: decoded with the count checked, written back, and every
// point set that decodes put through the fits, their quality figures, their check and the way the
// calibration window shows the values.

#include "map/core/calibration_editor.h"
#include "map/core/calibration_fit.h"
#include "map/core/tch_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace drawmap;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ParsedCalibration parsed = parseCalibration(bytes);
    if (parsed.status != TchStatus::Ok) {
        if (!parsed.points.empty())
            std::abort();
        return 0;
    }
    const std::size_t n = parsed.points.size();
    if (n > static_cast<std::size_t>(MaxCalibrationPoints))
        std::abort();

    // Written back, the bytes are the file's own except the unread last byte of each record.
    const std::string written = serializeCalibration(parsed.points);
    if (written.size() != TchCountSize + TchRecordSize * n || written.size() > size)
        std::abort();
    for (std::size_t i = 0; i < written.size(); ++i) {
        const bool unread = i >= TchCountSize && (i - TchCountSize) % TchRecordSize == TchRecordSize - 1;
        if (unread ? written[i] != 0 : written[i] != bytes[i])
            std::abort();
    }

    const FitQuality quality = assessFit(parsed.points);
    const CalibrationCheck check = checkCalibration(parsed.points);
    if (quality.fit) {
        if (quality.fit->x.size() != n || quality.fit->latitude.size() != n || quality.points.size() != n)
            std::abort();
        if (check.singular)
            std::abort();   // the check refuses only what the fit refuses
    }
    if (n >= static_cast<std::size_t>(MinFitPoints) && !quality.fit && !check.singular)
        std::abort();

    // The window's view of the same points.
    MapFrame frame;
    frame.fileName = "/nonexistent/fuzz.bmp";
    frame.calibration.points = parsed.points;
    CalibrationEditor editor;
    editor.open(1, frame);
    (void)editor.qualityLine();
    (void)editor.saveWarning();
    for (int row = 1; row <= CalibrationRows; ++row)
        for (const std::string& text : editor.row(row).edits)
            if (text.size() > 3)
                std::abort();   // never more than the three digits an edit holds
    return 0;
}
