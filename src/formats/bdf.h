#pragma once
// X11 bitmap fonts in BDF 2.1 text, as bdftopcf turns them into PCF for the X server.
//
// Written: the 256 glyphs in 8 × H cells (FONTBOUNDINGBOX 8 H 0 -descent), each
// ENCODING the Unicode character of its code in the code page with CHARSET_REGISTRY
// "ISO10646" (a code without a character of its own is left out), or with byCodes the
// code itself with the code page's registry and encoding ("IBM", "CP437"). Read:
// fonts whose cells are at most 8 pixels wide and 1 to 32 rows high, each glyph
// placed in the cell by its bounding box and on the code its ENCODING stands for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/fontformat.h"

// The XLFD name of a font written with that family name (blanks and the characters
// XLFD keeps for itself become "_").
std::string BdfFontName(std::string_view family, uint32_t height, const CodePage& page, bool byCodes);
std::string WriteBdf(const Cp437Font& font, std::string_view family, const CodePage& page, bool byCodes);

struct BdfFacts {
  uint32_t GlyphCount;  // glyphs with an encoding
  uint32_t Width;       // of the font's bounding box
  std::string Charset;  // registry and encoding, "ISO10646-1"
  std::string Registry; // "ISO10646"
  bool ByCodes;         // the encodings were taken as codes
  uint16_t CodePage;    // the code page the charset names (IBM-CP852), whose codes they are; else 0
};
// Unicode encodings find their codes in page; a charset that names a code page has
// its encodings taken as codes of it, and forceCodes (/O) takes them as codes
// whatever the charset says. Any other charset than Unicode (ISO10646, ISO8859-1) is
// FontOtherCharset.
FontStatus ReadBdf(std::string_view text, bool forceCodes, const CodePage& page, Cp437Font& font, BdfFacts& facts);

// The text of font (read from text with forceCodes) with the glyphs of edited in
// place of those that differ: a glyph's BBX stays while the new pixels fit in it,
// else it becomes the font's cell (wider where the pixels reach beyond it); a code
// without a glyph that now has pixels gets one before ENDFONT, and CHARS counts it.
// Everything else stays as it was. False with why when a code cannot be encoded.
bool WriteBdfBack(std::string_view text, bool forceCodes, const CodePage& page, const Cp437Font& font,
                  const Cp437Font& edited, std::string& out, std::string& why);
