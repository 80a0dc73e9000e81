#pragma once
// The rules of a font file that GLYFDESK and the converters share: a bare glyph table
// of 256 glyphs, one byte a row, behind a header that only ".FON" files have.
#include <cstdint>
#include <string_view>

inline constexpr int FonHeaderSize = 20;
// The two kinds of font file by their extension, compared exactly (callers give it
// in upper case): the bytes before the glyph table, 0 for ".FNT" and FonHeaderSize
// for ".FON"; -1 for any other extension.
constexpr int FontHeaderOfExtension(std::string_view extension) {
  return extension == ".FNT" ? 0 : extension == ".FON" ? FonHeaderSize : -1;
}
// The glyph heights a font file may have: 1 to 32 rows.
inline constexpr uint32_t MaxFontHeight = 32;
bool AcceptedHeight(uint32_t height);
// Glyph rows of a font file of size bytes behind a header of header bytes: the
// table's size in 256-byte steps, the remainder ignored; 0 when the file is no
// longer than its header.
uint32_t FontFileRows(uint32_t size, int header);
