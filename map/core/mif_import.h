#pragma once
// Import of MapInfo interchange text (".mif"): regions and single-section polylines.
//
// What is read, line by line (every other line is ignored):
//   "Region n"   n polygons follow, each a line with its point count and then one line per point;
//                after them an optional "Pen", "Brush" and "Center x y" line, in that order. The
//                centre is stored with every polygon of the region; pen and brush are not used.
//   "Pline n"    n point lines follow, then an optional "Pen" line. A keyword line that also
//                holds "Mult" (a multi-section polyline) is skipped with its sections.
// A point line is two numbers separated by blanks; a number may use "." or "," as its decimal
// separator. A coordinate is trunc(value · scale); the scale is 1,000,000 for micro-degrees.
// Keywords are found anywhere in a line, in any letter case.
//
// Counts are loop bounds only, never allocation sizes: points go into the frame's table as they
// are read. A section that meets the end of the text or a line that is not what it expects ends
// there; the shape it was reading is dropped (a polygon with points missing would be drawn
// wrong), the shapes completed before it are kept, and the line is read again as an ordinary line.
// A point whose scaled value does not fit in 32 bits is skipped and counted; the rest of its shape
// is kept.

#include "map/core/vector_map.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace drawmap {

inline constexpr double MicroDegreeScale = 1'000'000.0;

// The coordinate scale of a MIF import: micro-degrees, or the host's own scale.
constexpr double mifScale(bool microDegrees, double scale) { return microDegrees ? MicroDegreeScale : scale; }

struct MifImportResult
{
    bool ok = false;
    std::string error;                  // why nothing was imported (ok false)
    std::size_t regions = 0;            // "Region" sections met
    std::size_t polygons = 0;           // polygons added (shapes of type 1)
    std::size_t polylines = 0;          // polylines added (shapes of type 2)
    std::size_t points = 0;             // points added
    std::size_t skippedMultiple = 0;    // "Pline ... Mult..." sections skipped
    std::size_t pointsOutOfRange = 0;   // points skipped: scaled value outside int32
    std::size_t sectionsCutShort = 0;   // sections that ended before their counts were met
    std::size_t firstProblemLine = 0;   // 1-based line of the first point skipped or section cut short
};

// Parses `text` and appends what it holds to `map`: the shapes (origin Mif; type 1 for region
// polygons, 2 for polylines) to the shape table and a new layer whose raw bytes are those shapes
// packed as layer-file records. The index is not touched. A scale that is not a finite positive
// number imports nothing (ok false).
MifImportResult importMif(std::string_view text, double scale, VectorMap& map);

} // namespace drawmap
