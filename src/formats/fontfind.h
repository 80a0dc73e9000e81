#pragma once
// Fonts inside other files: tables of 256 glyphs, 8 pixels wide and 6 to 32 rows
// high, as video BIOS dumps, font loaders (plain and resident), games and utilities
// keep them, found by what glyph tables look like; and the screen fonts of MS-DOS code
// page information files (.CPI: "FONT", "FONT.NT" and "DRFONT"), read from their headers.
//
// A shape find scores the glyphs where code page 437 puts them: blank 0 and space,
// letters and digits that stand on one baseline (capitals above the lower case,
// descenders below, digits of one size), the box-drawing lines that meet their
// neighbours (C4h a row across the whole cell, B3h one column from top to bottom,
// C5h both), the blocks, and the blank top or bottom rows of the cells. An 8x8 table
// may be split as the PC BIOS splits it: glyphs 0-127 (1024 bytes) found alone are a
// lower half, joined to an upper half (glyphs 128-255) found elsewhere whose accented
// letters are the lower half's letters with their accents.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t MinFoundHeight = 6;
inline constexpr uint32_t MaxFoundHeight = 32;
inline constexpr uint32_t NoOffset = 0xFFFFFFFF;
// Larger files are searched as far as this.
inline constexpr uint32_t MostSearchedBytes = 512u << 20;

enum FoundPart : uint8_t {
  WholeTable,  // glyphs 0-255 in one run
  LowerHalf,   // glyphs 0-127 of an 8x8 table; UpperOffset may name the other half
  UpperHalf,   // glyphs 128-255 of an 8x8 table that no lower half in the file matches
  IndexedGlyphs,  // a DRFONT font: glyph c at Offset + Height * the c-th number at IndexOffset
  LoadedTable,    // a program loaded it when run: Glyphs; Offset where those bytes lie, or NoOffset
};

struct FoundFont {
  uint32_t Offset = 0;  // of the first glyph: glyph 0, or glyph 128 of an upper half
  uint32_t Height = 0;
  FoundPart Part = WholeTable;
  uint32_t UpperOffset = NoOffset;  // a lower half's glyphs 128-255, when found
  uint32_t IndexOffset = NoOffset;  // an IndexedGlyphs font's 256 glyph numbers (16 bits each)
  uint32_t Score = 0;               // how sure, 1 to 100
  uint16_t CodePage = 0;            // a CPI font's; 0 for a shape find
  std::string Reason;               // what found it: "CPI code page 850, EGA", "shape: letters, box drawing"
  std::vector<uint8_t> Glyphs;      // a LoadedTable's 256 x Height rows
};

// Whether a file is run for the fonts it loads: a .COM or .EXE program.
bool IsProgramName(std::string_view name);

// Every font in bytes, by offset; CPI headers first, then shapes elsewhere in the file.
// A program (run) is first run on the emulated PC: the whole tables of 256 glyphs it
// loads come before the rest, exact whatever its packing, and hide the shape finds of
// the same bytes in the file.
void FindFonts(std::span<const uint8_t> bytes, std::vector<FoundFont>& found, bool run = false);

// Font number n (from 1, as FindFonts lists them); false when there are fewer.
bool FindFontNumber(std::span<const uint8_t> bytes, uint32_t n, FoundFont& font);

// The 256 x Height glyph rows of a find: an upper half's glyphs 128-255 and a lower
// half's 0-127, the other half blank unless it was joined.
void ReadFoundFont(std::span<const uint8_t> bytes, const FoundFont& font, std::vector<uint8_t>& glyphs);

// A code page information file's screen font of that code page and height (a source
// "EGA.CPI#850:16"): its 256 x height glyph rows, or why there are none.
enum CpiFind : uint8_t { CpiFound, CpiNotCpi, CpiNoCodePage, CpiNoHeight };
CpiFind FindCpiFont(std::span<const uint8_t> bytes, uint16_t codePage, uint32_t height, std::vector<uint8_t>& glyphs);

// The 256 x height bytes from offset, as a table stored there; false when the file
// ends first or height is not 1 to 32.
bool ReadFontAt(std::span<const uint8_t> bytes, uint32_t offset, uint32_t height, std::vector<uint8_t>& glyphs);

// "8x16", "8x8, lower half", "8x8, lower half + upper half at 0xFA6E", "8x8, upper half".
std::string FoundShapeText(const FoundFont& font);
// "0x" and at least four upper-case hexadecimal digits; "-" for NoOffset.
std::string OffsetText(uint32_t offset);
