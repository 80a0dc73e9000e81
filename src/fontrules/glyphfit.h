#pragma once
// Glyphs of one height fitted to another, the one rule GLYFFIT and the editor's paste
// share: a glyph keeps its top rows, rows below the new height are cut off, and rows
// the old height lacks are added blank at the bottom.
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

// count glyphs of fromHeight rows each into glyphs of toHeight rows each.
inline void FitGlyphs(const uint8_t* from, uint32_t fromHeight, uint8_t* to, uint32_t toHeight, uint32_t count) {
  const RowFit fit = FitRows(fromHeight, toHeight);
  for (uint32_t g = 0; g < count; ++g) {
    std::memcpy(to + size_t{g} * toHeight, from + size_t{g} * fromHeight, fit.Kept);
    std::memset(to + size_t{g} * toHeight + fit.Kept, 0, fit.Blank);
  }
}
