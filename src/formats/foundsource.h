#pragma once
// A font inside another file named as a source: FILE#N, the N-th font the finder lists
// in it; FILE#A:B, the B-row screen font of code page A in a code page information
// file (EGA.CPI#850:16); or FILE@OFFSET:H, the 256 glyphs of H rows stored from OFFSET
// (hexadecimal after 0x, as the finder prints it, else decimal). Such a font is read, never
// written back: its file is a ROM, a program or a code page file, not a font.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/fontsource.h"

struct FoundSource {
  std::string File;     // the file, as named before the # or @
  uint32_t Number = 0;  // FILE#N; 0 for FILE#A:B and FILE@OFFSET:H
  uint16_t CodePage = 0;  // FILE#A:B, with Height B; 0 otherwise
  uint32_t Offset = 0;
  uint32_t Height = 0;
};

// False when the name does not end in #N (N from 1), #A:B (A 1 to 65535, B 1 to 32) or
// @OFFSET:H (H 1 to 32), or has nothing before it: then it names a file of its own.
bool ParseFoundSource(std::string_view name, FoundSource& found);
// The name again with another spelling of the file (an MS-DOS name for a host one).
std::string FoundSourceName(const FoundSource& found, std::string_view file);

// The font from the bytes of found.File into source (Kind KindFound, every code placed;
// a code page font's CodePageNumber its code page): FontOk, or FontNotKind with
// source.Why saying what is not there.
FontStatus ReadFoundSource(const FoundSource& found, std::span<const uint8_t> bytes, FontSource& source);
