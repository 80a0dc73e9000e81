// Text as the programs read it: the words of a command tail, numbers, letters in
// upper case.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// Splits a command tail into words, turns hexadecimal digits into values, parses signed decimal or
// '$'-prefixed hexadecimal numbers, and upper-cases ASCII letters. Any byte at or below 0x20
// separates words, and each word is cut to 255 bytes.
void DosTailWords(std::string_view tail, std::vector<std::string>& words) {
  size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && static_cast<uint8_t>(tail[at]) <= 0x20) ++at;
    size_t end = at;
    while (end < tail.size() && static_cast<uint8_t>(tail[end]) > 0x20) ++end;
    if (end > at) words.emplace_back(tail.substr(at, std::min<size_t>(end - at, 255)));
    at = end;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // Nothing left after the leading spaces, a sign or '$' means there are no digits, so the parse
  // fails; trailing spaces fail later as non-digits.
  if (i == text.size()) return false;
  // Hexadecimal may use all 32 bits (two's complement); decimal stays in the signed range.
  uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || (!hex && digit > 9)) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // The check after each digit keeps magnitude at or below 0xFFFFFFFF, so the next multiply fits
    // in 64 bits.
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Two's-complement negation: "-2147483648" has magnitude 0x80000000 and stays 0x80000000, which
  // is INT32_MIN; "-$1" gives 0xFFFFFFFF, which is -1.
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}
