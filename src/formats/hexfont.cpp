#include "formats/hexfont.h"

#include <algorithm>

namespace {


}  // namespace

std::string WriteHexFont(const Cp437Font& font, bool byCodes) {
  std::string out;
  for (int code : CodesByNumber(byCodes)) {
    const char32_t number = NumberOfCode(code, byCodes);  // all within four digits
    AppendHexByte(out, static_cast<uint8_t>(number >> 8));
    AppendHexByte(out, static_cast<uint8_t>(number));
    out += ':';
    for (uint32_t y = 0; y < HexFontHeight; ++y) AppendHexByte(out, font.Glyphs[size_t(code) * HexFontHeight + y]);
    out += '\n';
  }
  return out;
}

FontStatus ReadHexFont(std::string_view text, bool byCodes, Cp437Font& font, HexFacts& facts) {
  facts = HexFacts{0, 0};
  StartCp437Font(font, HexFontHeight, false);
  bool narrow = false;
  size_t at = 0;
  std::string_view line;
  while (NextLine(text, at, line)) {
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon < 4 || colon > 6) return FontNotKind;
    const std::string_view number = line.substr(0, colon), rows = line.substr(colon + 1);
    if (!AllHex(number) || !AllHex(rows) || (rows.size() != 32 && rows.size() != 64)) return FontNotKind;
    char32_t ch = 0;
    for (char c : number) ch = ch << 4 | static_cast<char32_t>(HexDigit(c));
    if (ch > 0x10FFFF) return FontNotKind;
    ++facts.GlyphCount;
    const int code = CodeOfNumber(ch, byCodes);
    if (code < 0) continue;
    if (rows.size() == 64) {
      ++facts.WideCount;
      continue;
    }
    narrow = true;
    if (font.Placed[code]) continue;  // the first line for a code wins
    font.Placed[code] = true;
    for (uint32_t y = 0; y < HexFontHeight; ++y)
      font.Glyphs[size_t(code) * HexFontHeight + y] =
          static_cast<uint8_t>(HexDigit(rows[2 * y]) << 4 | HexDigit(rows[2 * y + 1]));
  }
  return facts.WideCount > 0 && !narrow ? FontNotEightWide : FontOk;
}
