#pragma once
// A bitmap glyph as outlines: the union of its pixels as closed polygons around each
// area of pixels joined by their sides, holes as inner polygons. In font units, y
// upwards; outer contours clockwise, holes counter-clockwise, as TrueType wants them.
// Two pixels that meet only at a corner stay apart: the left one loses a notch of one
// unit square at that corner, so no two contours ever touch.
#include <cstddef>
#include <cstdint>
#include <vector>

struct OutlinePoint {
  int32_t X, Y;
};

struct GlyphOutline {
  std::vector<OutlinePoint> Points;  // all on the curve: the contours are polygons
  std::vector<uint16_t> ContourEnds;  // index of each contour's last point
};

// The outline of a width × height bitmap (pixels[row * width + column], row 0 the
// top), one pixel unitsPerPixel units square (at least 4), the bottom row's lower edge
// at y = -rowsBelowBaseline × unitsPerPixel, the left column's at x = 0.
void TracePixels(const std::vector<bool>& pixels, int width, int height, int unitsPerPixel,
                 int rowsBelowBaseline, GlyphOutline& out);

// The other way: the pixels of such a grid whose centres lie inside the outline by
// the non-zero winding rule, as a rasteriser draws it.
std::vector<bool> PixelsInside(const GlyphOutline& outline, int width, int height, int unitsPerPixel,
                               int rowsBelowBaseline);
