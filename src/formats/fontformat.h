#pragma once
// What the font converters' formats share. A font in the order of a code page (437
// unless another is chosen), as they hand it from reader to writer: 256 glyphs of
// Height rows, one byte a row, bit 7 the leftmost pixel. Formats that number their
// glyphs (by Unicode, or by code with /O) give each code the glyph its number, or one
// of its equivalents, names; a code that no glyph reaches stays blank.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/codepage.h"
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
// The codes listed, in decimal, runs of three and more as ranges: "1-31, 127, 158";
// with a page, each with its character: "1-31 (☺-▼), 127 (⌂), 158 (₧)".
std::string CodeRuns(const std::array<bool, 256>& listed, const CodePage* page = nullptr);

// The table of a code page FindCodePage gave, or of code page 437 when the C library
// cannot convert it.
const CodePage& PageOrDefault(uint16_t number);

// The number a file gives a code's glyph: its Unicode character (code 0 is NUL, kept
// apart from the blank so that glyph 0 comes back from a round trip), or with byCodes
// the code itself. NoCharacter for a code with no character of its own: a byte the
// code page leaves undefined, or a picture whose character is a letter's elsewhere.
char32_t NumberOfCode(int code, const CodePage& page, bool byCodes);
// The 256 codes in the order of their numbers, as files list their glyphs; those
// without a number last.
std::array<int, 256> CodesByNumber(const CodePage& page, bool byCodes);

// A file's glyph and the number it gives it.
struct NumberedGlyph {
  char32_t Number;
  uint32_t Glyph;
};
// Which glyph each code takes (NoGlyph for none): with byCodes the first glyph
// numbered with the code, else the first numbered with its character or, failing
// that, with the first of its equivalents (EquivalentsOf) the file has.
inline constexpr uint32_t NoGlyph = 0xFFFFFFFF;
// Whether a glyph of that number can take a code there, so that a reader keeps it.
bool NumberTakesCode(char32_t number, const CodePage& page, bool byCodes);
std::array<uint32_t, 256> GlyphsOfCodes(std::vector<NumberedGlyph> numbered, const CodePage& page, bool byCodes);

// Text formats: the next line of text from at, without its LF or CR LF; false at
// the end. Whether text is all hexadecimal digits (HexDigit); bytes as two upper-case
// digits.
bool NextLine(std::string_view text, size_t& at, std::string_view& line);
bool AllHex(std::string_view text);
void AppendHexByte(std::string& out, uint8_t value);
