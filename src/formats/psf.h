#pragma once
// PC screen fonts of the Linux console (PSF version 1 and 2) with glyphs 8 pixels
// wide, read from and written to memory, and their glyphs put in a code page's order.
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

struct PsfFont {
  uint8_t Version;  // 1 or 2
  uint32_t GlyphCount;
  uint32_t Height;
  std::vector<uint8_t> Glyphs;  // GlyphCount glyphs of Height rows
  uint32_t GlyphsAt;            // where the glyphs begin in the file
  uint32_t TableEnd;            // where the Unicode table's last entry ends, with a table read
  bool HasTable;
  // For each code of the code page read in, the first glyph whose table entry holds
  // that code's character or else an equivalent (sequences do not count), or NoGlyph.
  std::array<uint32_t, 256> GlyphOfCode;
};

// FontNotKind: no PSF header, or one that does not fit the file. With readTable
// false a Unicode table is neither looked at nor checked: the font reads as one
// without a table. The table's characters find their codes in page.
FontStatus ReadPsf(const std::vector<uint8_t>& bytes, bool readTable, const CodePage& page, PsfFont& font);

// The font in the code page's order, each code with the glyph of GlyphOfCode (codes
// that find none stay blank and unplaced); without a table, or with keepOrder, the
// font's first 256 glyphs as they stand.
void ArrangeCp437(const PsfFont& font, bool keepOrder, Cp437Font& out);

// The file (bytes, read as font with keepOrder) with the glyphs of edited in place
// of those that differ: the glyph each code came from is rewritten, the others and
// the table stay. A code that found no glyph and now has pixels gets a glyph of its
// own at the end, and a table entry with its character in page, in a PSF 2 file with
// a table. False with why when the file cannot hold the change: no room for a new
// glyph (or no character to list it by), or codes that share one glyph made to differ.
bool WritePsfBack(const std::vector<uint8_t>& bytes, const PsfFont& font, bool keepOrder, const CodePage& page,
                  const Cp437Font& read, const Cp437Font& edited, std::vector<uint8_t>& out, std::string& why);

// A console font of the font's 256 glyphs, ready for the console: its Unicode table
// lists for each glyph every character it stands for in page (its own and the
// equivalents without a place of their own; a character on one glyph only), and
// U+FFFD, the console's stand-in for what no glyph shows, on the glyph of ■ or else
// of "?" where no code has it. Version 1 or 2, or 0 for 1 where the table fits it
// (every character up to U+FFFF).
std::vector<uint8_t> WritePsf(const Cp437Font& font, const CodePage& page, uint8_t version);
// The version WritePsf writes for version 0.
uint8_t PsfVersionFor(const CodePage& page);
