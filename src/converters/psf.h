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
#include <vector>

// Why a source is refused, in the order the tests run.
enum PsfStatus : uint8_t {
  PsfOk,
  PsfNotPsf,  // no PSF header, or one that does not fit the file
  PsfNotEightWide,
  PsfBadHeight,  // outside PsfMinHeight to PsfMaxHeight
  PsfTooFewGlyphs,
  PsfDamagedTable,  // an entry that does not end, or characters that are not UTF-8
};

inline constexpr uint32_t PsfMinHeight = 1;
inline constexpr uint32_t PsfMaxHeight = 32;
inline constexpr uint32_t NoGlyph = 0xFFFFFFFF;

struct PsfFont {
  uint8_t Version;  // 1 or 2
  uint32_t GlyphCount;
  uint32_t Height;
  std::vector<uint8_t> Glyphs;  // GlyphCount glyphs of Height rows
  bool HasTable;
  // For each code page 437 code, the first glyph whose table entry holds that code's
  // character (sequences do not count), or NoGlyph.
  std::array<uint32_t, 256> GlyphOfCode;
};

// With readTable false a Unicode table is neither looked at nor checked: the font
// reads as one without a table.
PsfStatus ReadPsf(const std::vector<uint8_t>& bytes, bool readTable, PsfFont& font);

// 256 glyphs of the font's height in code page 437 order, each code with the glyph of
// GlyphOfCode; without a table, or with keepOrder, the font's first 256 glyphs as they
// stand. Returns how many codes found no glyph; those stay blank.
uint32_t ArrangeCp437(const PsfFont& font, bool keepOrder, std::vector<uint8_t>& table);

// A PSF file of 256 glyphs of the given height whose Unicode table gives each code its
// code page 437 character.
std::vector<uint8_t> WritePsf(const uint8_t* glyphs, uint32_t height, uint8_t version);
