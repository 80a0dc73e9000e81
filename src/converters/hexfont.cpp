/*
 * Converts a font of 256 glyphs, each HexFontHeight rows high, to and from text lines made of a
 * hexadecimal number, a colon and the glyph's rows in hexadecimal. Writing sorts the codes by the
 * number NumberOfCode gives them. Reading maps each number back with CodeOfNumber, keeps narrow
 * glyphs, and counts wide ones without keeping them. byCodes is passed to both mappings unchanged.
 */
#include "converters/hexfont.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr char Digits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

}  // namespace

std::string WriteHexFont(const Cp437Font& font, bool byCodes) {
  std::vector<std::pair<char32_t, int>> order;
  for (int code = 0; code < 256; ++code) order.emplace_back(NumberOfCode(code, byCodes), code);
  // Pairs compare number first and code second, so codes sharing a number keep their code order.
  std::sort(order.begin(), order.end());
  std::string out;
  for (const auto& [number, code] : order) {
    // Always four digits: number 0x263A gives "263A".
    for (int shift = 12; shift >= 0; shift -= 4) out += Digits[number >> shift & 15];
    out += ':';
    for (uint32_t y = 0; y < HexFontHeight; ++y) {
      const uint8_t row = font.Glyphs[size_t(code) * HexFontHeight + y];
      // Two digits per row, high nibble first: row 0x3C gives "3C".
      out += Digits[row >> 4];
      out += Digits[row & 15];
    }
    out += '\n';
  }
  return out;
}

FontStatus ReadHexFont(std::string_view text, bool byCodes, Cp437Font& font, HexFacts& facts) {
  facts = HexFacts{0, 0};
  StartCp437Font(font, HexFontHeight, false);
  bool narrow = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // When the last line has no LF, at moves past the end and the loop stops.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon < 4 || colon > 6) return FontNotKind;
    const std::string_view number = line.substr(0, colon), rows = line.substr(colon + 1);
    // 32 digits are 16 rows of one byte; 64 digits are 16 rows two bytes wide.
    if (!AllHex(number) || !AllHex(rows) || (rows.size() != 32 && rows.size() != 64)) return FontNotKind;
    char32_t ch = 0;
    for (char c : number) ch = ch << 4 | static_cast<char32_t>(HexValue(c));
    // Numbers above the Unicode maximum are refused.
    if (ch > 0x10FFFF) return FontNotKind;
    // Every well-formed line is counted, including lines whose number maps to no code or whose
    // glyph is wide.
    ++facts.GlyphCount;
    const int code = CodeOfNumber(ch, byCodes);
    if (code < 0) continue;
    if (rows.size() == 64) {
      ++facts.WideCount;
      continue;
    }
    narrow = true;
    // A later line for the same code is ignored, but it still marks the font as having a narrow
    // glyph.
    if (font.Placed[code]) continue;  // the first line for a code wins
    font.Placed[code] = true;
    for (uint32_t y = 0; y < HexFontHeight; ++y)
      font.Glyphs[size_t(code) * HexFontHeight + y] =
          static_cast<uint8_t>(HexValue(rows[2 * y]) << 4 | HexValue(rows[2 * y + 1]));
  }
  // The font is refused only when it holds wide glyphs and no narrow glyph maps to a code; empty
  // text gives FontOk with both counts 0.
  return facts.WideCount > 0 && !narrow ? FontNotEightWide : FontOk;
}
