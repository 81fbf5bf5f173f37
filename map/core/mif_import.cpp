/*
 * Reads MIF text line by line and appends its regions and single-section polylines to a shape
 * table. importMif checks the scale, records where the new shapes will start, and runs an
 * Importer. The Importer scans lines for section keywords and feeds point lines through LineReader
 * into a ShapeBuilder, writing its counters straight into the caller's MifImportResult. The shapes
 * it commits form one contiguous range of the table, which importMif packs into a new layer. Once
 * the table is full, reading stops.
 */
#include "map/core/mif_import.h"

#include "map/core/layer_file.h"
#include "map/core/shape_builder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace drawmap {

namespace {

// '\n' is absent from the set because LineReader has already split the text at it.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The first blank-separated word of `s`, removed from it.
std::string_view takeWord(std::string_view& s)
{
    // Leading blanks are dropped first, so the word is empty only when `s` holds nothing but
    // blanks. The remainder keeps the blank after the word, and the next call trims it.
    s = trim(s);
    std::size_t end = 0;
    while (end < s.size() && !isBlank(s[end]))
        ++end;
    const std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of `keyword` (given in lower case) in `line`, in any letter case.
std::size_t findKeyword(std::string_view line, std::string_view keyword)
{
    // Only the line side is lowered, so `keyword` must already be lower case. The match may sit
    // inside another word: "pen" is found in "Open".
    if (keyword.size() > line.size())
        return std::string_view::npos;
    for (std::size_t at = 0; at + keyword.size() <= line.size(); ++at) {
        std::size_t i = 0;
        while (i < keyword.size() && asciiLower(line[at + i]) == keyword[i])
            ++i;
        if (i == keyword.size())
            return at;
    }
    return std::string_view::npos;
}

bool contains(std::string_view line, std::string_view keyword)
{
    return findKeyword(line, keyword) != std::string_view::npos;
}

// A whole word as an integer; nullopt for anything else (an overflowing count included).
std::optional<int64_t> parseInteger(std::string_view word)
{
    // from_chars refuses a leading '+', so it is stripped here. "+-5" would then parse as -5, so
    // it is refused.
    if (!word.empty() && word.front() == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word.front() == '-')
            return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be consumed: "12x" and "" give nullopt, and a value beyond int64 fails
    // with result_out_of_range.
    if (word.empty() || error != std::errc{} || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// The count written after a keyword: the first word that follows it.
std::optional<int64_t> countAfter(std::string_view line, std::string_view keyword)
{
    // Callers get here only after contains() found the keyword, so the position is never npos.
    // "Region 2 foo" gives 2, and a bare "Region" gives an empty word and nullopt.
    std::string_view rest = line.substr(findKeyword(line, keyword) + keyword.size());
    return parseInteger(takeWord(rest));
}

// A decimal number with "." or "," as its separator; only finite values.
std::optional<double> parseNumber(std::string_view word)
{
    // Longer words are refused so that the copy below always fits in the buffer.
    constexpr std::size_t MaxNumberLength = 64;
    if (word.empty() || word.size() > MaxNumberLength)
        return std::nullopt;
    if (word.front() == '+') {
        word.remove_prefix(1);
        if (!word.empty() && word.front() == '-')
            return std::nullopt;
    }
    char buffer[MaxNumberLength] = {};
    std::size_t n = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        buffer[n++] = word[i] == ',' ? '.' : word[i];
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, value, std::chars_format::general);
    // The general format accepts "inf" and "nan", so isfinite refuses them here. A magnitude like
    // 1e400 already fails with result_out_of_range.
    if (n == 0 || error != std::errc{} || end != buffer + n || !std::isfinite(value))
        return std::nullopt;
    return value;
}

enum class Coordinate : uint8_t { Ok, OutOfRange };

Coordinate scaled(double value, double scale, int32_t& out)
{
    // Truncation goes toward zero: 1.5 with scale 10 gives 15, and -2.7 with scale 1 gives -2.
    const double t = std::trunc(value * scale);
    // The negated form also rejects NaN, and an infinite product lands outside the range too.
    if (!(t >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          t <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        return Coordinate::OutOfRange;
    out = static_cast<int32_t>(t);
    return Coordinate::Ok;
}

// Two numbers, nothing else.
std::optional<std::pair<double, double>> parsePointLine(std::string_view line)
{
    // "12,5 40.1" gives (12.5, 40.1). "1 2 3" gives nullopt because text is left over.
    const auto x = parseNumber(takeWord(line));
    const auto y = parseNumber(takeWord(line));
    if (!x || !y || !trim(line).empty())
        return std::nullopt;
    return std::make_pair(*x, *y);
}

class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // The next line without its end, or nullopt at the end of the text.
    std::optional<std::string_view> peek() const
    {
        // Does not move. A last line without '\n' is still returned, and text ending in '\n'
        // yields no extra empty line because m_pos then equals the size.
        if (m_pos >= m_text.size())
            return std::nullopt;
        const std::size_t end = m_text.find('\n', m_pos);
        std::string_view line = m_text.substr(m_pos, end == std::string_view::npos ? std::string_view::npos : end - m_pos);
        // The '\r' is dropped so that CRLF text reads like LF text.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }
    void advance()
    {
        const std::size_t end = m_text.find('\n', m_pos);
        // With no further '\n', the position jumps to the end, so the next peek() gives nullopt.
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
        ++m_lineNumber;
    }
    std::optional<std::string_view> next()
    {
        auto line = peek();
        if (line)
            advance();
        return line;
    }
    // 1-based number of the line peek() shows.
    std::size_t lineNumber() const { return m_lineNumber + 1; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_lineNumber = 0;
};

class Importer
{
public:
    Importer(std::string_view text, double scale, ShapeTable& shapes, MifImportResult& result)
        : m_lines(text), m_scale(scale), m_builder(shapes), m_shapes(shapes), m_result(result)
    {
    }

    void run()
    {
        // Stops once a point no longer fits in the table.
        while (!m_tableFull) {
            const auto line = m_lines.next();
            if (!line)
                break;
            // "region" is tested first, so a line holding both keywords is read as a region. Lines
            // with neither keyword are ignored, including stray Pen/Brush/Center lines and the
            // lines of skipped or cut-short sections.
            if (contains(*line, "region"))
                region(*line);
            else if (contains(*line, "pline"))
                polyline(*line);
        }
    }

private:
    void problem(std::size_t line)
    {
        // Only the first problem is kept. 0 means none, which works because line numbers start at
        // 1.
        if (m_result.firstProblemLine == 0)
            m_result.firstProblemLine = line;
    }

    // Reads `count` point lines into the builder. False when the section ended first.
    bool points(int64_t count)
    {
        for (int64_t i = 0; i < count; ++i) {
            const auto line = m_lines.peek();
            // The end of the text is treated like a line that is not a point.
            const auto point = line ? parsePointLine(*line) : std::nullopt;
            if (!point) {
                problem(m_lines.lineNumber());
                return false;
            }
            int32_t x = 0;
            int32_t y = 0;
            // An out-of-range point still consumes its line, and the shape goes on without it.
            if (scaled(point->first, m_scale, x) != Coordinate::Ok || scaled(point->second, m_scale, y) != Coordinate::Ok) {
                ++m_result.pointsOutOfRange;
                problem(m_lines.lineNumber());
            } else if (!m_builder.addPoint(x, y)) {
                // The line is not consumed; the flag makes run() stop and keeps cutShort() from
                // counting this section.
                m_tableFull = true;
                return false;
            }
            m_lines.advance();
        }
        return true;
    }

    // Adds the shape built so far; a shape whose every point was skipped adds nothing.
    void finishShape(ShapeType type)
    {
        // This happens for a count of zero or less, or when every point was out of range.
        if (m_builder.pointsSoFar() == 0) {
            m_builder.discard();
            return;
        }
        ShapeStyle style;
        style.type = type;
        style.origin = ShapeOrigin::Mif;
        m_result.points += m_builder.pointsSoFar();
        m_builder.commit(style);
        // Increments whichever counter the shape type selects.
        ++(type == ShapeType::Polygon ? m_result.polygons : m_result.polylines);
    }

    // The section ended before its counts were met: the shape being read, if any, is dropped.
    void cutShort()
    {
        // Only the points of the shape in progress are dropped; polygons already committed for the
        // region stay in the table.
        m_builder.discard();
        if (!m_tableFull)
            ++m_result.sectionsCutShort;
    }

    // Consumes the next line when it holds `keyword`.
    std::optional<std::string_view> optionalLine(std::string_view keyword)
    {
        const auto line = m_lines.peek();
        // A line that does not match is left for run() to read.
        if (!line || !contains(*line, keyword))
            return std::nullopt;
        m_lines.advance();
        return line;
    }

    void region(std::string_view keywordLine)
    {
        // A keyword line without a readable count is ignored whole and is not counted as a region.
        const auto polygons = countAfter(keywordLine, "region");
        if (!polygons)
            return;
        ++m_result.regions;
        // Shapes committed by this region are numbered from here on; the centre loop below uses
        // this range.
        const std::size_t firstShape = m_shapes.shapeCount();
        for (int64_t p = 0; p < *polygons; ++p) {
            const auto countLine = m_lines.peek();
            // The count line must hold nothing but an integer.
            const auto count = countLine ? parseInteger(trim(*countLine)) : std::nullopt;
            if (!count) {
                problem(m_lines.lineNumber());
                cutShort();
                return;
            }
            m_lines.advance();
            m_builder.begin();
            // On failure the region ends here, and its Pen/Brush/Center lines, if reached, fall to
            // run() as ordinary lines.
            if (!points(*count)) {
                cutShort();
                return;
            }
            finishShape(ShapeType::Polygon);
        }
        // Each optional line is tried once against the next line, in this fixed order, so a Brush
        // before a Pen leaves the Pen unread here.
        optionalLine("pen");
        optionalLine("brush");
        if (const auto centre = optionalLine("center")) {
            constexpr std::string_view centreKeyword = "center";
            // Not npos, because optionalLine matched this keyword.
            std::string_view rest = centre->substr(findKeyword(*centre, centreKeyword) + centreKeyword.size());
            const auto x = parseNumber(takeWord(rest));
            const auto y = parseNumber(takeWord(rest));
            int32_t cx = 0;
            int32_t cy = 0;
            // The centre is applied only when both numbers parse and fit; otherwise the polygons
            // keep the ShapeStyle default of 0. Text after y is ignored.
            if (x && y && scaled(*x, m_scale, cx) == Coordinate::Ok && scaled(*y, m_scale, cy) == Coordinate::Ok) {
                // Polygons that added no shape are not in this range.
                for (std::size_t shape = firstShape; shape < m_shapes.shapeCount(); ++shape) {
                    m_shapes.centreX[shape] = cx;
                    m_shapes.centreY[shape] = cy;
                }
            }
        }
    }

    void polyline(std::string_view keywordLine)
    {
        // "mult" may sit anywhere in the line, for example "Pline Multiple 3".
        if (contains(keywordLine, "mult")) {
            ++m_result.skippedMultiple;
            return;
        }
        // Without a readable count, the keyword line is ignored.
        const auto count = countAfter(keywordLine, "pline");
        if (!count)
            return;
        m_builder.begin();
        if (!points(*count)) {
            cutShort();
            return;
        }
        finishShape(ShapeType::Polyline);
        optionalLine("pen");
    }

    LineReader m_lines;
    double m_scale;
    ShapeBuilder m_builder;
    ShapeTable& m_shapes;
    MifImportResult& m_result;
    bool m_tableFull = false;
};

} // namespace

MifImportResult importMif(std::string_view text, double scale, VectorMap& map)
{
    MifImportResult result;
    // NaN fails isfinite, and zero or a negative scale is refused; in that case no layer is
    // appended.
    if (!std::isfinite(scale) || scale <= 0) {
        result.error = "the MIF coordinate scale must be a positive number";
        return result;
    }
    VectorLayer layer;
    layer.firstShape = map.shapes.shapeCount();
    // New shapes are only ever appended, so they occupy firstShape up to the new count.
    Importer(text, scale, map.shapes, result).run();
    layer.shapeCount = map.shapes.shapeCount() - layer.firstShape;
    // A layer is appended and ok is set even when no shape was imported.
    layer.raw = packLayerRecords(map.shapes, layer.firstShape, layer.shapeCount);
    map.layers.push_back(std::move(layer));
    result.ok = true;
    return result;
}

} // namespace drawmap
