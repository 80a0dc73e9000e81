#pragma once
// PC screen fonts of the Linux console (PSF version 1 and 2) with glyphs 8 pixels
// wide, read from and written to memory, and their glyphs put in code page 437 order.
//
// PSF 1: bytes 36h 04h, a mode byte (01h: 512 glyphs instead of 256; 02h or 04h: a
// Unicode table), the glyph height; the glyphs, one byte a row; then, with a table,
// for each glyph little-endian 16-bit characters ending in FFFFh, FFFEh starting the
// sequences. PSF 2: eight little-endian 32-bit words (magic 864AB572h, version 0,
// header size, flags 1 for a table, glyph count, bytes a glyph, height, width), the
// glyphs from the header size on, then for each glyph UTF-8 characters ending in FFh,
// FEh starting the sequences.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/fontformat.h"

inline constexpr uint32_t NoGlyph = 0xFFFFFFFF;

struct PsfFont {
  uint8_t Version;  // 1 or 2
  uint32_t GlyphCount;
  uint32_t Height;
  std::vector<uint8_t> Glyphs;  // GlyphCount glyphs of Height rows
  uint32_t GlyphsAt;            // where the glyphs begin in the file
  uint32_t TableEnd;            // where the Unicode table's last entry ends, with a table read
  bool HasTable;
  // For each code page 437 code, the first glyph whose table entry holds that code's
  // character (sequences do not count), or NoGlyph.
  std::array<uint32_t, 256> GlyphOfCode;
};

// FontNotKind: no PSF header, or one that does not fit the file. With readTable
// false a Unicode table is neither looked at nor checked: the font reads as one
// without a table.
FontStatus ReadPsf(const std::vector<uint8_t>& bytes, bool readTable, PsfFont& font);

// The font in code page 437 order, each code with the glyph of GlyphOfCode (codes
// that find none stay blank and unplaced); without a table, or with keepOrder, the
// font's first 256 glyphs as they stand.
void ArrangeCp437(const PsfFont& font, bool keepOrder, Cp437Font& out);

// The file (bytes, read as font with keepOrder) with the glyphs of edited in place
// of those that differ: the glyph each code came from is rewritten, the others and
// the table stay. A code that found no glyph and now has pixels gets a glyph of its
// own at the end, and a table entry, in a PSF 2 file with a table. False with why
// when the file cannot hold the change: no room for a new glyph, or codes that share
// one glyph made to differ.
bool WritePsfBack(const std::vector<uint8_t>& bytes, const PsfFont& font, bool keepOrder, const Cp437Font& read,
                  const Cp437Font& edited, std::vector<uint8_t>& out, std::string& why);

// A PSF file of the font's 256 glyphs whose Unicode table gives each code its code
// page 437 character.
std::vector<uint8_t> WritePsf(const Cp437Font& font, uint8_t version);
