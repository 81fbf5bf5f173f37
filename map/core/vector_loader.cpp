/*
 * Loads a layer or MIF file into a frame's vector map. readFileBounded reads the bytes under a
 * size limit, and loadVectorFile passes them to appendLayerFile or importMif. It then counts the
 * points added, marks the frame as vector and recomputes the cell index. mifWarning turns an
 * import's skip counters into a single warning line. A failed read or MIF import returns before
 * the frame's kind is changed or its index recomputed.
 */
#include "map/core/vector_loader.h"

#include "map/core/vector_index.h"

#include <filesystem>
#include <fstream>
#include <utility>

namespace drawmap {

namespace {

// Joins each non-zero counter into one "; "-separated text and appends the first problem line when
// it is known. For example, 3 out-of-range points and 1 skipped polyline give "3 point(s) skipped:
// ...; 1 multi-section polyline(s) skipped". When every counter and firstProblemLine are zero the
// text is empty, so the loader's warning stays empty.
std::string mifWarning(const MifImportResult& r)
{
    std::string text;
    // A zero count adds nothing, and the separator goes only between entries, never before the
    // first.
    auto add = [&text](std::size_t n, const char* what) {
        if (n == 0)
            return;
        if (!text.empty())
            text += "; ";
        text += std::to_string(n) + what;
    };
    add(r.pointsOutOfRange, " point(s) skipped: the scaled value does not fit 32 bits");
    add(r.sectionsCutShort, " section(s) ended before their counts were met; the shape being read was dropped");
    add(r.skippedMultiple, " multi-section polyline(s) skipped");
    if (r.firstProblemLine != 0)
        text += " (first problem at line " + std::to_string(r.firstProblemLine) + ")";
    return text;
}

} // namespace

std::optional<std::string> readFileBounded(const std::string& path, std::uintmax_t limit, std::string& error)
{
    std::error_code ec;
    // An error from status() gives a status for which exists() is false, so it is reported as
    // "file not found".
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        error = "file not found: " + path;
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file: " + path;
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path + ": " + ec.message();
        return std::nullopt;
    }
    // The size is checked before the file is opened, so an oversized file costs no reading at all.
    if (size > limit) {
        error = "file too large: " + path + " has " + std::to_string(size) + " bytes, the limit is " +
                std::to_string(limit);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    // Read in pieces up to the limit: the file may grow after its size was taken.
    char piece[64 * 1024];
    // The last partial piece makes read() return false with gcount() above zero, so the tail is
    // still appended. For example, a 100 KiB file is read as 64 KiB, then 36 KiB, and the loop
    // ends on the read that gets nothing.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        // The check comes before the append, so the buffer never holds more than `limit` bytes.
        if (bytes.size() + static_cast<std::uintmax_t>(in.gcount()) > limit) {
            error = "file too large: " + path + " grew past the limit of " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    // bad() marks a real read error; the eof and fail flags set by the final short read are
    // expected and are not errors.
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return bytes;
}

LoadResult loadVectorFile(MapFrame& frame, const std::string& path, MapFileType type, bool microDegrees, double scale)
{
    LoadResult result;
    if (!isVectorFileType(type)) {
        result.error = "not a vector map file: " + path;
        return result;
    }
    auto bytes = readFileBounded(path, MaxVectorFileSize, result.error);
    if (!bytes)
        return result;

    // Frames accumulate shapes, so the points of this file are the growth of the table: 1000
    // points before and 1250 after give 250.
    const std::size_t pointsBefore = frame.vector.shapes.pointCount();
    if (type == MapFileType::Layer) {
        // The bytes are moved into the layer reader and are not used again on this branch.
        const LayerReadResult layer = appendLayerFile(frame.vector, std::move(*bytes));
        // A damaged layer is still a successful load: the records before the damage stay and the
        // loss becomes a warning.
        if (layer.damaged)
            result.warning = "layer file damaged at byte " + std::to_string(layer.stoppedAt) +
                             "; the " + std::to_string(layer.records) + " record(s) before it are kept";
        result.shapes = layer.shapes;
        result.layer = layer;
    } else {
        const MifImportResult mif = importMif(*bytes, mifScale(microDegrees, scale), frame.vector);
        if (!mif.ok) {
            result.error = mif.error;
            return result;
        }
        result.warning = mifWarning(mif);
        result.shapes = mif.polygons + mif.polylines;
        result.mif = mif;
    }
    result.points = frame.vector.shapes.pointCount() - pointsBefore;
    frame.kind = FrameKind::Vector;
    // The index is rebuilt over every shape of the frame, the earlier layers included, not only
    // the ones just added.
    computeVectorIndex(frame.vector);
    result.ok = true;
    return result;
}

} // namespace drawmap
