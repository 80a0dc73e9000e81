#pragma once
// What the font converters' formats share. A font in code page 437 order, as they
// hand it from reader to writer: 256 glyphs of Height rows, one byte a row, bit 7 the leftmost pixel.
// Formats that number their glyphs (by Unicode, or by code with /O) place each glyph
// on the code its number stands for; a code that no glyph reaches stays blank.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fontrules/fontrules.h"  // MaxFontHeight, the tallest glyph a font file holds
#include "host/dos.h"              // HexDigit

inline constexpr uint32_t MinFontHeight = 1;

// Why a source is refused, in the order the readers test.
enum FontStatus : uint8_t {
  FontOk,
  FontNotKind,  // not a file of the kind its name gives, or a damaged one
  FontNotEightWide,
  FontBadHeight,  // outside MinFontHeight to MaxFontHeight
  FontTooFewGlyphs,
  FontDamagedTable,  // a PSF Unicode table entry that does not end, or bytes that are not UTF-8
  FontOtherCharset,  // a BDF font neither in Unicode nor in code page 437
};

struct Cp437Font {
  uint32_t Height = 0;
  std::vector<uint8_t> Glyphs;  // 256 × Height
  std::array<bool, 256> Placed = {};
};

// A blank font of that height; with whole, every code counts as placed (a source that
// is a bare glyph table).
void StartCp437Font(Cp437Font& font, uint32_t height, bool whole);
uint32_t MissingCodes(const Cp437Font& font);
// The codes listed, in decimal, runs of three and more as ranges: "1-31, 127, 158".
std::string CodeRuns(const std::array<bool, 256>& listed);

// The character a code stands for: its Unicode character (code 0 is NUL, kept apart
// from the blank so that glyph 0 comes back from a round trip), or with byCodes the
// code itself.
char32_t NumberOfCode(int code, bool byCodes);
// The code a file's character number stands for, the other way; -1 for none.
int CodeOfNumber(char32_t number, bool byCodes);
// The 256 codes in the order of their numbers, as files list their glyphs.
std::array<int, 256> CodesByNumber(bool byCodes);

// Text formats: the next line of text from at, without its LF or CR LF; false at
// the end. Whether text is all hexadecimal digits (HexDigit); bytes as two upper-case
// digits.
bool NextLine(std::string_view text, size_t& at, std::string_view& line);
bool AllHex(std::string_view text);
void AppendHexByte(std::string& out, uint8_t value);
