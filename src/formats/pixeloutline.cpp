#include "formats/pixeloutline.h"

#include <array>
#include <cstddef>

namespace {

// Directions along the pixel grid, y upwards, in clockwise order: a right turn is
// the next one.
enum Direction : uint8_t { Up, Right, Down, Left };
constexpr std::array<int, 4> StepX = {0, 1, 0, -1};
constexpr std::array<int, 4> StepY = {1, 0, -1, 0};

// A side of a pixel that borders no pixel, walked with its pixel on the right.
struct GridEdge {
  int FromX, FromY;  // grid corner, y upwards from the bottom row's lower edge
  Direction Way;
  int Pixel;  // the pixel it belongs to, as an index into the bitmap
  bool Used;
};

}  // namespace

void TracePixels(const std::vector<bool>& pixels, int width, int height, int unitsPerPixel,
                 int rowsBelowBaseline, GlyphOutline& out) {
  out.Points.clear();
  out.ContourEnds.clear();
  // Pixel (x, y) counted from the bottom row upwards; outside the bitmap is blank.
  auto on = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && pixels[size_t(height - 1 - y) * width + x];
  };
  std::vector<GridEdge> edges;
  // Each grid corner starts at most two edges (where two pixels meet only there).
  const int cornersWide = width + 1;
  std::vector<std::array<int, 2>> starting(size_t(cornersWide) * (height + 1), {-1, -1});
  auto addEdge = [&](int x, int y, Direction way, int pixel) {
    auto& slots = starting[size_t(y) * cornersWide + x];
    slots[slots[0] < 0 ? 0 : 1] = static_cast<int>(edges.size());
    edges.push_back({x, y, way, pixel, false});
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!on(x, y)) continue;
      const int pixel = (height - 1 - y) * width + x;
      if (!on(x - 1, y)) addEdge(x, y, Up, pixel);
      if (!on(x, y + 1)) addEdge(x, y + 1, Right, pixel);
      if (!on(x + 1, y)) addEdge(x + 1, y + 1, Down, pixel);
      if (!on(x, y - 1)) addEdge(x + 1, y, Left, pixel);
    }
  }
  // Where two pixels meet only at a corner, the one to its left.
  auto leftOfSaddle = [&](int cx, int cy, int px) {
    const bool lowerLeft = on(cx - 1, cy - 1), upperRight = on(cx, cy);
    const bool upperLeft = on(cx - 1, cy), lowerRight = on(cx, cy - 1);
    return px < cx && lowerLeft == upperRight && upperLeft == lowerRight && lowerLeft != upperLeft;
  };
  const int u = unitsPerPixel;
  const int baseY = rowsBelowBaseline * u;
  std::vector<int> loop;
  for (size_t first = 0; first < edges.size(); ++first) {
    if (edges[first].Used) continue;
    // The closed walk from this edge: at a corner with two ways on, keep to the same
    // pixel (turn right), so that pixels meeting only there stay in contours apart.
    loop.clear();
    for (int e = static_cast<int>(first); !edges[e].Used;) {
      GridEdge& edge = edges[e];
      edge.Used = true;
      loop.push_back(e);
      const auto& next = starting[size_t(edge.FromY + StepY[edge.Way]) * cornersWide + edge.FromX + StepX[edge.Way]];
      e = next[1] >= 0 && edges[next[1]].Pixel == edge.Pixel ? next[1] : next[0];
    }
    // Corners only: the edges whose way differs from the one before.
    const size_t count = loop.size();
    for (size_t i = 0; i < count; ++i) {
      const GridEdge& edge = edges[loop[i]];
      const Direction in = edges[loop[(i + count - 1) % count]].Way;
      if (in == edge.Way) continue;
      const int x = edge.FromX * u, y = edge.FromY * u - baseY;
      // The pixel this corner turns around lies back along the way in and on along
      // the way out.
      const bool turnsRight = edge.Way == (in + 1) % 4;
      if (turnsRight && leftOfSaddle(edge.FromX, edge.FromY, edge.FromX + (StepX[edge.Way] - StepX[in] - 1) / 2)) {
        out.Points.push_back({x - StepX[in], y - StepY[in]});
        out.Points.push_back({x - StepX[in] + StepX[edge.Way], y - StepY[in] + StepY[edge.Way]});
        out.Points.push_back({x + StepX[edge.Way], y + StepY[edge.Way]});
      } else {
        out.Points.push_back({x, y});
      }
    }
    out.ContourEnds.push_back(static_cast<uint16_t>(out.Points.size() - 1));
  }
}

std::vector<bool> PixelsInside(const GlyphOutline& outline, int width, int height, int unitsPerPixel,
                               int rowsBelowBaseline) {
  std::vector<bool> pixels(size_t(width) * height);
  // Doubled coordinates put the centres of pixels an odd number of units wide on whole numbers.
  const int64_t u = unitsPerPixel;
  struct Crossing {
    int64_t AX, AY, BX, BY;
    int Winding;
  };
  std::vector<Crossing> crossings;
  for (int row = 0; row < height; ++row) {
    const int64_t y = (2 * (height - 1 - row - rowsBelowBaseline) + 1) * u;
    // The sides that cross the row's centre line, upwards counting one way and downwards the other.
    crossings.clear();
    size_t start = 0;
    for (uint16_t end : outline.ContourEnds) {
      for (size_t i = start; i <= end; ++i) {
        const OutlinePoint& a = outline.Points[i];
        const OutlinePoint& b = outline.Points[i == end ? start : i + 1];
        const int64_t ay = 2 * int64_t{a.Y}, by = 2 * int64_t{b.Y};
        if ((ay <= y) != (by <= y)) crossings.push_back({2 * int64_t{a.X}, ay, 2 * int64_t{b.X}, by, by > ay ? 1 : -1});
      }
      start = size_t{end} + 1;
    }
    for (int column = 0; column < width; ++column) {
      const int64_t x = (2 * column + 1) * u;
      int winding = 0;
      for (const Crossing& c : crossings) {
        // Whether the side passes to the right of the centre: on the left of an
        // upward side, on the right of a downward one.
        const int64_t side = (c.BX - c.AX) * (y - c.AY) - (x - c.AX) * (c.BY - c.AY);
        if (side * c.Winding > 0) winding += c.Winding;
      }
      pixels[size_t(row) * width + column] = winding != 0;
    }
  }
  return pixels;
}
