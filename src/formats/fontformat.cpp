/*
 * Shared helpers for the font converters: a blank 256-glyph font, the mapping between code page
 * codes and the numbers files give their glyphs, and small text and report utilities. NumberOfCode
 * decides each code's number. Writers use CodesByNumber to list glyphs in that order. Readers go
 * the other way with GlyphsOfCodes, picking a glyph for each code from the file's numbered glyphs,
 * and NumberTakesCode decides which numbered glyphs they keep. CodeRuns turns a set of codes into
 * the text of a report.
 */
#include "formats/fontformat.h"

#include <algorithm>

#include "host/cp437.h"

void StartCp437Font(Cp437Font& font, uint32_t height, bool whole) {
  font.Height = height;
  // Every row starts blank: 256 × height bytes, so a height of 16 gives 4096.
  font.Glyphs.assign(256 * size_t{height}, 0);
  font.Placed.fill(whole);
}

uint32_t MissingCodes(const Cp437Font& font) {
  uint32_t missing = 0;
  for (bool placed : font.Placed) missing += placed ? 0 : 1;
  return missing;
}

const CodePage& PageOrDefault(uint16_t number) {
  const CodePage* page = CodePageTable(number);
  // A number without a table falls back to DefaultCodePage's, which this dereferences unchecked.
  return page != nullptr ? *page : *CodePageTable(DefaultCodePage);
}

char32_t NumberOfCode(int code, const CodePage& page, bool byCodes) {
  if (byCodes) return static_cast<char32_t>(code);
  const char32_t ch = page.Unicode[code];
  // One character, one glyph: a picture that is a letter elsewhere leaves it there.
  return ch == NoCharacter || CodeOfUnicode(page, ch) != code ? NoCharacter : ch;
}

std::array<int, 256> CodesByNumber(const CodePage& page, bool byCodes) {
  std::array<int, 256> codes;
  for (int code = 0; code < 256; ++code) codes[code] = code;
  // A stable sort keeps codes of equal number, such as all those with NoCharacter, in code order.
  std::stable_sort(codes.begin(), codes.end(), [&page, byCodes](int a, int b) {
    return NumberOfCode(a, page, byCodes) < NumberOfCode(b, page, byCodes);
  });
  return codes;
}

bool NumberTakesCode(char32_t number, const CodePage& page, bool byCodes) {
  if (byCodes) return number < 256;
  // A number is kept when it is a character of the page or the target of an entry in its
  // equivalence list.
  return CodeOfUnicode(page, number) >= 0 ||
         std::any_of(page.Equivalents.begin(), page.Equivalents.end(),
                     [number](const auto& entry) { return entry.second == number; });
}

std::array<uint32_t, 256> GlyphsOfCodes(std::vector<NumberedGlyph> numbered, const CodePage& page, bool byCodes) {
  // By number, the file's first glyph of each number first.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const NumberedGlyph& a, const NumberedGlyph& b) { return a.Number < b.Number; });
  // After the stable sort, lower_bound lands on the file's first glyph of a number, so a later
  // duplicate is passed over.
  auto glyphOf = [&numbered](char32_t number) {
    auto at = std::lower_bound(numbered.begin(), numbered.end(), number,
                               [](const NumberedGlyph& entry, char32_t n) { return entry.Number < n; });
    return at != numbered.end() && at->Number == number ? at->Glyph : NoGlyph;
  };
  std::array<uint32_t, 256> glyphs;
  std::vector<char32_t> characters;
  for (int code = 0; code < 256; ++code) {
    glyphs[code] = NoGlyph;
    if (byCodes) {
      glyphs[code] = glyphOf(static_cast<char32_t>(code));
      continue;
    }
    EquivalentsOf(page, code, characters);
    // EquivalentsOf fills the candidates in order, and the first one the file has gives the glyph.
    for (char32_t ch : characters)
      if ((glyphs[code] = glyphOf(ch)) != NoGlyph) break;
  }
  return glyphs;
}

bool NextLine(std::string_view text, size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // With no LF at the end, at becomes size + 1, so the next call returns false.
  at = end + 1;
  return true;
}

bool AllHex(std::string_view text) {
  // An empty text counts as all hexadecimal.
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
}

void AppendHexByte(std::string& out, uint8_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  out += Digits[value >> 4];
  out += Digits[value & 15];
}

// Codes in decimal, runs of three and more as ranges.
std::string CodeRuns(const std::array<bool, 256>& listed, const CodePage* page) {
  std::string list;
  // The code, and its character where it has one to show (not NUL).
  auto append = [&list, page](int code, const char* before) {
    list.append(before).append(std::to_string(code));
    if (page == nullptr || code == 0 || page->Unicode[code] == NoCharacter) return;
    list += " (";
    AppendUtf8(list, page->Unicode[code]);
    list += ")";
  };
  for (int code = 0; code < 256; ++code) {
    if (!listed[code]) continue;
    int last = code;
    while (last < 255 && listed[last + 1]) ++last;
    const char* separator = list.empty() ? "" : ", ";
    // Three or more neighbours make a range, while two stay separate: codes 5 and 6 give "5, 6",
    // and 1 to 31 give "1-31".
    if (last >= code + 2) {
      list.append(separator).append(std::to_string(code)).append("-").append(std::to_string(last));
      // A run's characters as a run too: "1-31 (☺-▼)".
      if (page != nullptr && code > 0 && page->Unicode[code] != NoCharacter && page->Unicode[last] != NoCharacter) {
        list += " (";
        AppendUtf8(list, page->Unicode[code]);
        list += "-";
        AppendUtf8(list, page->Unicode[last]);
        list += ")";
      }
    } else {
      append(code, separator);
      if (last > code) append(last, ", ");
    }
    // The loop's increment then starts after the run.
    code = last;
  }
  return list;
}
