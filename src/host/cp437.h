#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Code 0 maps to a blank.
extern const std::array<char16_t, 256> Cp437Unicode;
extern const std::array<char, 256> Cp437Ascii;
// The code page 437 code of a Unicode character, or -1.
int Cp437FromUnicode(char32_t ch);
void AppendUtf8(std::string& out, char32_t ch);
// The UTF-8 character at text[i], moving i past it; a malformed byte counts as one.
char32_t NextUtf8(std::string_view text, size_t& i);
// The well-formed UTF-8 character at text[i], moving i past it: false for bytes that
// do not encode back to themselves (stray, missing or overlong bytes) and for what is
// no character (a surrogate, anything past 10FFFFh).
bool NextWellFormedUtf8(std::string_view text, size_t& i, char32_t& ch);
// UTF-8 text (a host name, the program's own text) in code page 437, for the screen:
// what the code page lacks as "?".
std::string Cp437Text(std::string_view text);
