#pragma once
// The program's own glyph tables, code page 437 shapes (provenance in PROVENANCE.md).
// The emulated adapter's ROM fonts are the same shapes, so the host layer uses them too.
#include <array>
#include <cstdint>

extern const std::array<uint8_t, 256 * 16> BuiltInTable16;
extern const std::array<uint8_t, 256 * 14> BuiltInTable14;
