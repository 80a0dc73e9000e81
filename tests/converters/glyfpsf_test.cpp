#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "converter_run.h"
#include "formats/codepage.h"
#include "formats/python_codepages.h"
#include "glyfconv_cp437.h"
#include "host/cp437.h"
#include "support/testpc.h"

namespace {

const std::string Title = "GLYFPSF - FontFile to and from PSF (Linux console). Version 1.0";
const std::string Syntax =
    "Syntax: [source_file] [destination_file] [/CP:nnn] [/PSF1|/PSF2] [/O]\r\n"
    "  A font file (.FNT, .FON) and a PSF file (.PSF, .PSF.GZ), either way round.\r\n"
    "  /CP:nnn the font's code page (437; 737-869, 1250-1252, KOI8-R, KOI8-U);\r\n"
    "  /PSF1 or /PSF2 the PSF version (else 1 where it fits); /O keeps the PSF's own\r\n"
    "  glyph order.";
const std::string ConsoleFonts = "/usr/share/consolefonts/";

std::string Gunzip(const std::string& path) { return RunProgram("/bin/gzip", {"-dc", path}).Output; }

// The single characters of each glyph's entry as kbd's psfxtable reads them; a token
// ending in "," and the one after it belong to a sequence.
std::map<int, std::vector<char32_t>> PsfxTable(const std::string& psf) {
  ProgramResult r = RunProgram("/usr/bin/psfxtable", {"-i", psf, "-ot", "-"});
  EXPECT_EQ(r.Status, 0) << "psfxtable on " << psf;
  std::map<int, std::vector<char32_t>> table;
  std::istringstream lines(r.Output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string glyph, token;
    words >> glyph;
    std::vector<char32_t>& singles = table[std::stoi(glyph, nullptr, 16)];
    bool sequence = false;
    while (words >> token) {
      bool continues = token.back() == ',';
      if (!sequence && !continues) singles.push_back(static_cast<char32_t>(std::stoul(token.substr(2), nullptr, 16)));
      sequence = continues;
    }
  }
  return table;
}

struct PlainPsf {
  uint32_t Height;
  size_t GlyphsAt;
};

// Where the glyphs of a PSF file stand, from its header.
PlainPsf PsfLayout(const std::string& psf) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(psf[i]); };
  auto word = [&](size_t i) { return byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | uint32_t{byte(i + 3)} << 24; };
  if (byte(0) == 0x36 && byte(1) == 0x04) return {byte(3), 4};
  EXPECT_EQ(word(0), 0x864AB572u);
  return {word(24), word(8)};
}

// A font file in a code page's order worked out from a PSF file and its psfxtable
// listing: each code the first glyph that lists its character (chars, 0 for none) or
// else, in their order, one of the characters the console lets the glyph show too;
// a blank for none.
std::string ExpectedFont(const std::string& psf, const std::map<int, std::vector<char32_t>>& table,
                         const std::vector<char32_t>& chars, uint16_t codePage, std::vector<int>& missing) {
  PlainPsf layout = PsfLayout(psf);
  const CodePage* page = CodePageTable(codePage);
  std::string font;
  missing.clear();
  for (int code = 0; code < 256; ++code) {
    std::vector<char32_t> tried;
    if (chars[code] != 0 || code == 0) {
      EquivalentsOf(*page, code, tried);
      if (tried.empty() || tried[0] != chars[code]) tried.insert(tried.begin(), chars[code]);
    }
    auto holder = table.end();
    for (char32_t ch : tried) {
      holder = std::find_if(table.begin(), table.end(), [&](const auto& entry) {
        return std::find(entry.second.begin(), entry.second.end(), ch) != entry.second.end();
      });
      if (holder != table.end()) break;
    }
    if (holder == table.end()) {
      missing.push_back(code);
      font += std::string(layout.Height, '\0');
    } else {
      font += psf.substr(layout.GlyphsAt + holder->first * layout.Height, layout.Height);
    }
  }
  return font;
}

std::string ExpectedCp437(const std::string& psf, const std::map<int, std::vector<char32_t>>& table,
                          std::vector<int>& missing) {
  return ExpectedFont(psf, table, ReferenceCp437(), 437, missing);
}

std::string Word(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> 8 * i);
  return s;
}

// Rows that tell glyph g from every other glyph of a fixture.
std::string FixtureGlyph(uint32_t g, uint32_t rows) {
  std::string glyph(rows, static_cast<char>(g ^ 0x5A));
  glyph[0] = static_cast<char>(g);
  if (rows > 1) glyph[1] = static_cast<char>(g >> 8);
  return glyph;
}

// The 32 bytes of a PSF 2 header, its fields in file order.
std::string Psf2Header(uint32_t version, bool hasTable, uint32_t count, uint32_t glyphSize, uint32_t height,
                       uint32_t width) {
  return Word(0x864AB572) + Word(version) + Word(32) + Word(hasTable ? 1 : 0) + Word(count) + Word(glyphSize) +
         Word(height) + Word(width);
}

// A PSF 2 fixture: count fixture glyphs, then the table.
std::string Psf2(uint32_t count, uint32_t height, const std::string& table, uint32_t width = 8, uint32_t version = 0,
                 uint32_t glyphSize = 0) {
  if (glyphSize == 0) glyphSize = height;
  std::string psf = Psf2Header(version, !table.empty(), count, glyphSize, height, width);
  for (uint32_t g = 0; g < count; ++g) psf += FixtureGlyph(g, glyphSize);
  return psf + table;
}

std::string WithoutLastByte(std::string bytes) {
  bytes.pop_back();
  return bytes;
}

// A PSF 2 table giving glyph g the character of `first + g`, as UTF-8.
std::string Psf2Table(uint32_t count, char32_t first) {
  std::string table;
  for (uint32_t g = 0; g < count; ++g) {
    AppendUtf8(table, first + g);
    table += '\xFF';
  }
  return table;
}

std::string ToPsfWorking(const std::string& source, const std::string& destination, uint32_t height, int version) {
  return Banner(Title) + Echo("Converting file from ", source, destination, true) +
         "Source            : font file of 256 glyphs of 8x" + std::to_string(height) +
         "\r\nDestination       : PSF version " + std::to_string(version) +
         " with a Unicode table for code page 437\r\n\r\nPlease wait . . .";
}

std::string ToPsfOutput(const std::string& source, const std::string& destination, uint32_t height, int version) {
  return ToPsfWorking(source, destination, height, version) + " All done . . .\r\n";
}

std::string ToFontOutput(const std::string& source, const std::string& destination, const std::string& what,
                         const std::string& order, const std::string& closing) {
  return Banner(Title) + Echo("Converting file from ", source, destination, true) + "Source            : " + what +
         "\r\nGlyph order       : " + order + "\r\n\r\nPlease wait . . . All done . . ." + closing + "\r\n";
}

class GlyfPsf : public ::testing::Test {
 protected:
  TempDir Dir;
};

// Every height both ways, as PSF 2 and as packed PSF 1; the PSF carries the glyphs as
// they stand and the way back gives the very same file.
TEST_F(GlyfPsf, RoundTripEveryHeight) {
  struct Case {
    std::string Psf;
    std::vector<std::string> Options;
    int Version;
    bool Packed;
  };
  const Case cases[] = {
      {"OUT.PSF", {}, 1, false}, {"out.Psf.Gz", {"/1"}, 1, true}, {"V2.PSF", {"/psf2"}, 2, false}};
  for (uint32_t height = 1; height <= 32; ++height) {
    const std::string font = PatternBytes(256 * height, height);
    WriteHostFile("FONT.FNT", font);
    for (const Case& c : cases) {
      std::vector<std::string> args = {"FONT.FNT", c.Psf};
      args.insert(args.end(), c.Options.begin(), c.Options.end());
      ProgramResult r = RunProgram(GLYFPSF_BIN, args);
      EXPECT_EQ(r.Status, 0) << height << " " << c.Psf;
      EXPECT_EQ(r.Output, ToPsfOutput("FONT.FNT", c.Psf, height, c.Version)) << height << " " << c.Psf;
      std::string psf = c.Packed ? Gunzip(c.Psf) : ReadHostFile(c.Psf);
      std::string header = c.Version == 1 ? std::string("\x36\x04\x02", 3) + static_cast<char>(height)
                                          : Psf2Header(0, true, 256, height, height, 8);
      EXPECT_EQ(psf.substr(0, header.size()), header) << height << " " << c.Psf;
      EXPECT_TRUE(psf.substr(header.size(), font.size()) == font) << height << " " << c.Psf;

      std::filesystem::remove("BACK.FNT");
      r = RunProgram(GLYFPSF_BIN, {c.Psf, "BACK.FNT"});
      EXPECT_EQ(r.Status, 0) << height << " " << c.Psf;
      EXPECT_EQ(r.Output,
                ToFontOutput(c.Psf, "BACK.FNT",
                             "PSF version " + std::to_string(c.Version) + ", 256 glyphs of 8x" + std::to_string(height),
                             "code page 437, by the Unicode table", Blank({})))
          << height << " " << c.Psf;
      EXPECT_TRUE(ReadHostFile("BACK.FNT") == font) << height << " " << c.Psf;
    }
  }
}

// A .FON source has its header skipped and bytes past the glyphs left out; a .FON
// destination gets a blank header.
TEST_F(GlyfPsf, FonFilesBothWays) {
  const std::string glyphs = PatternBytes(256 * 14, 77);
  WriteHostFile("FONT.FON", PatternBytes(20, 5) + glyphs + "tail");
  ProgramResult r = RunProgram(GLYFPSF_BIN, {"FONT.FON", "FONT.PSF"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Output, ToPsfOutput("FONT.FON", "FONT.PSF", 14, 1));
  EXPECT_TRUE(ReadHostFile("FONT.PSF").substr(4, glyphs.size()) == glyphs);
  r = RunProgram(GLYFPSF_BIN, {"FONT.PSF", "BACK.FON"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(ReadHostFile("BACK.FON") == std::string(20, '\0') + glyphs);
  // From one .FON to another the header goes along.
  const std::string header = PatternBytes(20, 5);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FON", "COPY.FON"}).Status, 0);
  EXPECT_TRUE(ReadHostFile("COPY.FON") == header + glyphs);
}

// kbd's own reader accepts both versions and finds each code's code page 437
// character first on its glyph, each character on one glyph only, and U+FFFD.
TEST_F(GlyfPsf, PsfxtableListsTheCp437Characters) {
  WriteHostFile("FONT.FNT", PatternBytes(4096, 3));
  const std::vector<char32_t> ref = ReferenceCp437();
  for (const char* option : {"/1", "-1", "", "/PSF2", "/Psf1"}) {
    std::vector<std::string> args = {"FONT.FNT", "FONT.PSF"};
    if (*option != '\0') args.push_back(option);
    ASSERT_EQ(RunProgram(GLYFPSF_BIN, args).Status, 0) << option;
    std::map<int, std::vector<char32_t>> table = PsfxTable("FONT.PSF");
    ASSERT_EQ(table.size(), 256u) << option;
    std::map<char32_t, int> glyphOf;
    for (int code = 0; code < 256; ++code) {
      ASSERT_FALSE(table[code].empty()) << option << " code " << code;
      EXPECT_EQ(table[code][0], ref[code]) << option << " code " << code;
      for (char32_t ch : table[code]) EXPECT_TRUE(glyphOf.emplace(ch, code).second) << option << " " << int(ch);
    }
    EXPECT_EQ(glyphOf[0xFFFD], 0xFE) << option;
    EXPECT_EQ(ReadHostFile("FONT.PSF")[0] == '\x36', std::string(option) != "/PSF2") << option;
  }
}

// Real console fonts: every code gets the glyph that lists its character in the font's
// own table (as psfxtable reads it), among them the box drawing line on C4h and the
// full block on DBh; the closing message counts the codes left blank.
TEST_F(GlyfPsf, ConsoleFontsLandInCp437Order) {
  const std::vector<char32_t> ref = ReferenceCp437();
  for (const char* name : {"Lat15-Fixed16.psf.gz", "Uni2-VGA16.psf.gz"}) {
    const std::string path = ConsoleFonts + name;
    const std::string plain = Gunzip(path);
    ASSERT_FALSE(plain.empty()) << path;
    WriteHostFile("PLAIN.PSF", plain);
    std::map<int, std::vector<char32_t>> table = PsfxTable("PLAIN.PSF");
    std::vector<int> missing;
    const std::string expected = ExpectedCp437(plain, table, missing);
    const uint32_t glyphCount = plain[2] & 1 ? 512 : 256;

    ProgramResult r = RunProgram(GLYFPSF_BIN, {path, "CONSOLE.FNT"});
    EXPECT_EQ(r.Status, 0) << name;
    EXPECT_EQ(r.Output,
              ToFontOutput(path, "CONSOLE.FNT", "PSF version 1, " + std::to_string(glyphCount) + " glyphs of 8x16",
                           "code page 437, by the Unicode table", Blank(missing)))
        << name;
    const std::string font = ReadHostFile("CONSOLE.FNT");
    EXPECT_TRUE(font == expected) << name;
    for (auto [code, ch] : {std::pair{0xC4, U'\u2500'}, std::pair{0xDB, U'\u2588'}}) {
      auto holder = std::find_if(table.begin(), table.end(), [&](const auto& e) {
        return std::find(e.second.begin(), e.second.end(), ch) != e.second.end();
      });
      ASSERT_NE(holder, table.end()) << name << " " << code;
      EXPECT_EQ(font.substr(code * 16, 16), plain.substr(4 + holder->first * 16, 16)) << name << " " << code;
      EXPECT_NE(font.substr(code * 16, 16), std::string(16, '\0')) << name << " " << code;
    }
  }
}

// Every code page from a console font that covers it, into a font file and back into
// a console font: each character of the code page the console font has lands at its
// place (Python's table, not the C library's), the rest is listed blank with its
// character, and the PSF made from it is one psfxtable reads, PSF 1, each code's own
// character first on its glyph, no character on two glyphs, U+FFFD on one; read again
// it gives the same font file.
TEST_F(GlyfPsf, EveryCodePageFromAConsoleFontAndBack) {
  const std::vector<char32_t> cp437 = ReferenceCp437();
  struct Case {
    uint16_t Number;
    std::string Font;
    std::string Words;  // as the reports name the code page
  };
  const Case cases[] = {
      {850, "Lat15", "code page 850"},     {1252, "Lat15", "code page 1252"},  {852, "Lat2", "code page 852"},
      {1250, "Lat2", "code page 1250"},    {775, "Lat7", "code page 775"},     {20866, "CyrKoi", "KOI8-R"},
      {21866, "CyrKoi", "KOI8-U"},         {866, "CyrKoi", "code page 866"},   {855, "CyrSlav", "code page 855"},
      {1251, "CyrSlav", "code page 1251"}, {737, "Greek", "code page 737"},    {869, "Greek", "code page 869"},
      {864, "Arabic", "code page 864"},    {862, "Hebrew", "code page 862"},   {857, "Lat15", "code page 857"},
      {858, "Lat15", "code page 858"},     {860, "Lat15", "code page 860"},    {861, "Lat15", "code page 861"},
      {863, "Lat15", "code page 863"},     {865, "Lat15", "code page 865"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words + " from " + c.Font);
    const std::vector<char32_t> chars = PythonPage(c.Number, cp437);
    ASSERT_EQ(chars.size(), 256u) << "python3 and its codecs are needed";
    const std::string path = ConsoleFonts + c.Font + "-Fixed16.psf.gz";
    const std::string plain = Gunzip(path);
    ASSERT_FALSE(plain.empty()) << path;
    WriteHostFile("PLAIN.PSF", plain);
    const std::map<int, std::vector<char32_t>> table = PsfxTable("PLAIN.PSF");
    std::vector<int> missing;
    const std::string expected = ExpectedFont(plain, table, chars, c.Number, missing);
    const std::string option = "/CP:" + std::to_string(c.Number);

    ProgramResult r = RunProgram(GLYFPSF_BIN, {path, "CP.FNT", option});
    EXPECT_EQ(r.Status, 0);
    const uint32_t glyphCount = plain[2] & 1 ? 512 : 256;
    EXPECT_EQ(r.Output, ToFontOutput(path, "CP.FNT", "PSF version 1, " + std::to_string(glyphCount) + " glyphs of 8x16",
                                     c.Words + ", by the Unicode table", Blank(missing, chars)));
    const std::string font = ReadHostFile("CP.FNT");
    EXPECT_TRUE(font == expected);
    // The upper half, where the code pages differ, character by character.
    for (int code = 0x80; code < 256; ++code)
      for (const auto& [glyph, listed] : table)
        if (chars[code] != 0 && std::find(listed.begin(), listed.end(), chars[code]) != listed.end()) {
          EXPECT_EQ(font.substr(code * 16, 16), plain.substr(4 + glyph * 16, 16)) << "code " << code;
          break;
        }

    r = RunProgram(GLYFPSF_BIN, {"CP.FNT", "CP.PSF", option});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Output.find("PSF version 1 with a Unicode table for " + c.Words + "\r\n"), std::string::npos);
    const std::string psf = ReadHostFile("CP.PSF");
    EXPECT_EQ(psf.substr(0, 4), std::string("\x36\x04\x02\x10", 4));
    std::map<int, std::vector<char32_t>> made = PsfxTable("CP.PSF");
    std::map<char32_t, int> glyphOf;
    for (int code = 0; code < 256; ++code) {
      for (char32_t ch : made[code]) EXPECT_TRUE(glyphOf.emplace(ch, code).second) << "U+" << std::hex << int(ch);
      // A picture below space whose character the code page has as a letter leaves it there.
      const bool letterElsewhere =
          (code < 32 || code == 127) && std::find(chars.begin() + 32, chars.end(), chars[code]) != chars.end();
      if (chars[code] != 0 && !letterElsewhere) {
        ASSERT_FALSE(made[code].empty()) << "code " << code;
        EXPECT_EQ(made[code][0], chars[code]) << "code " << code;
      }
    }
    EXPECT_EQ(glyphOf.count(0xFFFD), 1u);

    std::filesystem::remove("BACK.FNT");
    r = RunProgram(GLYFPSF_BIN, {"CP.PSF", "BACK.FNT", option});
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(ReadHostFile("BACK.FNT") == font);
  }
}

// A PSF 2 written by kbd's psfxtable, with a sequence in its table, from the glyphs of a
// real font in their own order (/O): it reads as the real font does.
TEST_F(GlyfPsf, Psf2FromPsfxtableWithSequences) {
  const std::string plain = Gunzip(ConsoleFonts + "Lat15-Fixed16.psf.gz");
  WriteHostFile("LAT15.PSF", plain);
  ProgramResult r = RunProgram(GLYFPSF_BIN, {"LAT15.PSF", "OWN.FNT", "/o"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Output,
            ToFontOutput("LAT15.PSF", "OWN.FNT", "PSF version 1, 256 glyphs of 8x16", "the PSF's own (/O)", ""));
  EXPECT_TRUE(ReadHostFile("OWN.FNT") == plain.substr(4, 4096));
  ASSERT_EQ(RunProgram(GLYFPSF_BIN, {"OWN.FNT", "OWN.PSF", "/PSF2"}).Status, 0);

  ASSERT_EQ(RunProgram("/usr/bin/psfxtable", {"-i", "LAT15.PSF", "-ot", "LAT15.TAB"}).Status, 0);
  std::string listing = ReadHostFile("LAT15.TAB");
  size_t a = listing.find("\n0x041\tU+0041");
  ASSERT_NE(a, std::string::npos);
  listing.insert(a + 13, " U+0041,U+030a");
  WriteHostFile("LAT15.TAB", listing);
  ASSERT_EQ(RunProgram("/usr/bin/psfxtable", {"-i", "OWN.PSF", "-it", "LAT15.TAB", "-o", "SEQ.PSF"}).Status, 0);
  const std::string seq = ReadHostFile("SEQ.PSF");
  ASSERT_EQ(seq.substr(0, 4), Word(0x864AB572));

  std::vector<int> missing;
  const std::string expected = ExpectedCp437(plain, PsfxTable("LAT15.PSF"), missing);
  r = RunProgram(GLYFPSF_BIN, {"SEQ.PSF", "SEQ.FNT"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Output, ToFontOutput("SEQ.PSF", "SEQ.FNT", "PSF version 2, 256 glyphs of 8x16",
                                   "code page 437, by the Unicode table", Blank(missing)));
  EXPECT_TRUE(ReadHostFile("SEQ.FNT") == expected);
}

// Glyphs past 255 reach their codes through the table; without a table, or with /O,
// the first 256 glyphs stand as they are.
TEST_F(GlyfPsf, TableOrOwnOrder) {
  std::string mapped;  // glyph 256 + c lists the character of code c; glyphs 0 to 255 none
  for (int g = 0; g < 256; ++g) mapped += '\xFF';
  const std::vector<char32_t> ref = ReferenceCp437();
  for (int code = 0; code < 256; ++code) {
    if (code == 'A') {
      mapped += '\xFF';  // no glyph for "A"
      continue;
    }
    AppendUtf8(mapped, ref[code]);
    if (code == 'B') mapped += 'C';  // an earlier claim on "C": the first glyph wins
    mapped += '\xFF';
  }
  std::string ownOrder, byTable;
  for (uint32_t g = 0; g < 256; ++g) ownOrder += FixtureGlyph(g, 8);
  for (uint32_t code = 0; code < 256; ++code)
    byTable += code == 'A' ? std::string(8, '\0') : FixtureGlyph(256 + (code == 'C' ? 'B' : code), 8);
  struct Case {
    std::string Psf;
    std::vector<std::string> Options;
    std::string What;
    std::string Order;
    std::string Closing;
    std::string Font;
  };
  const Case cases[] = {
      {Psf2(512, 8, mapped),
       {},
       "PSF version 2, 512 glyphs of 8x8",
       "code page 437, by the Unicode table",
       Blank({'A'}),
       byTable},
      {Psf2(512, 8, mapped), {"/O"}, "PSF version 2, 512 glyphs of 8x8", "the PSF's own (/O)", "", ownOrder},
      {Psf2(300, 8, ""), {}, "PSF version 2, 300 glyphs of 8x8", "the PSF's own (no Unicode table)", "", ownOrder},
      // /O does not read the table, so a damaged one is no obstacle.
      {Psf2(256, 8, "\x80\xFF"), {"-o"}, "PSF version 2, 256 glyphs of 8x8", "the PSF's own (/O)", "", ownOrder},
  };
  for (const Case& c : cases) {
    WriteHostFile("SOURCE.PSF", c.Psf);
    std::vector<std::string> args = {"SOURCE.PSF", "OUT.FNT"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    ProgramResult r = RunProgram(GLYFPSF_BIN, args);
    EXPECT_EQ(r.Status, 0) << c.Order;
    EXPECT_EQ(r.Output, ToFontOutput("SOURCE.PSF", "OUT.FNT", c.What, c.Order, c.Closing)) << c.Order;
    EXPECT_TRUE(ReadHostFile("OUT.FNT") == c.Font) << c.Order;
  }
}

// A packed font of several gzip members reads as gzip -dc gives it: the members one
// after the other, zeros after the last one taken for padding. Anything else after
// a member is refused rather than read in part.
TEST_F(GlyfPsf, GzipOfSeveralMembers) {
  const std::string font = PatternBytes(256 * 14, 31);
  WriteHostFile("FONT.FNT", font);
  ASSERT_EQ(RunProgram(GLYFPSF_BIN, {"FONT.FNT", "FONT.PSF"}).Status, 0);
  const std::string psf = ReadHostFile("FONT.PSF");
  // Four members: the first 5 bytes, up to the middle, the rest, and an empty one.
  const size_t cuts[] = {0, 5, psf.size() / 2, psf.size(), psf.size()};
  std::string members;
  for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
    WriteHostFile("PART", psf.substr(cuts[i], cuts[i + 1] - cuts[i]));
    members += RunProgram("/bin/gzip", {"-c", "-n", "PART"}).Output;
  }
  struct Case {
    std::string Tail;
    int Status;
  };
  const Case cases[] = {{"", 0}, {std::string(512, '\0'), 0}, {"junk", 5}, {std::string(8, '\0') + "\x1F", 5}};
  for (const Case& c : cases) {
    WriteHostFile("PACKED.PSF.GZ", members + c.Tail);
    if (c.Status == 0) {
      ASSERT_TRUE(Gunzip("PACKED.PSF.GZ") == psf);  // gzip -dc agrees
    }
    std::filesystem::remove("BACK.FNT");
    ProgramResult r = RunProgram(GLYFPSF_BIN, {"PACKED.PSF.GZ", "BACK.FNT"});
    EXPECT_EQ(r.Status, c.Status) << c.Tail.size();
    if (c.Status == 0) {
      EXPECT_TRUE(ReadHostFile("BACK.FNT") == font) << c.Tail.size();
    } else {
      EXPECT_FALSE(std::filesystem::exists("BACK.FNT")) << c.Tail.size();
    }
  }
}

// Every refusal has its own status and message, and comes before the destination is
// touched: an existing one keeps its content.
TEST_F(GlyfPsf, Refusals) {
  const std::string font = PatternBytes(4096, 9);
  WriteHostFile("FONT.FNT", font);
  std::filesystem::create_hard_link("FONT.FNT", "LINK.PSF");
  std::filesystem::create_symlink("FONT.FNT", "SYMLINK.PSF.GZ");
  std::filesystem::create_directory("DIR.PSF");
  std::filesystem::create_directory("DIR.FNT");
  std::filesystem::copy_file(ConsoleFonts + "Uni1-VGA28x16.psf.gz", "WIDE.PSF.GZ");
  const std::string psf1Table = [] {
    std::string t;
    for (int g = 0; g < 256; ++g) t += std::string("\x41\x00\xFF\xFF", 4);
    return t;
  }();
  struct Fixture {
    std::string Name;
    std::string Bytes;
  };
  const Fixture fixtures[] = {
      {"JUNK.PSF", "this is no font at all, only text"},
      {"EMPTY.PSF", ""},
      {"SHORT.PSF", Psf2(256, 16, "").substr(0, 32 + 255 * 16)},
      {"VERSION.PSF", Psf2(256, 16, "", 8, 1)},
      {"SIZE.PSF", Psf2(256, 16, "", 8, 0, 15)},
      {"BROKEN.PSF.GZ", "\x1F\x8B\x08\x00garbage that does not inflate"},
      {"NARROW.PSF", Psf2(256, 16, "", 7)},
      {"TALL.PSF", Psf2(256, 33, "")},
      {"FLAT.PSF", std::string("\x36\x04\x00\x00", 4) + std::string(256, '\0')},
      {"TALL.FNT", std::string(33 * 256, '\0')},
      {"FLAT.FNT", std::string(255, '\0')},
      {"FLAT.FON", std::string(19, '\0')},
      {"FEW.PSF", Psf2(255, 16, Psf2Table(255, U'A'))},
      {"UNENDED.PSF", WithoutLastByte(Psf2(256, 8, Psf2Table(256, U'A')))},
      {"STRAY.PSF", Psf2(256, 8, "\x80\xFF" + Psf2Table(255, U'A'))},
      {"OVERLONG.PSF", Psf2(256, 8, "\xC0\x80\xFF" + Psf2Table(255, U'A'))},
      {"SURROGATE.PSF", Psf2(256, 8, "\xED\xA0\x80\xFF" + Psf2Table(255, U'A'))},
      {"UNENDED1.PSF", WithoutLastByte(std::string("\x36\x04\x02\x08", 4) + std::string(2048, '\0') + psf1Table)},
  };
  for (const Fixture& f : fixtures) WriteHostFile(f.Name, f.Bytes);

  const std::string direction = "Error: One file must be .FNT or .FON, the other .PSF or .PSF.GZ!";
  const std::string notPsf = "Error: Source is not a PSF font!";
  const std::string height = "Error: Source height is not 1 to 32 rows!";
  const std::string damaged = "Error: Unicode table of the source is damaged!";
  const std::string same = "Error: Source and destination are the same file!";
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  const Case cases[] = {
      {{}, 1, Syntax},
      {{"FONT.FNT"}, 1, Syntax},
      {{"FONT.FNT", "KEEP.PSF", "/X"}, 1, Syntax},
      {{"FONT.FNT", "KEEP.PSF", "/1O"}, 1, Syntax},
      {{"FONT.FNT", "KEEP.PSF", "/9"}, 1, Syntax},
      {{"FONT.FNT", "KEEP.PSF", "/NAME:Mine"}, 1, Syntax},
      // the name as typed and the host's reason
      {{"MISSING.PSF", "KEEP.FNT"}, 2, "Error: Cannot open Source File MISSING.PSF: not found"},
      {{"DIR.PSF", "KEEP.FNT"}, 2, "Error: Cannot open Source File DIR.PSF: access denied"},
      {{"NODIR/FONT.PSF", "KEEP.FNT"}, 2, "Error: Cannot open Source File NODIR/FONT.PSF: no such folder"},
      {{"FONT.FNT", "DIR.PSF"}, 3, "Error: Cannot create Destination File DIR.PSF: access denied"},
      {{"FONT.FNT", "NODIR/OUT.PSF"}, 3, "Error: Cannot create Destination File NODIR/OUT.PSF: no such folder"},
      {{"FONT.FNT", "KEEP.FNT"}, 4, direction},
      {{"JUNK.PSF", "KEEP.PSF"}, 4, direction},
      {{"FONT.FNT", "KEEP.TXT"}, 4, direction},
      {{"FONT.FNT", "KEEP.GZ"}, 4, direction},
      {{"JUNK.PSF", "KEEP.FNT"}, 5, notPsf},
      {{"EMPTY.PSF", "KEEP.FNT"}, 5, notPsf},
      {{"SHORT.PSF", "KEEP.FNT"}, 5, notPsf},
      {{"VERSION.PSF", "KEEP.FNT"}, 5, notPsf},
      {{"SIZE.PSF", "KEEP.FNT"}, 5, notPsf},
      {{"BROKEN.PSF.GZ", "KEEP.FNT"}, 5, notPsf},
      {{"WIDE.PSF.GZ", "KEEP.FNT"}, 6, "Error: Source glyphs are not 8 pixels wide!"},
      {{"NARROW.PSF", "KEEP.FNT"}, 6, "Error: Source glyphs are not 8 pixels wide!"},
      {{"TALL.PSF", "KEEP.FNT"}, 7, height},
      {{"FLAT.PSF", "KEEP.FNT"}, 7, height},
      {{"TALL.FNT", "KEEP.PSF"}, 7, height},
      {{"FLAT.FNT", "KEEP.PSF"}, 7, height},
      {{"FLAT.FON", "KEEP.PSF"}, 7, height},
      {{"FEW.PSF", "KEEP.FNT"}, 8, "Error: Source has fewer than 256 glyphs!"},
      {{"UNENDED.PSF", "KEEP.FNT"}, 9, damaged},
      {{"STRAY.PSF", "KEEP.FNT"}, 9, damaged},
      {{"OVERLONG.PSF", "KEEP.FNT"}, 9, damaged},
      {{"SURROGATE.PSF", "KEEP.FNT"}, 9, damaged},
      {{"UNENDED1.PSF", "KEEP.FNT"}, 9, damaged},
      {{"FONT.FNT", "LINK.PSF"}, 10, same},
      {{"FONT.FNT", "symlink.psf.gz"}, 10, same},
  };
  for (const Case& c : cases) {
    for (const char* keep : {"KEEP.PSF", "KEEP.FNT", "KEEP.TXT", "KEEP.GZ"}) WriteHostFile(keep, "keep");
    ProgramResult r = RunProgram(GLYFPSF_BIN, c.Args);
    const std::string label = c.Args.empty() ? "(none)" : c.Args[0] + " " + (c.Args.size() > 1 ? c.Args[1] : "");
    EXPECT_EQ(r.Status, c.Status) << label;
    EXPECT_EQ(r.Output, Banner(Title) + c.Message + "\r\n\r\n") << label;
    for (const char* keep : {"KEEP.PSF", "KEEP.FNT", "KEEP.TXT", "KEEP.GZ"})
      EXPECT_EQ(ReadHostFile(keep), "keep") << label << " " << keep;
    EXPECT_FALSE(std::filesystem::exists("OUT.PSF")) << label;
    EXPECT_EQ(ReadHostFile("FONT.FNT"), font) << label;
  }
}

// A destination that fills the disk ends the run with the run-time error report.
// A full disk ends the run with the run-time error and leaves the destination as it
// was: an old file whole, or no file (and no half-written one beside it).
TEST_F(GlyfPsf, DiskFull) {
  WriteHostFile("FONT.FNT", PatternBytes(4096, 4));
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old file" : "a new file");
    if (old) WriteHostFile("OUT.PSF", "old");
    ProgramResult r = RunProgram(GLYFPSF_BIN, {"FONT.FNT", "OUT.PSF"}, 1000);
    EXPECT_EQ(r.Status, 101);
    EXPECT_EQ(r.Output, ToPsfWorking("FONT.FNT", "OUT.PSF", 16, 1) + "Runtime error 101 at 0000:02B8.\r\n");
    EXPECT_EQ(SortedNames("."), old ? (std::vector<std::string>{"FONT.FNT", "OUT.PSF"})
                                    : std::vector<std::string>{"FONT.FNT"});
    if (old) {
      EXPECT_EQ(ReadHostFile("OUT.PSF"), "old");
    }
  }
}

}  // namespace
