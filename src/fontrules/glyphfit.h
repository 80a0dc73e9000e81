#pragma once
// Glyphs of one height fitted to another. GLYFFIT keeps a glyph's top rows: rows below
// the new height are cut off, and rows the old height lacks are added blank at the
// bottom. The editor's paste may hold the glyphs elsewhere: it passes over rows at
// the top, or adds blank ones there.
#include <algorithm>
#include <cstdint>
#include <cstring>

struct RowFit {
  uint64_t Kept;   // rows taken over from the top
  uint64_t Blank;  // zero rows after them
};

constexpr RowFit FitRows(uint64_t fromHeight, uint64_t toHeight) {
  const uint64_t kept = std::min(fromHeight, toHeight);
  return {kept, toHeight - kept};
}

// count glyphs of fromHeight rows each into glyphs of toHeight rows each: row r of a
// fitted glyph is row r + skip of the old one, blank where the old one has no such
// row. Skip 0 fits as GLYFFIT does.
inline void FitGlyphs(const uint8_t* from, uint32_t fromHeight, uint8_t* to, uint32_t toHeight, uint32_t count,
                      int32_t skip) {
  for (uint32_t g = 0; g < count; ++g)
    for (uint32_t r = 0; r < toHeight; ++r) {
      const int64_t source = int64_t{r} + skip;
      to[size_t{g} * toHeight + r] = source >= 0 && source < fromHeight ? from[size_t{g} * fromHeight + size_t(source)] : 0;
    }
}
