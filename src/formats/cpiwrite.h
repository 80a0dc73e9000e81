#pragma once
// MS-DOS code page information files (.CPI, FFh "FONT   ") of screen fonts: for each
// code page an entry for the device "EGA     " (type 1, a screen) and its fonts, each
// 256 glyphs 8 pixels wide, in the order given. MODE and KEYB load them as they load
// the system's own EGA.CPI.
#include <cstdint>
#include <span>
#include <vector>

struct CpiPageFonts {
  uint16_t CodePage = 0;
  std::vector<std::vector<uint8_t>> Tables;  // 256 x height glyph rows each, height 1 to 32
};

std::vector<uint8_t> MakeCodePageFile(std::span<const CpiPageFonts> pages);
