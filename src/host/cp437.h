#pragma once
#include <array>
#include <cstdint>
#include <string>

// Code 0 maps to a blank.
extern const std::array<char16_t, 256> Cp437Unicode;
extern const std::array<char, 256> Cp437Ascii;
// The code page 437 code of a Unicode character, or -1.
int Cp437FromUnicode(char32_t ch);
void AppendUtf8(std::string& out, char32_t ch);
