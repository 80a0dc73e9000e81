#pragma once
// The preview of a font on the whole screen, and glyphs put into a few codes of the
// character generator.
#include <cstdint>
#include <string_view>
#include <vector>

// T: the font in the character generator for as long as the preview screen is up,
// until a key or a click; then the generator holds what it held before. Sets RedrawFlag.
void PreviewFont(const std::vector<uint8_t>& font, uint8_t height, std::string_view name);

// Glyph i of the table (glyphs of height rows) into generator code first + i, on blank
// rows below its height, for count glyphs. The generator is loaded only when that
// changes it: every load makes the front ends draw the whole screen again.
void PutGlyphsAtCodes(const uint8_t* table, uint8_t height, uint8_t first, int count);
