/*
 * Draws one-pixel polylines by writing 32-bit pixels straight into a QImage's memory. Each segment
 * is first clipped to the picture with Cohen-Sutherland outcodes in 64-bit arithmetic, so
 * differences of int coordinates cannot overflow. It is then stepped pixel by pixel with
 * Bresenham's error term. Only segments whose clipped ends are both inside reach the pixel writer,
 * which depends on that for its unchecked stores.
 */
#include "map/render/thin_lines.h"

#include <cstdint>
#include <cstdlib>

namespace drawmap {

namespace {

// Bit flags, so a point can carry Left or Right together with Above or Below.
enum Outcode : int { Inside = 0, Left = 1, Right = 2, Above = 4, Below = 8 };

// The last column and row, inclusive; the first column and row are 0.
struct Bounds
{
    int64_t right;
    int64_t bottom;
};

int outcode(int64_t x, int64_t y, const Bounds& b)
{
    int code = Inside;
    if (x < 0)
        code |= Left;
    else if (x > b.right)
        code |= Right;
    if (y < 0)
        code |= Above;
    else if (y > b.bottom)
        code |= Below;
    return code;
}

// Cohen-Sutherland: moves the ends onto the picture; false when the segment misses it.
bool clip(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, const Bounds& b)
{
    int code0 = outcode(x0, y0, b);
    int code1 = outcode(x1, y1, b);
    // Each round moves one end onto a border line, and the loop is bounded at eight rounds. If
    // both ends are not inside by then, the segment is dropped. On a 10 × 10 picture, (-10,
    // 5)–(10, 5) moves the left end to (0, 5), then the right end to (9, 5), and returns true.
    for (int round = 0; round < 8; ++round) {
        if ((code0 | code1) == 0)
            return true;
        if (code0 & code1)
            return false;
        const int out = code0 ? code0 : code1;
        int64_t x = 0;
        int64_t y = 0;
        const int64_t dx = x1 - x0;
        const int64_t dy = y1 - y0;
        // The divisions below cannot be by zero: an end outside on one side and the other end not
        // outside on the same side means the segment crosses that side.
        if (out & Below) {
            y = b.bottom;
            // Intersections are computed in double and truncated toward zero.
            x = x0 + static_cast<int64_t>(static_cast<double>(dx) * static_cast<double>(y - y0) / static_cast<double>(dy));
        } else if (out & Above) {
            y = 0;
            x = x0 + static_cast<int64_t>(static_cast<double>(dx) * static_cast<double>(y - y0) / static_cast<double>(dy));
        } else if (out & Right) {
            x = b.right;
            y = y0 + static_cast<int64_t>(static_cast<double>(dy) * static_cast<double>(x - x0) / static_cast<double>(dx));
        } else {
            x = 0;
            y = y0 + static_cast<int64_t>(static_cast<double>(dy) * static_cast<double>(x - x0) / static_cast<double>(dx));
        }
        if (out == code0) {
            x0 = x;
            y0 = y;
            code0 = outcode(x0, y0, b);
        } else {
            x1 = x;
            y1 = y;
            code1 = outcode(x1, y1, b);
        }
    }
    return (code0 | code1) == 0;
}

// All-octant Bresenham: each step moves x, y or both according to twice the error, and every pixel
// from the first end to the last, inclusive, is written. For example, (0, 0)–(3, 1) writes (0, 0),
// (1, 0), (2, 1) and (3, 1). Both ends must already be inside the picture.
void drawSegment(uchar* bits, qsizetype stride, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel)
{
    const int64_t dx = std::abs(x1 - x0);
    const int64_t dy = -std::abs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    int64_t error = dx + dy;
    for (;;) {
        reinterpret_cast<uint32_t*>(bits + y0 * stride)[x0] = pixel;
        if (x0 == x1 && y0 == y1)
            return;
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

} // namespace

void drawThinPolyline(QImage& picture, const QPoint* points, int count, uint32_t colour)
{
    if (count < 1 || picture.isNull())
        return;
    // Other formats are left untouched, because the writes assume four bytes per pixel.
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32
        && picture.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const Bounds bounds{picture.width() - 1, picture.height() - 1};
    // Alpha is forced to 255, so one value serves RGB32 and both ARGB32 forms.
    const uint32_t pixel = 0xFF000000u | colour;
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    if (count == 1) {
        const int64_t x = points[0].x();
        const int64_t y = points[0].y();
        if (outcode(x, y, bounds) == Inside)
            reinterpret_cast<uint32_t*>(bits + y * stride)[x] = pixel;
        return;
    }
    // Consecutive segments share an end, which is written twice with the same value.
    for (int i = 1; i < count; ++i) {
        int64_t x0 = points[i - 1].x();
        int64_t y0 = points[i - 1].y();
        int64_t x1 = points[i].x();
        int64_t y1 = points[i].y();
        if (clip(x0, y0, x1, y1, bounds))
            drawSegment(bits, stride, x0, y0, x1, y1, pixel);
    }
}

} // namespace drawmap
