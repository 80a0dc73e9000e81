/*
 * Reads and writes PSF console fonts in versions 1 and 2. ReadPsf checks the header and copies the
 * glyph block. When asked, it also walks the Unicode table and maps the 256 codes to glyphs
 * through GlyphsOfCodes, recording GlyphsAt and TableEnd. ArrangeCp437 lays those glyphs out by
 * code. WritePsf makes a new 256-glyph file whose table comes from ConsoleTable. WritePsfBack
 * patches edits into the original bytes, using the offsets ReadPsf recorded from those same bytes.
 */
#include "formats/psf.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "host/cp437.h"  // AppendUtf8, NextWellFormedUtf8

namespace {

constexpr uint8_t Psf1Magic0 = 0x36, Psf1Magic1 = 0x04;
constexpr uint8_t Psf1Mode512 = 0x01, Psf1ModeHasTable = 0x02, Psf1ModeHasSequences = 0x04;
constexpr uint16_t Psf1EntryEnd = 0xFFFF, Psf1SequenceStart = 0xFFFE;
constexpr uint32_t Psf2Magic = 0x864AB572;
constexpr uint32_t Psf2HeaderSize = 32;
constexpr uint32_t Psf2HasTable = 0x01;
constexpr uint8_t Psf2EntryEnd = 0xFF, Psf2SequenceStart = 0xFE;

// Little-endian, so at + 3 must lie inside b. The top byte is widened before the shift by 24.
uint32_t Word32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutWord32(std::vector<uint8_t>& b, uint32_t v) {
  // Appends the low byte first, so 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> 8 * i));
}

// Every glyph has an entry; a table that ends before the last one is damaged.
// characters: each glyph's single characters, in file order.
bool ReadPsf1Table(const std::vector<uint8_t>& b, size_t at, PsfFont& f, std::vector<NumberedGlyph>& characters) {
  for (uint32_t g = 0; g < f.GlyphCount; ++g) {
    bool sequence = false;
    for (;;) {
      // Fewer than two bytes left before an entry ends means the table is damaged.
      if (b.size() - at < 2) return false;
      uint16_t v = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
      at += 2;
      if (v == Psf1EntryEnd) break;
      // After a sequence mark, the rest of the entry is sequences. Only the single characters
      // before it are kept.
      if (v == Psf1SequenceStart)
        sequence = true;
      else if (!sequence)
        characters.push_back({v, g});
    }
  }
  // WritePsfBack appends new entries at TableEnd.
  f.TableEnd = static_cast<uint32_t>(at);
  return true;
}

bool ReadPsf2Table(const std::vector<uint8_t>& b, size_t at, PsfFont& f, std::vector<NumberedGlyph>& characters) {
  // The view spans the whole buffer, so NextWellFormedUtf8 advances the same index as b.
  std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  for (uint32_t g = 0; g < f.GlyphCount; ++g) {
    bool sequence = false;
    for (;;) {
      if (at >= b.size()) return false;
      // The bytes 0xFF and 0xFE never occur in well-formed UTF-8, so they are tested before
      // decoding.
      if (b[at] == Psf2EntryEnd) {
        ++at;
        break;
      }
      if (b[at] == Psf2SequenceStart) {
        ++at;
        sequence = true;
        continue;
      }
      char32_t ch;
      // Malformed UTF-8 counts as a damaged table.
      if (!NextWellFormedUtf8(text, at, ch)) return false;
      if (!sequence) characters.push_back({ch, g});
    }
  }
  f.TableEnd = static_cast<uint32_t>(at);
  return true;
}

// Each glyph's table entry as WritePsf lists it.
std::array<std::vector<char32_t>, 256> ConsoleTable(const CodePage& page) {
  std::array<std::vector<char32_t>, 256> entries;
  bool replacement = false;
  for (int code = 0; code < 256; ++code) {
    // A code without a character keeps an empty entry, which still gets its end mark.
    if (NumberOfCode(code, page, false) == NoCharacter) continue;
    EquivalentsOf(page, code, entries[code]);
    replacement = replacement || std::find(entries[code].begin(), entries[code].end(), 0xFFFD) != entries[code].end();
  }
  // When no code lists U+FFFD, '?' takes it.
  if (!replacement) entries['?'].push_back(0xFFFD);
  return entries;
}

}  // namespace

uint8_t PsfVersionFor(const CodePage& page) {
  // Version 1 entries hold 16-bit values, so any character above U+FFFF calls for version 2.
  for (const auto& entry : ConsoleTable(page))
    for (char32_t ch : entry)
      if (ch > 0xFFFF) return 2;
  return 1;
}

FontStatus ReadPsf(const std::vector<uint8_t>& b, bool readTable, const CodePage& page, PsfFont& f) {
  f = PsfFont{};
  f.GlyphOfCode.fill(NoGlyph);
  size_t glyphsAt = 0;
  uint32_t glyphSize = 0;
  bool table = false;
  if (b.size() >= 4 && b[0] == Psf1Magic0 && b[1] == Psf1Magic1) {
    uint8_t mode = b[2];
    // Any mode bit besides the three known ones makes the file not PSF 1.
    if (mode > (Psf1Mode512 | Psf1ModeHasTable | Psf1ModeHasSequences)) return FontNotKind;
    f.Version = 1;
    f.GlyphCount = mode & Psf1Mode512 ? 512 : 256;
    f.Height = glyphSize = b[3];
    table = (mode & (Psf1ModeHasTable | Psf1ModeHasSequences)) != 0;
    glyphsAt = 4;
  } else if (b.size() >= Psf2HeaderSize && Word32(b, 0) == Psf2Magic) {
    // The word at 8 is where the glyphs start, and it cannot lie inside the 32-byte header.
    if (Word32(b, 4) != 0 || Word32(b, 8) < Psf2HeaderSize) return FontNotKind;
    f.Version = 2;
    glyphsAt = Word32(b, 8);
    table = (Word32(b, 12) & Psf2HasTable) != 0;
    f.GlyphCount = Word32(b, 16);
    glyphSize = Word32(b, 20);
    f.Height = Word32(b, 24);
    if (Word32(b, 28) != 8) return FontNotEightWide;
  } else {
    return FontNotKind;
  }
  if (f.Height < MinFontHeight || f.Height > MaxFontHeight) return FontBadHeight;
  // An 8-wide glyph has one byte per row, so the size must equal the height: 16 rows, 16 bytes.
  if (glyphSize != f.Height) return FontNotKind;
  if (f.GlyphCount < 256) return FontTooFewGlyphs;
  // The product is 64-bit, so 512 × 16 = 8192 cannot overflow. The bound is tested by subtraction
  // for the same reason.
  uint64_t glyphBytes = uint64_t{f.GlyphCount} * f.Height;
  if (glyphsAt > b.size() || glyphBytes > b.size() - glyphsAt) return FontNotKind;
  f.GlyphsAt = static_cast<uint32_t>(glyphsAt);
  f.Glyphs.assign(b.begin() + static_cast<std::ptrdiff_t>(glyphsAt),
                  b.begin() + static_cast<std::ptrdiff_t>(glyphsAt + glyphBytes));
  // HasTable stays false here, so ArrangeCp437 then takes glyphs in file order.
  if (!table || !readTable) return FontOk;
  f.HasTable = true;
  size_t tableAt = glyphsAt + glyphBytes;
  std::vector<NumberedGlyph> characters;
  bool whole = f.Version == 1 ? ReadPsf1Table(b, tableAt, f, characters) : ReadPsf2Table(b, tableAt, f, characters);
  if (!whole) return FontDamagedTable;
  // A code that no character reaches keeps NoGlyph.
  f.GlyphOfCode = GlyphsOfCodes(std::move(characters), page, false);
  return FontOk;
}

void ArrangeCp437(const PsfFont& f, bool keepOrder, Cp437Font& out) {
  StartCp437Font(out, f.Height, false);
  for (uint32_t code = 0; code < 256; ++code) {
    // Without a table, or with keepOrder, glyph n serves code n, so only the first 256 glyphs are
    // used.
    uint32_t glyph = f.HasTable && !keepOrder ? f.GlyphOfCode[code] : code;
    if (glyph == NoGlyph) continue;
    std::memcpy(out.Glyphs.data() + code * f.Height, f.Glyphs.data() + size_t{glyph} * f.Height, f.Height);
    out.Placed[code] = true;
  }
}

std::vector<uint8_t> WritePsf(const Cp437Font& font, const CodePage& page, uint8_t version) {
  const uint32_t height = font.Height;
  // 0 lets the table's characters choose the version.
  if (version == 0) version = PsfVersionFor(page);
  std::vector<uint8_t> b;
  if (version == 1) {
    b = {Psf1Magic0, Psf1Magic1, Psf1ModeHasTable, static_cast<uint8_t>(height)};
  } else {
    // The header words are magic, 0, header size, flags, 256 glyphs, glyph size, height and width
    // 8. These are 32 bytes, so the glyphs start at Psf2HeaderSize.
    for (uint32_t word : {Psf2Magic, 0u, Psf2HeaderSize, Psf2HasTable, 256u, height, height, 8u}) PutWord32(b, word);
  }
  b.insert(b.end(), font.Glyphs.begin(), font.Glyphs.end());
  std::string utf8;
  for (const std::vector<char32_t>& entry : ConsoleTable(page)) {
    for (char32_t ch : entry) {
      if (version == 1) {
        b.push_back(static_cast<uint8_t>(ch));
        b.push_back(static_cast<uint8_t>(ch >> 8));
      } else {
        utf8.clear();
        AppendUtf8(utf8, ch);
        b.insert(b.end(), utf8.begin(), utf8.end());
      }
    }
    // Every entry ends, even an empty one, so the table holds 256 entries for 256 glyphs.
    if (version == 1) {
      b.push_back(Psf1EntryEnd & 0xFF);
      b.push_back(Psf1EntryEnd >> 8);
    } else {
      b.push_back(Psf2EntryEnd);
    }
  }
  return b;
}

bool WritePsfBack(const std::vector<uint8_t>& bytes, const PsfFont& font, bool keepOrder, const CodePage& page,
                  const Cp437Font& read, const Cp437Font& edited, std::vector<uint8_t>& out, std::string& why) {
  const uint32_t h = font.Height;
  // This must match the choice ArrangeCp437 made for read, or codes would map to the wrong glyphs.
  const bool byTable = font.HasTable && !keepOrder;
  // Edits go into a copy, and out is swapped only on success, so out is untouched on false.
  std::vector<uint8_t> b = bytes;
  std::array<bool, 256> shared = {}, homeless = {};
  bool anyShared = false, anyHomeless = false;
  std::vector<int> added;
  for (int code = 0; code < 256; ++code) {
    const uint8_t* now = &edited.Glyphs[size_t(code) * h];
    if (std::equal(now, now + h, &read.Glyphs[size_t(code) * h])) continue;
    if (!read.Placed[code]) {
      // A new glyph can only go into version 2 with the table in use, and only for a code that has
      // a character.
      if (font.Version == 2 && byTable && NumberOfCode(code, page, false) != NoCharacter) {
        added.push_back(code);
      } else {
        homeless[code] = anyHomeless = true;
      }
      continue;
    }
    const uint32_t glyph = byTable ? font.GlyphOfCode[code] : static_cast<uint32_t>(code);
    // Every code drawn from this glyph must keep one picture.
    for (int other = 0; other < 256; ++other)
      if (other != code && read.Placed[other] && (byTable ? font.GlyphOfCode[other] : uint32_t(other)) == glyph &&
          !std::equal(now, now + h, &edited.Glyphs[size_t(other) * h]))
        shared[code] = shared[other] = anyShared = true;
    std::memcpy(&b[font.GlyphsAt + size_t{glyph} * h], now, h);
  }
  if (anyHomeless || anyShared) {
    // Homeless codes are reported ahead of shared ones.
    const std::string list = CodeRuns(anyHomeless ? homeless : shared);
    why = anyHomeless ? "This PSF file has no place for a new glyph (only a PSF 2 file with a Unicode table takes one): "
                        "codes " + list + " have none in it."
                      : "Codes " + list + " are drawn from one glyph of the PSF file and cannot differ.";
    return false;
  }
  if (!added.empty()) {
    // The new glyphs after the last, their entries after the last entry.
    std::vector<uint8_t> glyphs, entries;
    std::string utf8;
    for (int code : added) {
      glyphs.insert(glyphs.end(), &edited.Glyphs[size_t(code) * h], &edited.Glyphs[size_t(code) * h] + h);
      utf8.clear();
      AppendUtf8(utf8, NumberOfCode(code, page, false));
      entries.insert(entries.end(), utf8.begin(), utf8.end());
      entries.push_back(Psf2EntryEnd);
    }
    // The table lies after the glyphs, so it is extended first. Inserting the glyphs first would
    // move TableEnd.
    b.insert(b.begin() + font.TableEnd, entries.begin(), entries.end());
    b.insert(b.begin() + font.GlyphsAt + size_t{font.GlyphCount} * h, glyphs.begin(), glyphs.end());
    const uint32_t count = font.GlyphCount + static_cast<uint32_t>(added.size());
    // Bytes 16 to 19 hold the glyph count in little-endian order. For example, 256 + 2 gives 02 01
    // 00 00.
    for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<uint8_t>(count >> 8 * i);
  }
  out.swap(b);
  return true;
}
