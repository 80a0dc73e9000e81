#pragma once
// Scalable and bitmap-only font files (TrueType .ttf, OpenType bitmap .otb) made from
// a font in code page 437 order, so that a terminal, an editor or a browser can use
// it; and read back into one.
//
// Both hold 257 glyphs: glyph 0 a blank .notdef, then code 0 to 255 as glyphs 1 to
// 256, whatever the character map. The em is the font's height: at Height pixels per
// em, one pixel is TrueTypeUnitsPerPixel units, a cell is 8 (or 9) pixels wide,
// the ascent and descent add up to the height and every glyph comes out as its bitmap.
// The baseline lies under the lowest row of the letter H (code 48h), or a quarter of
// the height above the bottom where that glyph is blank. The TrueType outlines are
// the pixels themselves (see pixeloutline.h); the bitmap font holds one strike of
// Height pixels. The height in pixels is also head's smallest readable size, which
// the reader takes the grid from.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/fontformat.h"

inline constexpr int TrueTypeUnitsPerPixel = 64;

// The rows of a font below its baseline.
uint32_t RowsBelowBaseline(const Cp437Font& font);

// unicodeOfCode gives each code its character in the character map (codes that are
// not placed in the font get none); family names the font (UTF-8). With nineDot,
// cells are 9 pixels wide and codes C0h to DFh repeat their eighth column into the
// ninth, as the VGA draws them. False, with nothing written, for a font height out of
// range, a character past FFFFh, or two codes with one character.
bool WriteTrueType(const Cp437Font& font, const std::array<char32_t, 256>& unicodeOfCode, std::string_view family,
                   bool nineDot, std::vector<uint8_t>& out);
bool WriteOpenTypeBitmap(const Cp437Font& font, const std::array<char32_t, 256>& unicodeOfCode,
                         std::string_view family, bool nineDot, std::vector<uint8_t>& out);

// What a file says beyond its glyphs, so that it can be made again as it was.
struct TrueTypeFacts {
  bool Bitmap = false;   // a strike, no outlines
  bool NineDot = false;  // cells 9 pixels wide
  std::string Family;    // UTF-8; empty where the file names none
};

// A file of either kind, as these write them, into font: each code whose character
// the character map holds gets its glyph (the leftmost 8 columns) and counts as
// placed. FontNotKind for anything else or a damaged file, FontBadHeight for a height
// out of range.
FontStatus ReadTrueType(const std::vector<uint8_t>& bytes, Cp437Font& font,
                        const std::array<char32_t, 256>& unicodeOfCode, TrueTypeFacts& facts);
