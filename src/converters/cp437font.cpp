/*
 * Sets up 256-glyph fonts of Height bytes a glyph, counts the codes not yet placed, and maps codes
 * to character numbers either directly or through code page 437.
 */
#include "converters/cp437font.h"

#include "host/cp437.h"

void StartCp437Font(Cp437Font& font, uint32_t height, bool whole) {
  font.Height = height;
  font.Glyphs.assign(256 * size_t{height}, 0);
  font.Placed.fill(whole);
}

uint32_t MissingCodes(const Cp437Font& font) {
  uint32_t missing = 0;
  for (bool placed : font.Placed) missing += placed ? 0 : 1;
  return missing;
}

char32_t NumberOfCode(int code, bool byCodes) {
  if (byCodes || code == 0) return static_cast<char32_t>(code);
  return Cp437Unicode[code];
}

int CodeOfNumber(char32_t number, bool byCodes) {
  // By codes, any number of 256 or above has no code and gives -1.
  if (byCodes) return number < 256 ? static_cast<int>(number) : -1;
  return number == 0 ? 0 : Cp437FromUnicode(number);
}
