/*
 * Turns a Cp437Font into a TrueType file, either traced outlines (glyf and loca) or one embedded
 * bitmap strike (EBDT and EBLC), and reads such files back into a Cp437Font. Both writers start
 * with StartFontFile, which checks the font and builds cmap, OS/2, name and post. They then add
 * their glyph tables with hmtx, maxp, head and hhea, and hand the set to AssembleSfnt, which
 * orders, pads and checksums it. Glyph 0 is a blank .notdef, code c is glyph c + 1, and one pixel
 * is TrueTypeUnitsPerPixel units, so the em is the cell height. Reading goes through SfntReader
 * and maps each code's character to a glyph through a format 4 cmap. It then rasterises the
 * outlines or copies the strike's bits, preferring outlines when a file has both.
 */
#include "formats/truetype.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "formats/pixeloutline.h"
#include "host/cp437.h"  // NextUtf8

namespace {

// Packs a four-letter tag big-endian, first letter highest, so "head" gives 68656164h. The
// std::map keyed by these values therefore lists tables in the byte order of their tags, with
// uppercase tags such as EBDT and OS/2 before lowercase ones.
constexpr uint32_t TableTag(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint8_t(name[3]);
}

constexpr uint16_t GlyphCount = 257;  // .notdef and the 256 codes
// These are the total that head's checksum adjustment brings the whole file's sum to, and head's
// magic number, both fixed by the sfnt format.
constexpr uint32_t ChecksumMagic = 0xB1B0AFBA;
constexpr uint32_t HeadMagic = 0x5F0F3CF5;
constexpr uint32_t VersionOne = 0x00010000;
constexpr uint32_t VersionTwo = 0x00020000;

// Big-endian writers, as every sfnt number is stored. Each keeps only the low bits its width
// holds, so a negative value comes out as its two's complement.
void Put8(std::vector<uint8_t>& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
// Overwrites four bytes already written, for values known only once the file is laid out, such as
// head's checksum adjustment.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The big-endian numbers of a file that may be cut short or lie about its offsets:
// a read past the end gives 0 and marks the file damaged.
struct SfntReader {
  const std::vector<uint8_t>& Bytes;
  bool Damaged = false;
  // Tests at against the size first, so that size - at cannot wrap. A failed test leaves Damaged
  // set for good, so callers can read on and check once.
  bool Fits(size_t at, size_t count) {
    if (at <= Bytes.size() && count <= Bytes.size() - at) return true;
    Damaged = true;
    return false;
  }
  uint32_t U8(size_t at) { return Fits(at, 1) ? Bytes[at] : 0; }
  uint32_t U16(size_t at) { return Fits(at, 2) ? uint32_t{Bytes[at]} << 8 | Bytes[at + 1] : 0; }
  uint32_t U32(size_t at) { return U16(at) << 16 | U16(at + 2); }
  // Sign-extends the unsigned reads; a byte outside the file still reads as 0.
  int32_t S8(size_t at) { return static_cast<int8_t>(U8(at)); }
  int32_t S16(size_t at) { return static_cast<int16_t>(U16(at)); }
};

// How a font's cells lie on the em: Height rows, Above of them over the baseline.
struct CellLayout {
  // Above + Below is Height, and Em is Height × TrueTypeUnitsPerPixel, so a pixel row is
  // TrueTypeUnitsPerPixel units. The ascender and descender together therefore span exactly one
  // em, which ReadOutlineGlyphs checks.
  uint32_t Height, Above, Below;
  int Width;  // pixels, 8 or 9
  int32_t Em;  // units per em
};

CellLayout LayoutOf(const Cp437Font& font, bool nineDot) {
  const uint32_t below = RowsBelowBaseline(font);
  return {font.Height, font.Height - below, below, nineDot ? 9 : 8,
          static_cast<int32_t>(font.Height) * TrueTypeUnitsPerPixel};
}

// The cell of a code as the screen shows it: with 9 columns, the line drawing
// characters C0h-DFh join their neighbours by repeating their eighth column.
std::vector<bool> CellPixels(const Cp437Font& font, int code, int width) {
  // Row-major, width pixels a row; in a 9-pixel cell the ninth column stays blank except in the
  // line drawing range, which copies bit 0.
  std::vector<bool> pixels(size_t(width) * font.Height);
  for (uint32_t row = 0; row < font.Height; ++row) {
    const uint8_t bits = font.Glyphs[size_t(code) * font.Height + row];
    for (int x = 0; x < 8; ++x) pixels[row * width + x] = bits & (0x80 >> x);
    if (width == 9 && code >= 0xC0 && code <= 0xDF) pixels[row * width + 8] = bits & 1;
  }
  return pixels;
}

// The top of a code's ink in units over the baseline, 0 for a blank glyph.
int32_t InkTop(const Cp437Font& font, const CellLayout& layout, int code) {
  // Scans from the top row down. With Above 12 and the first inked row 5, the top is (12 − 5) ×
  // TrueTypeUnitsPerPixel, 7 pixels over the baseline.
  for (uint32_t row = 0; row < font.Height; ++row) {
    if (font.Glyphs[size_t(code) * font.Height + row] != 0) {
      return (static_cast<int32_t>(layout.Above) - static_cast<int32_t>(row)) * TrueTypeUnitsPerPixel;
    }
  }
  return 0;
}

using CharacterMap = std::vector<std::pair<uint16_t, uint16_t>>;  // character, glyph; by character

// The placed codes' characters and glyphs; false where the map cannot hold them.
bool MapCharacters(const Cp437Font& font, const std::array<char32_t, 256>& unicodeOfCode, CharacterMap& map) {
  // Each placed code maps to glyph code + 1, since glyph 0 is .notdef. Unplaced codes are left
  // out, so their glyphs have no character.
  map.clear();
  for (int code = 0; code < 256; ++code) {
    if (!font.Placed[code]) continue;
    // FFFFh ends the character map's last segment.
    if (unicodeOfCode[code] >= 0xFFFF) return false;
    map.emplace_back(static_cast<uint16_t>(unicodeOfCode[code]), static_cast<uint16_t>(code + 1));
  }
  // Sorted by character, as format 4 segments must ascend. Two codes with the same character would
  // give one character two glyphs, so any duplicate fails the whole map.
  std::sort(map.begin(), map.end());
  return std::adjacent_find(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first == b.first; }) ==
         map.end();
}

// Format 4 segments of characters and glyphs both running on by one, under both the
// Unicode and the Windows Unicode platform.
std::vector<uint8_t> MakeCmap(const CharacterMap& map) {
  // A run goes on while both character and glyph rise by one, so a single delta serves the
  // segment. Codes 41h to 5Ah on A to Z become glyphs 42h to 5Bh: one segment with delta 1.
  std::vector<std::pair<uint16_t, uint16_t>> segments;  // first and last index into map
  for (size_t i = 0; i < map.size(); ++i) {
    if (i > 0 && map[i].first == map[i - 1].first + 1 && map[i].second == map[i - 1].second + 1) {
      segments.back().second = static_cast<uint16_t>(i);
    } else {
      segments.emplace_back(static_cast<uint16_t>(i), static_cast<uint16_t>(i));
    }
  }
  const uint32_t count = static_cast<uint32_t>(segments.size()) + 1;  // and the closing FFFFh
  // searchRange, entrySelector and rangeShift come from the largest power of two not above the
  // segment count. For example, 5 segments plus the closing one make 6, giving power 4, log 2,
  // searchRange 8 and rangeShift 4.
  uint32_t power = 1, log = 0;
  while (power * 2 <= count) power *= 2, ++log;
  std::vector<uint8_t> b;
  Put16(b, 0);
  Put16(b, 2);
  // Writes two encoding records, platform 0 encoding 3 and platform 3 encoding 1. Both point to
  // offset 20, just past the 4-byte header and the two 8-byte records, so they share the one
  // subtable.
  for (uint32_t platform : {0u, 3u}) {
    Put16(b, platform);
    Put16(b, platform == 0 ? 3 : 1);
    Put32(b, 4 + 2 * 8);
  }
  Put16(b, 4);
  // The length is 14 bytes of header, the 2-byte pad after the end codes, and four arrays of 2 ×
  // count bytes each.
  Put16(b, 16 + 8 * count);
  Put16(b, 0);
  Put16(b, 2 * count);
  Put16(b, 2 * power);
  Put16(b, log);
  Put16(b, 2 * count - 2 * power);
  for (auto [first, last] : segments) Put16(b, map[last].first);
  Put16(b, 0xFFFF);
  Put16(b, 0);
  for (auto [first, last] : segments) Put16(b, map[first].first);
  Put16(b, 0xFFFF);
  // Each delta is glyph minus character modulo 65536, and the closing segment's delta 1 sends
  // FFFFh to glyph 0. Every range offset is 0, so a glyph is always its character plus the delta.
  for (auto [first, last] : segments) Put16(b, (map[first].second - map[first].first) & 0xFFFF);
  Put16(b, 1);
  for (uint32_t i = 0; i < count; ++i) Put16(b, 0);
  return b;
}

// The blocks of ulUnicodeRange's first 48 bits, where the alphabets and symbols of
// the PC's code pages lie.
struct UnicodeBlock {
  uint16_t First, Last;
  uint8_t Bit;
};
// Several blocks share one bit, and every bit is below 48, so only the first two words of ranges
// are ever set.
constexpr UnicodeBlock UnicodeBlocks[] = {
    {0x0000, 0x007F, 0}, {0x0080, 0x00FF, 1}, {0x0100, 0x017F, 2}, {0x0180, 0x024F, 3}, {0x0250, 0x02AF, 4},
    {0x02B0, 0x02FF, 5}, {0x0300, 0x036F, 6}, {0x0370, 0x03FF, 7}, {0x0400, 0x04FF, 9}, {0x0500, 0x052F, 9},
    {0x0530, 0x058F, 10}, {0x0590, 0x05FF, 11}, {0x0600, 0x06FF, 13}, {0x0750, 0x077F, 13},
    {0x07C0, 0x07FF, 14}, {0x0900, 0x097F, 15}, {0x0980, 0x09FF, 16}, {0x0A00, 0x0A7F, 17},
    {0x0A80, 0x0AFF, 18}, {0x0B00, 0x0B7F, 19}, {0x0B80, 0x0BFF, 20}, {0x0C00, 0x0C7F, 21},
    {0x0C80, 0x0CFF, 22}, {0x0D00, 0x0D7F, 23}, {0x0E00, 0x0E7F, 24}, {0x0E80, 0x0EFF, 25},
    {0x10A0, 0x10FF, 26}, {0x1100, 0x11FF, 28}, {0x1B00, 0x1B7F, 27}, {0x1D00, 0x1D7F, 4},
    {0x1D80, 0x1DBF, 4}, {0x1DC0, 0x1DFF, 6}, {0x1E00, 0x1EFF, 29}, {0x1F00, 0x1FFF, 30},
    {0x2000, 0x206F, 31}, {0x2070, 0x209F, 32}, {0x20A0, 0x20CF, 33}, {0x20D0, 0x20FF, 34},
    {0x2100, 0x214F, 35}, {0x2150, 0x218F, 36}, {0x2190, 0x21FF, 37}, {0x2200, 0x22FF, 38},
    {0x2300, 0x23FF, 39}, {0x2400, 0x243F, 40}, {0x2440, 0x245F, 41}, {0x2460, 0x24FF, 42},
    {0x2500, 0x257F, 43}, {0x2580, 0x259F, 44}, {0x25A0, 0x25FF, 45}, {0x2600, 0x26FF, 46},
    {0x2700, 0x27BF, 47}, {0x27C0, 0x27EF, 38}, {0x27F0, 0x27FF, 37}, {0x2900, 0x297F, 37},
    {0x2980, 0x29FF, 38}, {0x2A00, 0x2AFF, 38}, {0x2B00, 0x2BFF, 37}, {0x2C60, 0x2C7F, 29},
    {0x2C80, 0x2CFF, 8}, {0x2D00, 0x2D2F, 26}, {0x2DE0, 0x2DFF, 9}, {0x2E00, 0x2E7F, 31},
    {0xA500, 0xA63F, 12}, {0xA640, 0xA69F, 9}, {0xA700, 0xA71F, 5}, {0xA720, 0xA7FF, 29},
};

std::vector<uint8_t> MakeOs2(const Cp437Font& font, const CellLayout& layout, const CharacterMap& map) {
  const int32_t k = TrueTypeUnitsPerPixel;
  uint32_t ranges[4] = {};
  // Sets a block's bit for each block that holds at least one mapped character.
  for (auto [character, glyph] : map) {
    for (const UnicodeBlock& block : UnicodeBlocks) {
      if (character >= block.First && character <= block.Last) ranges[block.Bit / 32] |= 1u << (block.Bit % 32);
    }
  }
  // The ink top of x stands for the x height, and the strikeout below sits at half of it, rounded
  // down to whole pixels.
  const int32_t xHeight = InkTop(font, layout, 'x');
  std::vector<uint8_t> b;
  // Writes a version 4 table, with fields in the format's order: average width, weight and width
  // classes, embedding rights, then the sub- and superscript boxes.
  Put16(b, 4);
  Put16(b, layout.Width * k);  // every glyph is as wide
  Put16(b, 400);               // regular weight
  Put16(b, 5);                 // normal width
  Put16(b, 0);                 // installable without restriction
  // Sub- and superscripts at half the em; strikeout one pixel thick, halfway up the x.
  const int32_t half = layout.Em / 2;
  for (int32_t v : {half, half, 0, layout.Em / 8, half, half, 0, layout.Em * 3 / 8}) Put16(b, v & 0xFFFF);
  Put16(b, k);
  // For an x whose ink is 7 pixels high, 7k / 2 / k is 3, so the strikeout sits 3 pixels up.
  // Without ink on x, a third of the ascender stands in.
  Put16(b, (xHeight > 0 ? xHeight / 2 / k * k : layout.Above * k / 3) & 0xFFFF);
  Put16(b, 0);
  // PANOSE: Latin text, monospaced.
  for (uint32_t v : {2u, 0u, 0u, 9u, 0u, 0u, 0u, 0u, 0u, 0u}) Put8(b, v);
  for (uint32_t range : ranges) Put32(b, range);
  for (char c : std::string_view("GLYF")) Put8(b, static_cast<uint8_t>(c));
  Put16(b, 0x40 | 0x80);  // regular; the typographic ascent and descent are the ones to use
  // The first and last character come from the sorted map's ends; an empty map writes 0 for both.
  Put16(b, map.empty() ? 0 : map.front().first);
  Put16(b, map.empty() ? 0 : map.back().first);
  Put16(b, layout.Above * k);
  // The typographic descender is negative and the Windows descent below is positive: the same
  // Below rows in two conventions.
  Put16(b, -static_cast<int32_t>(layout.Below) * k & 0xFFFF);
  Put16(b, 0);
  Put16(b, layout.Above * k);
  Put16(b, layout.Below * k);
  Put32(b, 0);
  Put32(b, 0);
  // The x height and cap height are ink tops, 0 where x or H is blank. Then come default character
  // 0, the space as break character, and a context of 0.
  Put16(b, xHeight & 0xFFFF);
  Put16(b, InkTop(font, layout, 'H') & 0xFFFF);
  Put16(b, 0);
  Put16(b, ' ');
  Put16(b, 0);
  return b;
}

// Sizes and extents the head and hhea tables give.
struct FontBounds {
  int32_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int32_t MinLeft = 0, MinRight = 0, MaxExtent = 0;
};

std::vector<uint8_t> MakeHead(const CellLayout& layout, const FontBounds& bounds, bool longLocations) {
  std::vector<uint8_t> b;
  Put32(b, VersionOne);
  Put32(b, VersionOne);  // font revision 1.0
  Put32(b, 0);           // checksum adjustment, set once the whole file is known
  Put32(b, HeadMagic);
  Put16(b, 0x0001 | 0x0008);  // baseline at y = 0; whole pixels per em in the scaler
  // unitsPerEm sits at offset 18, where ReadOutlineGlyphs and ReadTrueType take it back.
  Put16(b, layout.Em);
  // Created and modified: left at the epoch, so that a font made twice is the same file.
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (int32_t v : {bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax}) Put16(b, v & 0xFFFF);
  Put16(b, 0);               // plain style
  Put16(b, layout.Height);   // smaller sizes cannot show the pixels; the reader's grid
  Put16(b, 2);               // left to right, with neutrals
  // indexToLocFormat at offset 50 is 1 for the 32-bit loca offsets WriteTrueType writes. The
  // bitmap font has no loca and writes 0.
  Put16(b, longLocations ? 1 : 0);
  Put16(b, 0);
  return b;
}

std::vector<uint8_t> MakeHhea(const CellLayout& layout, const FontBounds& bounds) {
  const int32_t k = TrueTypeUnitsPerPixel;
  std::vector<uint8_t> b;
  Put32(b, VersionOne);
  // The ascender and descender in units go at offsets 4 and 6, and advanceWidthMax at 10. The
  // reader checks that ascender − descender equals the em, and tells a 9-pixel cell by an advance
  // of 9 × em / height.
  Put16(b, layout.Above * k);
  Put16(b, -static_cast<int32_t>(layout.Below) * k & 0xFFFF);
  Put16(b, 0);
  Put16(b, layout.Width * k);
  for (int32_t v : {bounds.MinLeft, bounds.MinRight, bounds.MaxExtent}) Put16(b, v & 0xFFFF);
  Put16(b, 1);  // upright caret
  Put16(b, 0);
  // Caret offset, four reserved words and metricDataFormat, all zero.
  for (int i = 0; i < 6; ++i) Put16(b, 0);
  Put16(b, 1);  // one advance for all glyphs: the font is monospaced
  return b;
}

// One advance for all glyphs, then each glyph's left side bearing.
std::vector<uint8_t> MakeHmtx(const CellLayout& layout, const std::vector<int32_t>& leftBearings) {
  // With a single long metric, leftBearings[0] (.notdef's) pairs with the advance and the other
  // 256 follow as bare bearings, 257 in all.
  std::vector<uint8_t> b;
  Put16(b, layout.Width * TrueTypeUnitsPerPixel);
  for (int32_t bearing : leftBearings) Put16(b, bearing & 0xFFFF);
  return b;
}

// Windows Unicode names in UTF-16: family, style, unique name, full name, version and
// the PostScript name (printable ASCII without the characters PostScript reserves).
std::vector<uint8_t> MakeName(std::string_view family) {
  // Keeps printable ASCII other than space and the reserved characters. Non-ASCII bytes fall
  // outside ' ' to 126 whether char is signed or not, so they are dropped, and the name is then
  // cut to 63 characters.
  std::string postScript;
  for (char c : family) {
    if (c > ' ' && c < 127 && std::string_view("[](){}<>/%").find(c) == std::string_view::npos) postScript += c;
  }
  if (postScript.empty()) postScript = "Font";
  postScript.resize(std::min<size_t>(postScript.size(), 63));
  // Name IDs 1 to 6 in this order, so the records come out sorted by ID with one string each.
  const std::string names[] = {std::string(family), "Regular", postScript, std::string(family), "Version 1.000",
                               postScript};
  std::vector<std::vector<uint8_t>> texts;
  for (const std::string& name : names) {
    std::vector<uint8_t>& text = texts.emplace_back();
    for (size_t i = 0; i < name.size();) {
      char32_t ch = NextUtf8(name, i);
      // Characters past FFFFh become surrogate pairs: U+1F600 less 10000h is F600h, giving D83Dh
      // then DE00h.
      if (ch > 0xFFFF) {
        ch -= 0x10000;
        Put16(text, 0xD800 | ch >> 10);
        ch = 0xDC00 | (ch & 0x3FF);
      }
      Put16(text, ch);
    }
  }
  std::vector<uint8_t> b;
  Put16(b, 0);
  Put16(b, std::size(names));
  // The strings start after the 6-byte header and 12 bytes a record. Each record's offset counts
  // from there, running on through the strings in order.
  Put16(b, 6 + 12 * std::size(names));
  uint32_t offset = 0;
  for (uint32_t id = 1; id <= std::size(names); ++id) {
    // Platform 3, encoding 1, US English, name ID, byte length, offset.
    for (uint32_t v : {3u, 1u, 0x409u, id, uint32_t(texts[id - 1].size()), offset}) Put16(b, v);
    offset += static_cast<uint32_t>(texts[id - 1].size());
  }
  for (const auto& text : texts) b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Version 3: no glyph names; fixed pitch; the underline on the row under the baseline.
std::vector<uint8_t> MakePost() {
  std::vector<uint8_t> b;
  Put32(b, 0x00030000);
  Put32(b, 0);
  Put16(b, -TrueTypeUnitsPerPixel / 2 & 0xFFFF);
  Put16(b, TrueTypeUnitsPerPixel);
  Put32(b, 1);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  return b;
}

uint32_t Checksum(const std::vector<uint8_t>& b, size_t from, size_t size) {
  uint32_t sum = 0;
  // Adds big-endian 32-bit words, wrapping modulo 2^32. A short final word counts its missing
  // bytes as zero, as padding would.
  for (size_t i = 0; i < size; ++i) sum += uint32_t{b[from + i]} << (24 - 8 * (i % 4));
  return sum;
}

// The table directory and the tables, each on a 4-byte boundary, in the order of
// their tags; then head's adjustment that brings the whole file's sum to the magic.
void AssembleSfnt(const std::map<uint32_t, std::vector<uint8_t>>& tables, std::vector<uint8_t>& out) {
  const uint32_t count = static_cast<uint32_t>(tables.size());
  uint32_t power = 1, log = 0;
  while (power * 2 <= count) power *= 2, ++log;
  out.clear();
  Put32(out, VersionOne);
  Put16(out, count);
  // A directory entry takes 16 bytes. The 10 tables each writer gives make power 8, searchRange
  // 128, entrySelector 3 and rangeShift 32.
  Put16(out, 16 * power);
  Put16(out, log);
  Put16(out, 16 * count - 16 * power);
  // Tables start after the 12-byte header and 16 bytes an entry. Each offset advances by the
  // padded length, while the entry records the true length.
  size_t offset = 12 + 16 * size_t{count};
  size_t headAt = 0;
  std::vector<uint8_t> body;
  for (const auto& [tag, data] : tables) {
    if (tag == TableTag("head")) headAt = offset;
    body.insert(body.end(), data.begin(), data.end());
    body.resize((body.size() + 3) / 4 * 4);
    Put32(out, tag);
    // The table's own checksum, taken from where it begins in body; its zero padding adds nothing.
    // head's checksum is summed while its adjustment is still 0.
    Put32(out, Checksum(body, body.size() - (data.size() + 3) / 4 * 4, data.size()));
    Put32(out, static_cast<uint32_t>(offset));
    Put32(out, static_cast<uint32_t>(data.size()));
    offset += (data.size() + 3) / 4 * 4;
  }
  out.insert(out.end(), body.begin(), body.end());
  // head starts on a 4-byte boundary, so its adjustment is one whole word of the file's sum, and
  // setting it brings the total to ChecksumMagic. Both writers put a head table in before calling
  // this.
  Set32(out, headAt + 8, ChecksumMagic - Checksum(out, 0, out.size()));
}

// What both kinds check and share before their glyphs: the layout, the character map
// and the tables that do not depend on how the glyphs are held.
bool StartFontFile(const Cp437Font& font, const std::array<char32_t, 256>& unicodeOfCode, std::string_view family,
                   bool nineDot, CellLayout& layout, std::map<uint32_t, std::vector<uint8_t>>& tables) {
  // A font of the wrong height or glyph size writes nothing. So does one whose placed codes share
  // a character or have one at or above FFFFh.
  if (font.Height < MinFontHeight || font.Height > MaxFontHeight || font.Glyphs.size() != 256 * size_t{font.Height}) {
    return false;
  }
  CharacterMap map;
  if (!MapCharacters(font, unicodeOfCode, map)) return false;
  layout = LayoutOf(font, nineDot);
  tables.clear();
  tables[TableTag("cmap")] = MakeCmap(map);
  tables[TableTag("OS/2")] = MakeOs2(font, layout, map);
  tables[TableTag("name")] = MakeName(family);
  tables[TableTag("post")] = MakePost();
  return true;
}

void PutCoordinate(std::vector<uint8_t>& flags, std::vector<uint8_t>& data, int32_t delta, uint8_t shortBit,
                   uint8_t sameBit) {
  // Sets bits in the flag already pushed for this point. A zero step needs only the same bit, and
  // steps up to 255 either way take one byte of magnitude, the same bit then meaning positive.
  // Larger steps take a signed 16-bit word with neither bit. For example, −3 gives the short bit
  // and byte 3, while 300 gives 012Ch.
  if (delta == 0) {
    flags.back() |= sameBit;
  } else if (delta >= -255 && delta <= 255) {
    flags.back() |= shortBit | (delta > 0 ? sameBit : 0);
    Put8(data, static_cast<uint32_t>(delta < 0 ? -delta : delta));
  } else {
    Put16(data, delta & 0xFFFF);
  }
}

// A simple glyph: its contours, no instructions, every point on the curve.
void AppendGlyf(const GlyphOutline& outline, const FontBounds& box, std::vector<uint8_t>& glyf) {
  // Writes numberOfContours, the glyph's box, the last point of each contour, and an instruction
  // length of 0.
  Put16(glyf, static_cast<uint32_t>(outline.ContourEnds.size()));
  for (int32_t v : {box.XMin, box.YMin, box.XMax, box.YMax}) Put16(glyf, v & 0xFFFF);
  for (uint16_t end : outline.ContourEnds) Put16(glyf, end);
  Put16(glyf, 0);
  std::vector<uint8_t> flags, xs, ys;
  OutlinePoint last = {0, 0};
  // Each point is on the curve (flag 1) and given as its step from the previous one, the first
  // from (0, 0). Flags are never repeated, so each point has its own flag byte.
  for (const OutlinePoint& p : outline.Points) {
    flags.push_back(0x01);
    PutCoordinate(flags, xs, p.X - last.X, 0x02, 0x10);
    PutCoordinate(flags, ys, p.Y - last.Y, 0x04, 0x20);
    last = p;
  }
  for (const auto* part : {&flags, &xs, &ys}) glyf.insert(glyf.end(), part->begin(), part->end());
  // Padding to 4 bytes keeps every loca offset a multiple of four.
  glyf.resize((glyf.size() + 3) / 4 * 4);
}

std::vector<uint8_t> MakeMaxp(uint32_t version, uint32_t maxPoints, uint32_t maxContours) {
  std::vector<uint8_t> b;
  Put32(b, version);
  Put16(b, GlyphCount);
  // Version 1.0 adds the point and contour maxima and the zone count, with no composite glyphs and
  // the eight instruction limits 0. Version 0.5 stops at the glyph count.
  if (version == VersionOne) {
    Put16(b, maxPoints);
    Put16(b, maxContours);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 2);  // the glyph zone and the twilight zone
    for (int i = 0; i < 8; ++i) Put16(b, 0);
  }
  return b;
}

// A glyph bitmap of the cell's rows, bit-aligned, top row first.
void AppendBitAligned(const std::vector<bool>& pixels, std::vector<uint8_t>& out) {
  // Rows run on without padding between them; only the last byte is padded. A 9 × 16 cell is 144
  // bits, 18 bytes.
  for (size_t i = 0; i < pixels.size(); i += 8) {
    uint8_t byte = 0;
    for (size_t j = 0; j < 8 && i + j < pixels.size(); ++j) byte |= pixels[i + j] ? 0x80 >> j : 0;
    out.push_back(byte);
  }
}

// The line metrics of the strike: ascender, descender, widest, an upright caret,
// the extents every glyph shares.
void PutLineMetrics(std::vector<uint8_t>& b, const CellLayout& layout) {
  // −Below cast to unsigned and cut to 8 bits by Put8 is the signed byte: Below 4 gives FCh, read
  // as −4. The twelve bytes are ascender, descender, widthMax, a caret slope of 1 over 0, the
  // caret offset, two minimum bearings, maxBeforeBL, minAfterBL and two pad bytes.
  const uint32_t descent = static_cast<uint32_t>(-static_cast<int32_t>(layout.Below));
  for (uint32_t v : {layout.Above, descent, uint32_t(layout.Width), 1u, 0u, 0u, 0u, 0u, layout.Above, descent, 0u, 0u})
    Put8(b, v);
}

}  // namespace

uint32_t RowsBelowBaseline(const Cp437Font& font) {
  // Counts up from the bottom to the lowest inked row of 'H'. With Height 16 and that row 11, 16 −
  // 1 − 11 = 4 rows lie below the baseline. A blank H falls back to a quarter of the height.
  for (uint32_t row = font.Height; row-- > 0;) {
    if (font.Glyphs[size_t{'H'} * font.Height + row] != 0) return font.Height - 1 - row;
  }
  return font.Height / 4;
}

bool WriteTrueType(const Cp437Font& font, const std::array<char32_t, 256>& unicodeOfCode, std::string_view family,
                   bool nineDot, std::vector<uint8_t>& out) {
  CellLayout layout;
  std::map<uint32_t, std::vector<uint8_t>> tables;
  if (!StartFontFile(font, unicodeOfCode, family, nineDot, layout, tables)) return false;
  const int32_t advance = layout.Width * TrueTypeUnitsPerPixel;
  std::vector<uint8_t> glyf, loca;
  std::vector<int32_t> leftBearings = {0};  // .notdef's
  FontBounds bounds;
  bool anyInk = false;
  uint32_t maxPoints = 0, maxContours = 0;
  // .notdef, blank, from 0 to 0; then where each glyph ends.
  Put32(loca, 0);
  Put32(loca, 0);
  GlyphOutline outline;
  // Codes become glyphs 1 to 256 in order, so loca's entry code + 2 marks where code's glyph ends.
  // A blank glyph adds no bytes to glyf and ends where it starts.
  for (int code = 0; code < 256; ++code) {
    TracePixels(CellPixels(font, code, layout.Width), layout.Width, static_cast<int>(font.Height),
                TrueTypeUnitsPerPixel, static_cast<int>(layout.Below), outline);
    // A blank glyph keeps the zero box, so its left bearing is 0 and it does not widen the font's
    // bounds.
    FontBounds box;
    if (!outline.Points.empty()) {
      box.XMin = box.XMax = outline.Points[0].X;
      box.YMin = box.YMax = outline.Points[0].Y;
      for (const OutlinePoint& p : outline.Points) {
        box.XMin = std::min(box.XMin, p.X);
        box.XMax = std::max(box.XMax, p.X);
        box.YMin = std::min(box.YMin, p.Y);
        box.YMax = std::max(box.YMax, p.Y);
      }
      AppendGlyf(outline, box, glyf);
      // The first inked glyph seeds the bounds and later ones widen them. xMaxExtent is bearing
      // plus ink width, which is XMax itself, and the right bearing is advance − XMax. A font with
      // no ink keeps every bound at 0.
      bounds.XMin = anyInk ? std::min(bounds.XMin, box.XMin) : box.XMin;
      bounds.YMin = anyInk ? std::min(bounds.YMin, box.YMin) : box.YMin;
      bounds.XMax = anyInk ? std::max(bounds.XMax, box.XMax) : box.XMax;
      bounds.YMax = anyInk ? std::max(bounds.YMax, box.YMax) : box.YMax;
      bounds.MinLeft = anyInk ? std::min(bounds.MinLeft, box.XMin) : box.XMin;
      bounds.MinRight = anyInk ? std::min(bounds.MinRight, advance - box.XMax) : advance - box.XMax;
      bounds.MaxExtent = bounds.XMax;
      anyInk = true;
      maxPoints = std::max<uint32_t>(maxPoints, static_cast<uint32_t>(outline.Points.size()));
      maxContours = std::max<uint32_t>(maxContours, static_cast<uint32_t>(outline.ContourEnds.size()));
    }
    leftBearings.push_back(box.XMin);
    Put32(loca, static_cast<uint32_t>(glyf.size()));
  }
  tables[TableTag("glyf")] = std::move(glyf);
  tables[TableTag("loca")] = std::move(loca);
  tables[TableTag("hmtx")] = MakeHmtx(layout, leftBearings);
  tables[TableTag("maxp")] = MakeMaxp(VersionOne, maxPoints, maxContours);
  // Long loca offsets, as loca was written with Put32.
  tables[TableTag("head")] = MakeHead(layout, bounds, true);
  tables[TableTag("hhea")] = MakeHhea(layout, bounds);
  AssembleSfnt(tables, out);
  return true;
}

bool WriteOpenTypeBitmap(const Cp437Font& font, const std::array<char32_t, 256>& unicodeOfCode,
                         std::string_view family, bool nineDot, std::vector<uint8_t>& out) {
  CellLayout layout;
  std::map<uint32_t, std::vector<uint8_t>> tables;
  if (!StartFontFile(font, unicodeOfCode, family, nineDot, layout, tables)) return false;
  const int32_t k = TrueTypeUnitsPerPixel;
  // Every glyph, .notdef too, is the whole cell: one index subtable of one size.
  std::vector<uint8_t> ebdt;
  Put32(ebdt, VersionTwo);
  // Works out to (Width × Height + 7) / 8 bytes: 9 × 16 gives 18 and 8 × 14 gives 14.
  const uint32_t imageSize = (layout.Width * font.Height + 7) / 8;
  // The blank image of .notdef, glyph 0, comes first. Glyph g's image therefore starts at 4 + g ×
  // imageSize, which matches imageDataOffset 4 below.
  ebdt.resize(ebdt.size() + imageSize);
  for (int code = 0; code < 256; ++code) AppendBitAligned(CellPixels(font, code, layout.Width), ebdt);

  std::vector<uint8_t> eblc;
  Put32(eblc, VersionTwo);
  Put32(eblc, 1);
  // The 48-byte size record follows the 8-byte header, and the index subtable array follows it at
  // 56. indexTablesSize counts the array's 8-byte entry and the 20-byte subtable (8 of header, 4
  // of image size, 8 of metrics).
  const uint32_t arrayAt = 8 + 48, subtableSize = 8 + 4 + 8;
  Put32(eblc, arrayAt);
  Put32(eblc, 8 + subtableSize);
  Put32(eblc, 1);
  Put32(eblc, 0);
  PutLineMetrics(eblc, layout);
  PutLineMetrics(eblc, layout);
  Put16(eblc, 0);
  Put16(eblc, GlyphCount - 1);
  // ppemX and ppemY are both the height; ReadStrikeGlyphs takes it back from offset 45 of the size
  // record.
  Put8(eblc, font.Height);
  Put8(eblc, font.Height);
  Put8(eblc, 1);  // one bit a pixel
  Put8(eblc, 1);  // horizontal metrics
  Put16(eblc, 0);
  // Glyphs 0 to 256 lie in one subtable, found 8 bytes past the array's start.
  Put16(eblc, GlyphCount - 1);
  Put32(eblc, 8);
  Put16(eblc, 2);  // all glyphs of one size, metrics here
  Put16(eblc, 5);  // bit-aligned images without metrics
  Put32(eblc, 4);
  Put32(eblc, imageSize);
  const uint32_t width = static_cast<uint32_t>(layout.Width);
  // bigGlyphMetrics: height, width, bearing X 0, and bearing Y Above, so the image's top is the
  // cell's top. Then the advance, a vertical bearing of −(width / 2) as a byte (FCh for 8 or 9),
  // 0, and a vertical advance of Height.
  for (uint32_t v : {font.Height, width, 0u, layout.Above, width, -(width / 2) & 0xFF, 0u, font.Height}) Put8(eblc, v);

  tables[TableTag("EBDT")] = std::move(ebdt);
  tables[TableTag("EBLC")] = std::move(eblc);
  tables[TableTag("hmtx")] = MakeHmtx(layout, std::vector<int32_t>(GlyphCount, 0));
  tables[TableTag("maxp")] = MakeMaxp(0x00005000, 0, 0);
  // The whole cell is every glyph's box: from −Below to Above pixels up and 0 to Width across, in
  // units.
  FontBounds cell = {0, -static_cast<int32_t>(layout.Below) * k, layout.Width * k, static_cast<int32_t>(layout.Above) * k,
                     0, 0, layout.Width * k};
  tables[TableTag("head")] = MakeHead(layout, cell, false);
  tables[TableTag("hhea")] = MakeHhea(layout, cell);
  AssembleSfnt(tables, out);
  return true;
}

namespace {

// Where a table lies in the file and how long it is. Found tells a listed table from the default
// span std::map gives for an absent tag.
struct TableSpan {
  size_t At = 0, Size = 0;
  bool Found = false;
};

// The glyph of a character in a format 4 subtable, 0 for none.
uint32_t GlyphOfCharacter(SfntReader& r, size_t subtable, uint32_t ch) {
  // segCountX2 is at offset 6, with end codes from 14. Then come the 2-byte pad, start codes,
  // deltas and range offsets, each segCountX2 bytes.
  const size_t segmentsX2 = r.U16(subtable + 6);
  const size_t ends = subtable + 14, starts = ends + segmentsX2 + 2, deltas = starts + segmentsX2,
               rangeOffsets = deltas + segmentsX2;
  // Searches the segments in turn; the first whose range holds ch decides. A read outside the file
  // ends the search with 0.
  for (size_t s = 0; s < segmentsX2 && !r.Damaged; s += 2) {
    const uint32_t start = r.U16(starts + s), end = r.U16(ends + s);
    if (ch < start || ch > end) continue;
    const uint32_t delta = r.U16(deltas + s), rangeOffset = r.U16(rangeOffsets + s);
    if (rangeOffset == 0) return (ch + delta) & 0xFFFF;
    // A nonzero range offset counts from its own word: the glyph lies rangeOffset bytes past it,
    // plus 2 for each character past start. A 0 found there means no glyph; otherwise delta is
    // added.
    const uint32_t glyph = r.U16(rangeOffsets + s + rangeOffset + 2 * (ch - start));
    return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
  }
  return 0;
}

// Each code's glyph by its character, from the Unicode subtable of format 4.
bool ReadCharacterMap(SfntReader& r, TableSpan cmap, const std::array<char32_t, 256>& unicodeOfCode,
                      std::array<uint32_t, 256>& glyphOfCode) {
  // Takes the first encoding record of platform 0 (any encoding) or of platform 3 encoding 1 whose
  // subtable has format 4; other records are passed over.
  const uint32_t count = r.U16(cmap.At + 2);
  for (uint32_t i = 0; i < count && !r.Damaged; ++i) {
    const uint32_t platform = r.U16(cmap.At + 4 + 8 * i), encoding = r.U16(cmap.At + 6 + 8 * i);
    const size_t subtable = cmap.At + r.U32(cmap.At + 8 + 8 * i);
    if (!(platform == 0 || (platform == 3 && encoding == 1)) || r.U16(subtable) != 4) continue;
    for (int code = 0; code < 256; ++code) {
      // Characters at or above FFFFh lie outside a format 4 subtable and get glyph 0, no glyph.
      glyphOfCode[code] = unicodeOfCode[code] < 0xFFFF ? GlyphOfCharacter(r, subtable, unicodeOfCode[code]) : 0;
    }
    // glyphOfCode is filled only when this returns; a false return leaves it unset, and the caller
    // then stops.
    return !r.Damaged;
  }
  return false;
}

// A simple glyph whose points are all on the curve, as AppendGlyf writes them: at
// most four points a grid corner of a 9-pixel cell (a corner where two pixels meet
// only there is passed twice, one of them with a notch of three points).
bool ReadGlyphOutline(SfntReader& r, size_t at, size_t size, uint32_t height, GlyphOutline& outline) {
  outline.Points.clear();
  outline.ContourEnds.clear();
  // An empty span is a blank glyph, as WriteTrueType gives a code without ink.
  if (size == 0) return true;
  const int32_t contours = r.S16(at);
  // A negative contour count is a composite glyph, which is not read. The glyph's whole span must
  // lie in the file.
  if (contours < 0 || !r.Fits(at, size)) return false;
  const size_t end = at + size;
  // Skips the count and the four box values; the box is not checked against the points.
  size_t p = at + 10;
  for (int32_t c = 0; c < contours; ++c, p += 2) {
    const uint32_t last = r.U16(p);
    // Contour ends must rise strictly, so the last one gives the point count.
    if (!outline.ContourEnds.empty() && last <= outline.ContourEnds.back()) return false;
    outline.ContourEnds.push_back(static_cast<uint16_t>(last));
  }
  p += 2 + r.U16(p);  // no instructions are kept
  const size_t points = outline.ContourEnds.empty() ? 0 : size_t{outline.ContourEnds.back()} + 1;
  // Bounds the count at 4 points for each of the (9 + 1) × (height + 1) grid corners; height 16
  // allows 680.
  if (points > 4 * 10 * (size_t{height} + 1)) return false;
  std::vector<uint8_t> flags;
  // Every flag must be on the curve. Flag 08h repeats it as many more times as the next byte says,
  // and the flags must come out exactly one per point.
  while (flags.size() < points && p < end && !r.Damaged) {
    const uint8_t flag = static_cast<uint8_t>(r.U8(p++));
    if (!(flag & 0x01)) return false;
    size_t repeat = flag & 0x08 ? r.U8(p++) : 0;
    for (flags.push_back(flag); repeat-- > 0;) flags.push_back(flag);
  }
  if (flags.size() != points) return false;
  outline.Points.resize(points);
  // All x steps come first, then all y steps, in the same three cases AppendGlyf writes. A short
  // step is one byte signed by the same bit, a step with only the same bit set is nothing, and any
  // other is a signed 16-bit word.
  for (int axis = 0; axis < 2; ++axis) {
    const uint8_t shortBit = axis == 0 ? 0x02 : 0x04, sameBit = axis == 0 ? 0x10 : 0x20;
    int32_t value = 0;
    for (size_t i = 0; i < points && p <= end; ++i) {
      if (flags[i] & shortBit) {
        const int32_t step = static_cast<int32_t>(r.U8(p++));
        value += flags[i] & sameBit ? step : -step;
      } else if (!(flags[i] & sameBit)) {
        value += r.S16(p);
        p += 2;
      }
      (axis == 0 ? outline.Points[i].X : outline.Points[i].Y) = value;
    }
  }
  // A read past the glyph's span stops the loop with p beyond end, so the glyph fails.
  return p <= end && !r.Damaged;
}

FontStatus ReadOutlineGlyphs(SfntReader& r, TableSpan head, TableSpan hhea, TableSpan loca, TableSpan glyf,
                             uint32_t glyphs, const std::array<uint32_t, 256>& glyphOfCode, Cp437Font& font) {
  // The height comes back from lowestRecPPEM at offset 46, where MakeHead puts it, with the em
  // from 18 and the loca format from 50.
  const uint32_t height = r.U16(head.At + 46), em = r.U16(head.At + 18);
  const bool longLocations = r.S16(head.At + 50) == 1;
  if (r.Damaged) return FontNotKind;
  if (height < MinFontHeight || height > MaxFontHeight) return FontBadHeight;
  const int32_t ascender = r.S16(hhea.At + 4), descender = r.S16(hhea.At + 6);
  const int32_t k = static_cast<int32_t>(em / height);
  // The em must be a whole number of units per pixel, the ascender a whole number of pixels, and
  // ascender − descender exactly one em. For example, height 16, em 16k, ascender 12k and
  // descender −4k give 12 rows above.
  if (r.Damaged || em % height != 0 || ascender < 0 || ascender % k != 0 || ascender - descender != int32_t(em)) {
    return FontNotKind;
  }
  const int32_t above = ascender / k;
  StartCp437Font(font, height, false);
  GlyphOutline outline;
  for (int code = 0; code < 256; ++code) {
    const uint32_t glyph = glyphOfCode[code];
    // Codes without a glyph, or with one past maxp's glyph count, stay blank and unplaced.
    if (glyph == 0 || glyph >= glyphs) continue;
    // Short loca entries hold half the offset. The span must lie inside glyf, and one bad glyph
    // fails the whole font.
    const size_t from = longLocations ? r.U32(loca.At + 4 * glyph) : 2 * r.U16(loca.At + 2 * glyph);
    const size_t to = longLocations ? r.U32(loca.At + 4 * glyph + 4) : 2 * r.U16(loca.At + 2 * glyph + 2);
    if (to < from || to > glyf.Size || !ReadGlyphOutline(r, glyf.At + from, to - from, height, outline)) return FontNotKind;
    // Rasterised 8 pixels wide, so a ninth column is dropped. Pixel i is row i / 8, column i % 8
    // of the code's rows.
    const std::vector<bool> pixels = PixelsInside(outline, 8, static_cast<int>(height), k, static_cast<int>(height) - above);
    for (size_t i = 0; i < pixels.size(); ++i) font.Glyphs[size_t(code) * height + i / 8] |= pixels[i] ? 0x80 >> i % 8 : 0;
    font.Placed[code] = true;
  }
  return FontOk;
}

FontStatus ReadStrikeGlyphs(SfntReader& r, TableSpan eblc, TableSpan ebdt,
                            const std::array<uint32_t, 256>& glyphOfCode, Cp437Font& font) {
  // A file with no strikes is no font; only the first size record, 8 bytes in, is read.
  if (r.U32(eblc.At + 4) == 0) return FontNotKind;
  const size_t strike = eblc.At + 8;
  const size_t array = eblc.At + r.U32(strike);
  const uint32_t subtables = r.U32(strike + 8);
  // ppemY at offset 45 gives the height, and the horizontal ascender at 16 gives the rows above
  // the baseline.
  const uint32_t height = r.U8(strike + 45);
  const int32_t above = r.S8(strike + 16);
  if (r.Damaged) return FontNotKind;
  if (height < MinFontHeight || height > MaxFontHeight) return FontBadHeight;
  StartCp437Font(font, height, false);
  // A code is placed when the cmap gives it a glyph, even if no subtable holds that glyph's image;
  // its pixels then stay blank.
  for (int code = 0; code < 256; ++code) font.Placed[code] = glyphOfCode[code] != 0;
  for (uint32_t i = 0; i < subtables && !r.Damaged; ++i) {
    const uint32_t first = r.U16(array + 8 * i), last = r.U16(array + 8 * i + 2);
    const size_t subtable = array + r.U32(array + 8 * i + 4);
    // Only index format 2 with image format 5 is read: one image size and one set of metrics for
    // the whole range, as WriteOpenTypeBitmap writes.
    if (r.U16(subtable) != 2 || r.U16(subtable + 2) != 5) return FontNotKind;
    const size_t images = ebdt.At + r.U32(subtable + 4);
    const size_t imageSize = r.U32(subtable + 8);
    const uint32_t rows = r.U8(subtable + 12), columns = r.U8(subtable + 13);
    const int32_t left = r.S8(subtable + 14), top = r.S8(subtable + 15);
    // The image's rows × columns bits must fit its stated size.
    if (size_t{rows} * columns > imageSize * 8) return FontNotKind;
    for (int code = 0; code < 256; ++code) {
      const uint32_t glyph = glyphOfCode[code];
      if (glyph < first || glyph > last || glyph == 0) continue;
      const size_t image = images + (glyph - first) * imageSize;
      if (!r.Fits(image, imageSize)) return FontNotKind;
      for (uint32_t y = 0; y < rows; ++y) {
        // Image row y lands on font row above − top + y, so a bearing Y equal to the strike's
        // ascender puts the image's top on row 0. Bits outside 8 columns or the height are
        // dropped, which loses a ninth column.
        const int32_t row = above - top + static_cast<int32_t>(y);
        for (uint32_t x = 0; x < columns; ++x) {
          const size_t bit = size_t{y} * columns + x;
          const int32_t column = left + static_cast<int32_t>(x);
          if (row < 0 || row >= int32_t(height) || column < 0 || column >= 8) continue;
          if (r.Bytes[image + bit / 8] & (0x80 >> bit % 8)) font.Glyphs[size_t(code) * height + row] |= 0x80 >> column;
        }
      }
    }
  }
  return r.Damaged ? FontNotKind : FontOk;
}

// The family of the Windows Unicode names (UTF-16), empty where there is none.
std::string ReadFamily(SfntReader& r, TableSpan name) {
  // Reads name ID 1 of platform 3 encoding 1, from the first such record whatever its language.
  const uint32_t count = r.U16(name.At + 2);
  const size_t strings = name.At + r.U16(name.At + 4);
  for (uint32_t i = 0; i < count && !r.Damaged; ++i) {
    const size_t record = name.At + 6 + 12 * size_t{i};
    if (r.U16(record) != 3 || r.U16(record + 2) != 1 || r.U16(record + 6) != 1) continue;
    const size_t at = strings + r.U16(record + 10), size = r.U16(record + 8);
    if (!r.Fits(at, size)) return {};
    std::string family;
    // Decodes UTF-16 big-endian. A high surrogate with a unit after it is joined to that unit's
    // low 10 bits, and an odd last byte is ignored.
    for (size_t p = at; p + 1 < at + size; p += 2) {
      char32_t ch = r.U16(p);
      if (ch >= 0xD800 && ch < 0xDC00 && p + 3 < at + size) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (r.U16(p + 2) & 0x3FF);
        p += 2;
      }
      AppendUtf8(family, ch);
    }
    return family;
  }
  return {};
}

}  // namespace

FontStatus ReadTrueType(const std::vector<uint8_t>& bytes, Cp437Font& font,
                        const std::array<char32_t, 256>& unicodeOfCode, TrueTypeFacts& facts) {
  SfntReader r{bytes};
  // Only version 1.0 of the sfnt header is read.
  if (r.U32(0) != VersionOne) return FontNotKind;
  std::map<uint32_t, TableSpan> tables;
  const uint32_t count = r.U16(4);
  for (uint32_t i = 0; i < count && !r.Damaged; ++i) {
    const size_t record = 12 + 16 * size_t{i};
    TableSpan span = {r.U32(record + 8), r.U32(record + 12), true};
    // A table that runs past the file sets Damaged and stops the directory scan, and the check
    // below then fails the read. A tag listed twice keeps its last span.
    if (!r.Fits(span.At, span.Size)) break;
    tables[r.U32(record)] = span;
  }
  // operator[] yields a span with Found false for each absent tag.
  const TableSpan head = tables[TableTag("head")], hhea = tables[TableTag("hhea")], maxp = tables[TableTag("maxp")],
                  cmap = tables[TableTag("cmap")], loca = tables[TableTag("loca")], glyf = tables[TableTag("glyf")],
                  eblc = tables[TableTag("EBLC")], ebdt = tables[TableTag("EBDT")];
  // Outlines win when a file has both glyf with loca and a strike.
  const bool outlines = loca.Found && glyf.Found, strike = eblc.Found && ebdt.Found;
  if (r.Damaged || !head.Found || !hhea.Found || !maxp.Found || !cmap.Found || !(outlines || strike)) {
    return FontNotKind;
  }
  std::array<uint32_t, 256> glyphOfCode;
  if (!ReadCharacterMap(r, cmap, unicodeOfCode, glyphOfCode)) return FontNotKind;
  // The advance in pixels: the em is the height.
  const uint32_t em = r.U16(head.At + 18), height = r.U16(head.At + 46);
  // facts are set before the glyphs are read, so they keep their values even when reading the
  // glyphs then fails.
  facts.Bitmap = !outlines;
  // Reads hhea's advanceWidthMax at offset 10: an advance of 9 × em / height means 9-pixel cells.
  // With em 0, NineDot stays false.
  facts.NineDot = em != 0 && uint64_t{r.U16(hhea.At + 10)} * height == 9u * em;
  const TableSpan name = tables[TableTag("name")];
  facts.Family = name.Found ? ReadFamily(r, name) : std::string();
  // maxp's glyph count at offset 4 bounds the glyph indices that are read.
  if (outlines) return ReadOutlineGlyphs(r, head, hhea, loca, glyf, r.U16(maxp.At + 4), glyphOfCode, font);
  return ReadStrikeGlyphs(r, eblc, ebdt, glyphOfCode, font);
}
