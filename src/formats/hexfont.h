#pragma once
// Fonts as lines of hexadecimal text, one glyph a line: the character number in 4 to
// 6 hexadecimal digits, ":", and the glyph's 16 rows as 32 digits (a glyph 16 pixels
// wide has 64). The number is the Unicode character of the code in a code page, or
// with byCodes the code itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/fontformat.h"

inline constexpr uint32_t HexFontHeight = 16;

// font must be 8x16; lines in the order of the numbers, none for a code without one.
std::string WriteHexFont(const Cp437Font& font, const CodePage& page, bool byCodes);

struct HexFacts {
  uint32_t GlyphCount;  // lines read
  uint32_t WideCount;   // glyphs 16 wide for characters of the code page, passed over
};
// Each code gets the glyph its character, or an equivalent, has (GlyphsOfCodes).
// Glyphs 16 pixels wide have no place in the font: such a line is passed over like a
// character outside the code page, and a file with nothing else is FontNotEightWide.
FontStatus ReadHexFont(std::string_view text, bool byCodes, const CodePage& page, Cp437Font& font, HexFacts& facts);

// The text of font (read from text with byCodes) with the glyphs of edited in place
// of those that differ, only their changed digits rewritten; a code without a glyph
// that now has pixels gets a line, before the first line of a higher number. False
// with why, out untouched, when a changed code has no character of its own or codes
// drawn from one line would differ.
bool WriteHexBack(std::string_view text, bool byCodes, const CodePage& page, const Cp437Font& font,
                  const Cp437Font& edited, std::string& out, std::string& why);
