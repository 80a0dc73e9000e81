#include "formats/hexfont.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <vector>

namespace {

// The number of a line the reader took, and where its rows' digits begin.
char32_t LineNumber(std::string_view line) {
  char32_t ch = 0;
  for (char c : line.substr(0, line.find(':'))) ch = ch << 4 | static_cast<char32_t>(HexDigit(c));
  return ch;
}

// Reads as ReadHexFont; rowsAt: where each placed code's digits begin in the text.
FontStatus ReadHexText(std::string_view text, bool byCodes, const CodePage& page, Cp437Font& font, HexFacts& facts,
                       std::array<size_t, 256>* rowsAt) {
  facts = HexFacts{0, 0};
  StartCp437Font(font, HexFontHeight, false);
  bool narrow = false;
  // The narrow glyphs that may take a code, by where their digits begin.
  std::vector<NumberedGlyph> numbered;
  std::vector<size_t> digitsAt;
  size_t at = 0;
  std::string_view line;
  while (NextLine(text, at, line)) {
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon < 4 || colon > 6) return FontNotKind;
    const std::string_view number = line.substr(0, colon), rows = line.substr(colon + 1);
    if (!AllHex(number) || !AllHex(rows) || (rows.size() != 32 && rows.size() != 64)) return FontNotKind;
    const char32_t ch = LineNumber(line);
    if (ch > 0x10FFFF) return FontNotKind;
    ++facts.GlyphCount;
    if (!NumberTakesCode(ch, page, byCodes)) continue;
    if (rows.size() == 64) {
      ++facts.WideCount;
      continue;
    }
    narrow = true;
    numbered.push_back({ch, static_cast<uint32_t>(digitsAt.size())});
    digitsAt.push_back(static_cast<size_t>(rows.data() - text.data()));
  }
  const std::array<uint32_t, 256> glyphs = GlyphsOfCodes(std::move(numbered), page, byCodes);
  for (int code = 0; code < 256; ++code) {
    if (glyphs[code] == NoGlyph) continue;
    const size_t at = digitsAt[glyphs[code]];
    font.Placed[code] = true;
    if (rowsAt != nullptr) (*rowsAt)[code] = at;
    for (uint32_t y = 0; y < HexFontHeight; ++y)
      font.Glyphs[size_t(code) * HexFontHeight + y] =
          static_cast<uint8_t>(HexDigit(text[at + 2 * y]) << 4 | HexDigit(text[at + 2 * y + 1]));
  }
  return facts.WideCount > 0 && !narrow ? FontNotEightWide : FontOk;
}

// A glyph's line as the writer makes it, without its line end.
std::string GlyphLine(char32_t number, const uint8_t* rows) {
  std::string line;
  if (number > 0xFFFF) AppendHexByte(line, static_cast<uint8_t>(number >> 16));
  AppendHexByte(line, static_cast<uint8_t>(number >> 8));
  AppendHexByte(line, static_cast<uint8_t>(number));
  line += ':';
  for (uint32_t y = 0; y < HexFontHeight; ++y) AppendHexByte(line, rows[y]);
  return line;
}

}  // namespace

std::string WriteHexFont(const Cp437Font& font, const CodePage& page, bool byCodes) {
  std::string out;
  for (int code : CodesByNumber(page, byCodes)) {
    const char32_t number = NumberOfCode(code, page, byCodes);
    if (number == NoCharacter) break;  // the codes without a number come last
    out.append(GlyphLine(number, &font.Glyphs[size_t(code) * HexFontHeight])).append("\n");
  }
  return out;
}

FontStatus ReadHexFont(std::string_view text, bool byCodes, const CodePage& page, Cp437Font& font, HexFacts& facts) {
  return ReadHexText(text, byCodes, page, font, facts, nullptr);
}

bool WriteHexBack(std::string_view text, bool byCodes, const CodePage& page, const Cp437Font& font,
                  const Cp437Font& edited, std::string& written, std::string& why) {
  Cp437Font again;
  HexFacts facts;
  std::array<size_t, 256> rowsAt{};
  ReadHexText(text, byCodes, page, again, facts, &rowsAt);
  // A changed code must have a line of its own to go to, and the codes drawn from one
  // line one picture, else part of the edit would be lost.
  const uint32_t h = HexFontHeight;
  std::array<bool, 256> shared = {}, homeless = {};
  bool anyShared = false, anyHomeless = false;
  for (int code = 0; code < 256; ++code) {
    const uint8_t* now = &edited.Glyphs[size_t(code) * h];
    if (std::equal(now, now + h, &font.Glyphs[size_t(code) * h])) continue;
    if (!font.Placed[code]) {
      if (NumberOfCode(code, page, byCodes) == NoCharacter) homeless[code] = anyHomeless = true;
      continue;
    }
    for (int other = 0; other < 256; ++other)
      if (other != code && font.Placed[other] && rowsAt[other] == rowsAt[code] &&
          !std::equal(now, now + h, &edited.Glyphs[size_t(other) * h]))
        shared[code] = shared[other] = anyShared = true;
  }
  if (anyHomeless || anyShared) {
    why = anyHomeless ? "Codes " + CodeRuns(homeless, &page) + " have no character of their own in " + page.Name +
                            ", so this HEX file has no line for them."
                      : "Codes " + CodeRuns(shared, &page) + " are drawn from one line of the HEX file and cannot differ.";
    return false;
  }
  std::string out(text);
  // New lines by where they go in the text, in the order of their numbers.
  std::multimap<size_t, std::string> added;
  const size_t firstEnd = text.find('\n');
  const std::string_view lineEnd =
      firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
  for (int code : CodesByNumber(page, byCodes)) {
    const uint8_t* was = &font.Glyphs[size_t(code) * HexFontHeight];
    const uint8_t* now = &edited.Glyphs[size_t(code) * HexFontHeight];
    if (std::equal(was, was + HexFontHeight, now)) continue;
    if (font.Placed[code]) {
      const size_t at = rowsAt[code];
      const bool lower = std::any_of(text.begin() + at, text.begin() + at + 2 * HexFontHeight,
                                     [](char c) { return c >= 'a' && c <= 'f'; });
      for (uint32_t y = 0; y < HexFontHeight; ++y) {
        if (was[y] == now[y]) continue;
        std::string digits;
        AppendHexByte(digits, now[y]);
        if (lower)
          for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.replace(at + 2 * y, 2, digits);
      }
      continue;
    }
    // Before the first line of a higher number, else at the end.
    const char32_t number = NumberOfCode(code, page, byCodes);
    size_t at = 0, lineAt = 0, where = text.size();
    std::string_view line;
    for (; NextLine(text, at, line); lineAt = at)
      if (!line.empty() && LineNumber(line) > number) {
        where = lineAt;
        break;
      }
    added.emplace(where, GlyphLine(number, now));
  }
  // From the end, so that the places hold.
  for (auto it = added.rbegin(); it != added.rend();) {
    const size_t where = it->first;
    std::string lines;
    // Lines for one place, in the order of their numbers.
    auto range = added.equal_range(where);
    for (auto in = range.first; in != range.second; ++in) lines.append(in->second).append(lineEnd);
    if (where == text.size() && !text.empty() && text.back() != '\n') lines.insert(0, lineEnd);
    out.insert(where, lines);
    it = std::make_reverse_iterator(range.first);
  }
  written.swap(out);
  return true;
}
