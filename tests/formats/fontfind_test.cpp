// Fonts found inside other files: tables put into noise at odd offsets as a video
// BIOS, a system ROM or a program holds them, code page information files written
// here by their documented layout, and files that hold no font at all.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fontdata/font_tables.h"
#include "formats/fontfind.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Table16() { return {BuiltInTable16.begin(), BuiltInTable16.end()}; }
Bytes Table14() { return {BuiltInTable14.begin(), BuiltInTable14.end()}; }

// An 8x8 table from the 8x16 one, each pair of rows drawn as one.
Bytes Table8() {
  Bytes t(256 * 8);
  for (size_t g = 0; g < 256; ++g)
    for (size_t r = 0; r < 8; ++r) t[g * 8 + r] = BuiltInTable16[g * 16 + 2 * r] | BuiltInTable16[g * 16 + 2 * r + 1];
  return t;
}
Bytes LowerHalfOf(const Bytes& t) { return {t.begin(), t.begin() + t.size() / 2}; }
Bytes UpperHalfOf(const Bytes& t) { return {t.begin() + t.size() / 2, t.end()}; }

// Bytes of no pattern; with zeros, most of them 0 and the rest random, as the code
// and the padding of a program or a ROM are.
Bytes Noise(size_t count, uint32_t seed, bool zeros = false) {
  Bytes bytes(count);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 23);
    if (zeros && (x >> 16 & 7) != 0) b = 0;
  }
  return bytes;
}

void Put(Bytes& into, size_t at, const Bytes& what) { std::copy(what.begin(), what.end(), into.begin() + at); }

void PutWord(Bytes& b, uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); }
void PutLong(Bytes& b, uint32_t v) { PutWord(b, v & 0xFFFF), PutWord(b, v >> 16); }
void SetLong(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> 8 * k);
}

// A code page information file of screen fonts in 8x16, 8x14 and 8x8 for each code
// page, interleaved (each code page's fonts after its entry); FONT.NT counts the
// entries' offsets from the entry. fontsAt gets where each font's glyphs begin.
Bytes CodePageFile(bool nt, const std::vector<uint16_t>& pages, std::vector<uint32_t>& fontsAt) {
  Bytes b = {0xFF};
  for (char c : std::string(nt ? "FONT.NT" : "FONT   ")) b.push_back(static_cast<uint8_t>(c));
  b.resize(16, 0);
  PutWord(b, 1);
  b.push_back(1);
  PutLong(b, 0x17);
  PutWord(b, static_cast<uint16_t>(pages.size()));
  const std::vector<Bytes> fonts = {Table16(), Table14(), Table8()};
  for (size_t p = 0; p < pages.size(); ++p) {
    const size_t entry = b.size();
    PutWord(b, 28);
    PutLong(b, 0);  // the next entry, set below
    PutWord(b, 1);
    for (char c : std::string("EGA     ")) b.push_back(static_cast<uint8_t>(c));
    PutWord(b, pages[p]);
    b.resize(b.size() + 6, 0);
    PutLong(b, static_cast<uint32_t>(nt ? 28 : entry + 28));
    PutWord(b, 1);
    PutWord(b, 3);
    PutWord(b, 3 * 6 + 256 * (16 + 14 + 8));
    for (const Bytes& font : fonts) {
      b.push_back(static_cast<uint8_t>(font.size() / 256));
      b.push_back(8);
      b.push_back(0), b.push_back(0);
      PutWord(b, 256);
      fontsAt.push_back(static_cast<uint32_t>(b.size()));
      b.insert(b.end(), font.begin(), font.end());
    }
    if (p + 1 < pages.size()) SetLong(b, entry + 2, static_cast<uint32_t>(nt ? b.size() - entry : b.size()));
  }
  for (char c : std::string("Copyright notice of the fonts.")) b.push_back(static_cast<uint8_t>(c));
  return b;
}

// A DR-DOS code page file of screen fonts in 8x16, 8x14 and 8x8: each size's glyphs
// once, after the headers, and for each code page the numbers of its 256 glyphs among
// them. Code page 437 takes the table as it is; 850 puts a glyph of its own, the
// table's last + 1, at 9Bh and shares the letter A at 9Ch. Each expected table goes
// to tables (by code page, then size), where each size's glyphs begin to dataAt.
struct DrFontLayout {
  std::vector<Bytes> Tables;
  std::vector<uint32_t> DataAt;
};
Bytes DrFontFile(DrFontLayout& layout) {
  const std::vector<uint16_t> pages = {437, 850};
  const std::vector<Bytes> fonts = {Table16(), Table14(), Table8()};
  Bytes b = {0x7F};
  for (char c : std::string("DRFONT ")) b.push_back(static_cast<uint8_t>(c));
  b.resize(16, 0);
  PutWord(b, 1);
  b.push_back(1);
  PutLong(b, static_cast<uint32_t>(0x18 + 5 * fonts.size()));
  b.push_back(static_cast<uint8_t>(fonts.size()));
  for (const Bytes& font : fonts) b.push_back(static_cast<uint8_t>(font.size() / 256));
  const size_t dataOffsets = b.size();
  b.resize(b.size() + 4 * fonts.size(), 0);
  PutWord(b, static_cast<uint16_t>(pages.size()));
  std::vector<std::vector<uint16_t>> numbers(pages.size(), std::vector<uint16_t>(256));
  for (size_t c = 0; c < 256; ++c) numbers[0][c] = numbers[1][c] = static_cast<uint16_t>(c);
  numbers[1][0x9B] = 256;
  numbers[1][0x9C] = 'A';
  for (size_t p = 0; p < pages.size(); ++p) {
    const size_t entry = b.size();
    PutWord(b, 28);
    PutLong(b, 0);
    PutWord(b, 1);
    for (char c : std::string("EGA     ")) b.push_back(static_cast<uint8_t>(c));
    PutWord(b, pages[p]);
    b.resize(b.size() + 6, 0);
    PutLong(b, static_cast<uint32_t>(entry + 28));
    PutWord(b, 2);
    PutWord(b, static_cast<uint16_t>(fonts.size()));
    PutWord(b, static_cast<uint16_t>(6 * fonts.size() + 512));
    for (const Bytes& font : fonts) {
      b.push_back(static_cast<uint8_t>(font.size() / 256));
      b.push_back(8);
      b.push_back(0), b.push_back(0);
      PutWord(b, 256);
    }
    for (uint16_t n : numbers[p]) PutWord(b, n);
    if (p + 1 < pages.size()) SetLong(b, entry + 2, static_cast<uint32_t>(b.size()));
  }
  for (size_t f = 0; f < fonts.size(); ++f) {
    const size_t h = fonts[f].size() / 256;
    SetLong(b, dataOffsets + 4 * f, static_cast<uint32_t>(b.size()));
    layout.DataAt.push_back(static_cast<uint32_t>(b.size()));
    b.insert(b.end(), fonts[f].begin(), fonts[f].end());
    for (size_t r = 0; r < h; ++r) b.push_back(static_cast<uint8_t>(0x81 + r));  // glyph 256
  }
  for (size_t p = 0; p < pages.size(); ++p)
    for (const Bytes& font : fonts) {
      const size_t h = font.size() / 256;
      Bytes table(font.size());
      for (size_t c = 0; c < 256; ++c)
        for (size_t r = 0; r < h; ++r)
          table[c * h + r] = numbers[p][c] == 256 ? static_cast<uint8_t>(0x81 + r) : font[numbers[p][c] * h + r];
      layout.Tables.push_back(table);
    }
  return b;
}

struct Expected {
  uint32_t Offset, Height;
  FoundPart Part;
  uint32_t UpperOffset;
  uint16_t CodePage;
};

struct FindCase {
  std::string Name;
  Bytes File;
  std::vector<Expected> Fonts;
};

std::vector<FindCase> Cases() {
  std::vector<FindCase> cases;
  const Bytes t8 = Table8();

  Bytes bios = Noise(48 * 1024, 1);
  Put(bios, 0x1235, Table16());
  Put(bios, 0x2347, Table14());
  Put(bios, 0x3201, t8);
  cases.push_back({"video BIOS: one font in three heights", bios,
                   {{0x1235, 16, WholeTable, NoOffset, 0}, {0x2347, 14, WholeTable, NoOffset, 0},
                    {0x3201, 8, WholeTable, NoOffset, 0}}});

  Bytes rom = Noise(64 * 1024, 2);
  Put(rom, 0xFA6E, LowerHalfOf(t8));
  Put(rom, 0x4321, UpperHalfOf(t8));
  cases.push_back({"system ROM: 8x8 in two halves, joined", rom,
                   {{0xFA6E, 8, LowerHalf, 0x4321, 0}}});

  Bytes lower = Noise(16 * 1024, 3, true);
  Put(lower, 0x777, LowerHalfOf(t8));
  cases.push_back({"lower half alone, among zeros", lower, {{0x777, 8, LowerHalf, NoOffset, 0}}});

  Bytes upper = Noise(16 * 1024, 4);
  Put(upper, 0x999, UpperHalfOf(t8));
  cases.push_back({"upper half alone", upper, {{0x999, 8, UpperHalf, NoOffset, 0}}});

  // Halves of two different fonts are not joined: the accents belong to other letters.
  Bytes other = t8;
  for (char c : std::string("aeiou"))
    for (size_t r = 0; r < 8; ++r) other[static_cast<size_t>(c) * 8 + r] = static_cast<uint8_t>(other[c * 8 + r] >> 1);
  Bytes mixed = Noise(16 * 1024, 5);
  Put(mixed, 0x100, LowerHalfOf(other));
  Put(mixed, 0x2001, UpperHalfOf(t8));
  cases.push_back({"halves of different fonts", mixed,
                   {{0x100, 8, LowerHalf, NoOffset, 0}, {0x2001, 8, UpperHalf, NoOffset, 0}}});

  for (bool nt : {false, true}) {
    std::vector<uint32_t> at;
    Bytes cpi = CodePageFile(nt, {437, 850}, at);
    cases.push_back({nt ? "CPI, FONT.NT" : "CPI, FONT", cpi,
                     {{at[0], 16, WholeTable, NoOffset, 437}, {at[1], 14, WholeTable, NoOffset, 437},
                      {at[2], 8, WholeTable, NoOffset, 437}, {at[3], 16, WholeTable, NoOffset, 850},
                      {at[4], 14, WholeTable, NoOffset, 850}, {at[5], 8, WholeTable, NoOffset, 850}}});
    if (nt) continue;
    // Cut short inside the second code page's 8x16 font: what lies whole is listed,
    // the cut font is neither read past the end nor found by its shapes.
    cpi.resize(at[3] + 2000);
    cases.push_back({"CPI cut short", cpi,
                     {{at[0], 16, WholeTable, NoOffset, 437}, {at[1], 14, WholeTable, NoOffset, 437},
                      {at[2], 8, WholeTable, NoOffset, 437}}});
  }

  DrFontLayout dr;
  const Bytes drFile = DrFontFile(dr);
  cases.push_back({"CPI, DRFONT: the code pages share their glyphs", drFile,
                   {{dr.DataAt[0], 16, IndexedGlyphs, NoOffset, 437}, {dr.DataAt[1], 14, IndexedGlyphs, NoOffset, 437},
                    {dr.DataAt[2], 8, IndexedGlyphs, NoOffset, 437}, {dr.DataAt[0], 16, IndexedGlyphs, NoOffset, 850},
                    {dr.DataAt[1], 14, IndexedGlyphs, NoOffset, 850}, {dr.DataAt[2], 8, IndexedGlyphs, NoOffset, 850}}});
  // Cut short in the last glyph: the 8x8 fonts, one of whose glyph numbers now points
  // past the end, are not read; what their glyphs 0-127 show is a lower half.
  Bytes drCut = drFile;
  drCut.resize(drCut.size() - 8 - 1);
  cases.push_back({"CPI, DRFONT cut short in its last glyph", drCut,
                   {{dr.DataAt[0], 16, IndexedGlyphs, NoOffset, 437}, {dr.DataAt[1], 14, IndexedGlyphs, NoOffset, 437},
                    {dr.DataAt[0], 16, IndexedGlyphs, NoOffset, 850}, {dr.DataAt[1], 14, IndexedGlyphs, NoOffset, 850},
                    {dr.DataAt[2], 8, LowerHalf, NoOffset, 0}}});

  // Long runs of one byte, as padding and erased flash hold them, next to a font.
  Bytes padded(300 * 1024, 0xFF);
  std::fill(padded.begin() + 100 * 1024, padded.begin() + 200 * 1024, 0);
  Put(padded, 150 * 1024 + 3, Table14());
  Put(padded, 250 * 1024 + 5, UpperHalfOf(t8));
  cases.push_back({"long runs of FFh and zeros", padded,
                   {{150 * 1024 + 3, 14, WholeTable, NoOffset, 0}, {250 * 1024 + 5, 8, UpperHalf, NoOffset, 0}}});

  cases.push_back({"random bytes", Noise(256 * 1024, 6), {}});
  cases.push_back({"random bytes among zeros", Noise(256 * 1024, 7, true), {}});
  cases.push_back({"zeros", Bytes(64 * 1024, 0), {}});
  cases.push_back({"empty", {}, {}});
  std::string text;
  for (const auto& page : std::filesystem::directory_iterator(std::string(TEST_SOURCE_DIR) + "/../docs/man")) {
    std::ifstream in(page.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text += s.str();
  }
  cases.push_back({"text", Bytes(text.begin(), text.end()), {}});
  return cases;
}

TEST(FontFind, FindsEachFontOnceWhereItIs) {
  for (const FindCase& c : Cases()) {
    std::vector<FoundFont> found;
    FindFonts(c.File, found);
    std::string listed;
    for (const FoundFont& f : found) listed += " " + OffsetText(f.Offset) + " " + FoundShapeText(f) + " (" + f.Reason + ")";
    ASSERT_EQ(found.size(), c.Fonts.size()) << c.Name << ":" << listed;
    for (size_t n = 0; n < found.size(); ++n) {
      const Expected& e = c.Fonts[n];
      const std::string where = c.Name + ", font " + std::to_string(n + 1);
      EXPECT_EQ(found[n].Offset, e.Offset) << where;
      EXPECT_EQ(found[n].Height, e.Height) << where;
      EXPECT_EQ(found[n].Part, e.Part) << where;
      EXPECT_EQ(found[n].UpperOffset, e.UpperOffset) << where;
      EXPECT_EQ(found[n].CodePage, e.CodePage) << where;
      EXPECT_GE(found[n].Score, 70u) << where;
      EXPECT_LE(found[n].Score, 100u) << where;
    }
  }
}

// What the finds give to a reader: the glyphs of each, a split table put together,
// and by number.
TEST(FontFind, ReadsTheGlyphsFound) {
  const Bytes t8 = Table8();
  Bytes rom = Noise(64 * 1024, 2);
  Put(rom, 0xFA6E, LowerHalfOf(t8));
  Put(rom, 0x4321, UpperHalfOf(t8));
  Put(rom, 0x8001, Table14());
  std::vector<FoundFont> found;
  FindFonts(rom, found);
  ASSERT_EQ(found.size(), 2u);
  Bytes glyphs;
  ReadFoundFont(rom, found[0], glyphs);
  EXPECT_EQ(glyphs, Table14());
  ReadFoundFont(rom, found[1], glyphs);
  EXPECT_EQ(glyphs, t8);
  EXPECT_EQ(FoundShapeText(found[1]), "8x8, lower half + upper half at 0x4321");

  FoundFont second;
  ASSERT_TRUE(FindFontNumber(rom, 2, second));
  EXPECT_EQ(second.Offset, 0xFA6Eu);
  EXPECT_FALSE(FindFontNumber(rom, 3, second));
  EXPECT_FALSE(FindFontNumber(rom, 0, second));

  // A lower half alone reads with glyphs 128-255 blank; an upper half with 0-127 blank.
  FoundFont half = found[1];
  half.UpperOffset = NoOffset;
  ReadFoundFont(rom, half, glyphs);
  Bytes expected = LowerHalfOf(t8);
  expected.resize(2048, 0);
  EXPECT_EQ(glyphs, expected);
  half.Part = UpperHalf;
  half.Offset = 0x4321;
  ReadFoundFont(rom, half, glyphs);
  expected.assign(1024, 0);
  const Bytes upperHalf = UpperHalfOf(t8);
  expected.insert(expected.end(), upperHalf.begin(), upperHalf.end());
  EXPECT_EQ(glyphs, expected);
}

// A code page file's font by code page and height, in each of the three forms.
TEST(FontFind, CodePageFileFontByCodePageAndHeight) {
  std::vector<uint32_t> at;
  const Bytes dos = CodePageFile(false, {437, 850}, at);
  const Bytes nt = CodePageFile(true, {437, 850}, at);
  DrFontLayout dr;
  const Bytes drFile = DrFontFile(dr);
  const Bytes table8 = Table8();
  struct Case {
    std::string Name;
    const Bytes* File;
    uint16_t CodePage;
    uint32_t Height;
    CpiFind Result;
    Bytes Glyphs;
  };
  const Bytes none;
  const Bytes text(1000, 'x');
  for (const Case& c : std::vector<Case>{
           {"FONT 850:14", &dos, 850, 14, CpiFound, Table14()},
           {"FONT 437:8", &dos, 437, 8, CpiFound, table8},
           {"FONT.NT 850:16", &nt, 850, 16, CpiFound, Table16()},
           {"DRFONT 437:16", &drFile, 437, 16, CpiFound, dr.Tables[0]},
           {"DRFONT 850:14", &drFile, 850, 14, CpiFound, dr.Tables[4]},
           {"DRFONT 850:8", &drFile, 850, 8, CpiFound, dr.Tables[5]},
           {"no code page 852", &dos, 852, 16, CpiNoCodePage, {}},
           {"no height 10", &drFile, 850, 10, CpiNoHeight, {}},
           {"no code page file", &text, 437, 16, CpiNotCpi, {}},
           {"empty", &none, 437, 16, CpiNotCpi, {}},
       }) {
    Bytes glyphs;
    EXPECT_EQ(FindCpiFont(*c.File, c.CodePage, c.Height, glyphs), c.Result) << c.Name;
    if (c.Result == CpiFound) {
      EXPECT_EQ(glyphs, c.Glyphs) << c.Name;
    }
  }
  // The 850 table differs from 437's where its numbers say, and nowhere else.
  EXPECT_NE(dr.Tables[3], dr.Tables[0]);
  std::vector<FoundFont> found;
  FindFonts(drFile, found);
  ASSERT_EQ(found.size(), 6u);
  Bytes glyphs;
  ReadFoundFont(drFile, found[3], glyphs);
  EXPECT_EQ(glyphs, dr.Tables[3]);
  EXPECT_EQ(FoundShapeText(found[3]), "8x16");
}

TEST(FontFind, ReadsATableAtAnOffset) {
  Bytes file = Noise(10000, 9);
  Put(file, 1001, Table14());
  struct Case {
    uint32_t Offset, Height;
    bool Read;
  };
  for (const Case& c : std::vector<Case>{{1001, 14, true},
                                         {0, 32, true},
                                         {10000 - 256 * 39, 39, false},
                                         {10000 - 256 * 8, 8, true},
                                         {10000 - 256 * 8 + 1, 8, false},
                                         {20000, 1, false},
                                         {0, 0, false}}) {
    Bytes glyphs;
    EXPECT_EQ(ReadFontAt(file, c.Offset, c.Height, glyphs), c.Read) << c.Offset << " " << c.Height;
    if (c.Read) {
      EXPECT_EQ(glyphs, Bytes(file.begin() + c.Offset, file.begin() + c.Offset + 256 * c.Height));
    }
  }
  Bytes glyphs;
  ASSERT_TRUE(ReadFontAt(file, 1001, 14, glyphs));
  EXPECT_EQ(glyphs, Table14());
}

// The machine's own video BIOS images hold the very tables the project's built-in
// fonts were taken from; the system ROM keeps the lower half of its 8x8 font where
// the PC BIOS does, at F000:FA6E.
TEST(FontFind, SystemRoms) {
  const std::string folder = "/usr/share/seabios/";
  if (!std::filesystem::exists(folder + "vgabios-stdvga.bin")) GTEST_SKIP() << "no SeaBIOS images (qemu-system-x86)";
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  };
  const Bytes vga = read(folder + "vgabios-stdvga.bin");
  std::vector<FoundFont> found;
  FindFonts(vga, found);
  ASSERT_EQ(found.size(), 3u);
  Bytes glyphs;
  ReadFoundFont(vga, found[0], glyphs);
  EXPECT_EQ(glyphs, Table16());
  // The built-in 8x14 table had a few glyphs mended; the image keeps them as they were.
  EXPECT_EQ(found[1].Height, 14u);
  EXPECT_EQ(found[2].Height, 8u);
  EXPECT_EQ(found[2].Part, WholeTable);

  const Bytes bios = read(folder + "bios.bin");
  FindFonts(bios, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Offset, bios.size() - 0x10000 + 0xFA6E);
  EXPECT_EQ(found[0].Part, LowerHalf);
  ReadFoundFont(bios, found[0], glyphs);
  // The same shapes as the video BIOS's 8x8 glyphs 0-127.
  FoundFont vgaFont;
  ASSERT_TRUE(FindFontNumber(vga, 3, vgaFont));
  Bytes vga8;
  ReadFoundFont(vga, vgaFont, vga8);
  EXPECT_TRUE(std::equal(glyphs.begin(), glyphs.begin() + 1024, vga8.begin()));
}

}  // namespace
