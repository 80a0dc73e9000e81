#pragma once
// The program's own glyph tables, code page 437 shapes (provenance in PROVENANCE.md).
// The emulated adapter's ROM fonts are the same shapes, so the host layer uses them too.
#include <array>
#include <cstdint>

extern const std::array<uint8_t, 256 * 16> BuiltInTable16;
extern const std::array<uint8_t, 256 * 14> BuiltInTable14;

// The 8x8 shapes are every other row of the 16-row glyphs, as the adapter's 8x8 ROM
// font is made here.
inline uint8_t BuiltIn8Row(int glyph, int row) { return BuiltInTable16[glyph * 16 + row * 2]; }
