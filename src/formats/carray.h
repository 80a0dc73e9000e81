#pragma once
// Fonts as C source: const unsigned char NAME[256][H], one glyph a line with its code
// in a comment; a header (.H) gets an include guard and a static array.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/fontformat.h"

// The array's name from a file name: the part before its first ".", with "_" for
// every character that cannot stand in a C name, and "font_" in front of a digit.
std::string CArrayName(std::string_view fileName);
std::string WriteCArray(const Cp437Font& font, std::string_view name, bool header);

// Reads the first array declared [256][H] with H from 1 to 32 and a list of numbers
// (decimal, octal, 0x or 0b, each 0 to 255) between braces, one pair of braces for
// each glyph or none; numbers left out are 0, as C has it. name: the array's name.
FontStatus ReadCArray(std::string_view text, Cp437Font& font, std::string& name);

// The text of font (read from text) with the bytes of edited in place of those that
// differ, each number rewritten in its own notation (0x with as many digits, octal,
// 0b, decimal) when every byte of the array has a number of its own in the text;
// else the array written whole by WriteCArray under its name.
std::string WriteCArrayBack(std::string_view text, const Cp437Font& font, const Cp437Font& edited, bool header);
