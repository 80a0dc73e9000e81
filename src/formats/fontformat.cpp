#include "formats/fontformat.h"

#include <algorithm>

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
  if (byCodes) return number < 256 ? static_cast<int>(number) : -1;
  return number == 0 ? 0 : Cp437FromUnicode(number);
}

std::array<int, 256> CodesByNumber(bool byCodes) {
  std::array<int, 256> codes;
  for (int code = 0; code < 256; ++code) codes[code] = code;
  std::sort(codes.begin(), codes.end(),
            [byCodes](int a, int b) { return NumberOfCode(a, byCodes) < NumberOfCode(b, byCodes); });
  return codes;
}

bool NextLine(std::string_view text, size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at = end + 1;
  return true;
}

bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
}

void AppendHexByte(std::string& out, uint8_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  out += Digits[value >> 4];
  out += Digits[value & 15];
}

// Codes in decimal, runs of three and more as ranges.
std::string CodeRuns(const std::array<bool, 256>& listed) {
  std::string list;
  for (int code = 0; code < 256; ++code) {
    if (!listed[code]) continue;
    int last = code;
    while (last < 255 && listed[last + 1]) ++last;
    if (!list.empty()) list += ", ";
    list += std::to_string(code);
    if (last > code) list += (last == code + 1 ? ", " : "-") + std::to_string(last);
    code = last;
  }
  return list;
}
