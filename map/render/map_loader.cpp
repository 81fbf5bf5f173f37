/*
 * Fills one frame of the MapView from a file. The lowered file name picks the type: pictures are
 * decoded into that frame's image held by MapSurfaces, and vector types go to loadVectorFile,
 * which sets the frame's kind. Calibration is read afterwards for any frame that ended up with a
 * kind. The frame's key panels are reset before every load, and pictures other than JPEG show the
 * top panel with its first button. decodePicture checks that the file exists, caps how much the
 * decoder may allocate, picks the format from the file's contents and converts the result to
 * RGB32.
 */
#include "map/render/map_loader.h"

#include "map/core/calibration_io.h"
#include "map/core/map_file_type.h"
#include "map/core/map_view.h"
#include "map/core/vector_loader.h"
#include "map/render/map_surfaces.h"

#include <QFile>
#include <QImageReader>

namespace drawmap {

namespace {

QString toQPath(const std::string& path)
{
    // The path's bytes are taken in the local 8-bit encoding, matching how the names were given as
    // std::string.
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// The top key panel of pictures shown with their "+" button (GIF, BMP, PNG).
void showTopKey(MapFrame& frame)
{
    frame.keys.top().shown = true;
    // at(0) throws when the top panel has no buttons.
    frame.keys.top().buttons.at(0).visible = true;
}

LoadOutcome loadPicture(MapFrame& frame, QImage& picture, const std::string& path, MapFileType type)
{
    LoadOutcome outcome;
    // The frame becomes Raster even when decoding fails, so calibration is still read. The picture
    // is cleared first, so a failure leaves a null image and a size of 0×0.
    frame.kind = FrameKind::Raster;
    outcome.kind = FrameKind::Raster;
    picture = QImage();
    outcome.ok = decodePicture(path, picture, outcome.error);
    frame.imageWidth = picture.width();
    frame.imageHeight = picture.height();
    if (type != MapFileType::Jpeg)
        showTopKey(frame);
    return outcome;
}

} // namespace

bool decodePicture(const std::string& path, QImage& picture, std::string& error)
{
    const QString name = toQPath(path);
    if (!QFile::exists(name)) {
        error = "file not found: " + path;
        return false;
    }
    // The allocation limit is a static, process-wide setting, so it also applies to every other
    // QImageReader.
    QImageReader::setAllocationLimit(PictureAllocationLimitMb);
    QImageReader reader(name);
    // The format is decided from the file's bytes, so a misnamed extension still decodes.
    reader.setDecideFormatFromContent(true);
    QImage decoded;
    if (!reader.read(&decoded)) {
        error = "cannot read picture " + path + ": " + reader.errorString().toStdString();
        return false;
    }
    // RGB32 matches the format of the screen surfaces the picture is drawn into.
    picture = decoded.convertToFormat(QImage::Format_RGB32);
    return true;
}

LoadOutcome loadMapFile(MapView& view, MapSurfaces& surfaces, int frameIndex, const std::string& fileName,
                        bool microDegrees, double scale)
{
    MapFrame& frame = view.frame(frameIndex);
    const std::string lowered = lowerFileName(fileName);
    // The frame keeps the lowered name, but the file is opened with the name as given, which
    // matters on case-sensitive file systems.
    frame.fileName = lowered;
    // An unknown type leaves the kind None, ok false and the error set; such a frame gets no
    // calibration read.
    frame.kind = FrameKind::None;
    frame.keys.resetForLoad();

    const MapFileType type = mapFileType(lowered);
    LoadOutcome outcome;
    if (isRasterFileType(type)) {
        outcome = loadPicture(frame, surfaces.picture(frameIndex), fileName, type);
    } else if (isVectorFileType(type)) {
        const LoadResult result = loadVectorFile(frame, fileName, type, microDegrees, scale);
        outcome.kind = frame.kind;
        outcome.ok = result.ok;
        outcome.error = result.error;
    } else {
        outcome.error = "not a map file: " + fileName;
    }
    if (frame.kind != FrameKind::None)
        loadFrameCalibration(frame, fileName);
    return outcome;
}

} // namespace drawmap
