#pragma once
// GLYFFIT's result worked out the plain way, for its tests and its fuzzer (which
// cannot take GoogleTest in).
#include <cstdint>
#include <string>

// Row r of glyph g is source row r of glyph g when r is below both heights, else 0.
inline std::string ReferenceFit(const std::string& source, uint64_t target) {
  uint64_t height = source.size() / 256;
  std::string out;
  out.reserve(256 * target);
  for (uint64_t g = 0; g < 256; ++g)
    for (uint64_t r = 0; r < target; ++r) out += r < height ? source[g * height + r] : '\0';
  return out;
}
