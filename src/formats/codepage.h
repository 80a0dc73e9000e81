#pragma once
// The code pages a font's 256 glyphs may stand for: the Unicode character of each
// byte, the way back, and the other characters a console lets one glyph show.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr uint16_t DefaultCodePage = 437;
// What an undefined byte stands for: past the last Unicode character, so that it
// sorts after every real one.
inline constexpr char32_t NoCharacter = 0x110000;

struct CodePage {
  uint16_t Number = 0;
  const char* Name = "";      // "CP852", "KOI8-R": for panels and messages
  const char* Registry = "";  // the X charset a BDF file states: "IBM" and "CP852"
  const char* Encoding = "";
  // Code 0 is NUL; codes 1 to 31 and 127 are the pictures the adapter draws; a byte
  // the code page leaves undefined is NoCharacter.
  std::array<char32_t, 256> Unicode = {};
  std::vector<std::pair<char32_t, uint8_t>> ByUnicode;      // sorted, for CodeOfUnicode
  std::vector<std::pair<uint8_t, char32_t>> Equivalents;  // sorted by code
};

// A code page named by its number ("852"), as DOS ("CP852", "IBM852") or X
// ("IBM-CP852", "MICROSOFT-CP1250", "KOI8-R") name it, in any case; KOI8-R and
// KOI8-U have the numbers Windows gives them, 20866 and 21866. False for any other.
bool FindCodePage(std::string_view text, uint16_t& number);
// The table of a known code page, made on first use and kept; null for a number
// FindCodePage does not give, or when the C library cannot convert that code page.
const CodePage* CodePageTable(uint16_t number);
// The code of a character, or -1. A character the code page has as a letter and as a
// picture of the control codes (§ in 850) gives the letter's code.
int CodeOfUnicode(const CodePage& page, char32_t ch);
// The characters the glyph of a code stands for: its own first, then those the
// console lets it show for want of a place of their own in this code page (Ω also
// for the ohm sign, ─ also for ━ where ━ has no code). Empty for an undefined byte.
// A reader of a font numbered by Unicode tries them in this order to fill the code.
void EquivalentsOf(const CodePage& page, int code, std::vector<char32_t>& out);
// "Unknown code page 999. Known: 437, 737, ..., 21866 (KOI8-U)."
std::string UnknownCodePageMessage(std::string_view text);
