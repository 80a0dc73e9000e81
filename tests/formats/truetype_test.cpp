#include "formats/truetype.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "formats/pixeloutline.h"
#include "support/testpc.h"

namespace {

std::array<char32_t, 256> Cp437Characters() {
  std::array<char32_t, 256> characters;
  for (int code = 0; code < 256; ++code) characters[code] = NumberOfCode(code, PageOrDefault(DefaultCodePage), false);
  return characters;
}

Cp437Font BuiltinFont(uint32_t height) {
  std::ifstream in(std::string(TEST_SOURCE_DIR) + "/../src/fontdata/builtin-8x" + std::to_string(height) + ".bin",
                   std::ios::binary);
  Cp437Font font;
  StartCp437Font(font, height, true);
  in.read(reinterpret_cast<char*>(font.Glyphs.data()), static_cast<std::streamsize>(font.Glyphs.size()));
  EXPECT_TRUE(in.good());
  return font;
}

// Pseudo-random rows: every way pixels can meet, corners alone included. The full
// block (DBh) stays solid, marking where text starts on a screenshot.
Cp437Font NoiseFont(uint32_t height, uint32_t seed) {
  Cp437Font font;
  StartCp437Font(font, height, true);
  for (uint8_t& row : font.Glyphs) {
    seed = seed * 1103515245 + 12345;
    row = static_cast<uint8_t>(seed >> 23);
  }
  std::fill_n(font.Glyphs.begin() + 0xDB * height, height, 0xFF);
  return font;
}

struct FontCase {
  const char* Name;
  Cp437Font Font;
  bool NineDot;
};

// The fonts every check runs on: the built-in ones, and noise of heights from the
// smallest to the largest, some codes left unplaced, one with 9-pixel cells.
std::vector<FontCase> FontCases() {
  std::vector<FontCase> cases = {
      {"builtin16", BuiltinFont(16), false}, {"builtin14", BuiltinFont(14), false},
      {"noise8", NoiseFont(8, 1), false},    {"noise13", NoiseFont(13, 2), false},
      {"noise32", NoiseFont(32, 3), true},   {"noise1", NoiseFont(1, 4), false},
  };
  for (int code : {0x01, 0x41, 0x7F, 0xFF}) cases[3].Font.Placed[code] = false;
  return cases;
}

std::vector<uint8_t> Written(const FontCase& c, bool bitmap) {
  std::vector<uint8_t> bytes;
  const bool made = bitmap ? WriteOpenTypeBitmap(c.Font, Cp437Characters(), c.Name, c.NineDot, bytes)
                           : WriteTrueType(c.Font, Cp437Characters(), c.Name, c.NineDot, bytes);
  EXPECT_TRUE(made) << c.Name;
  return bytes;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

uint32_t SumOfWords(const std::vector<uint8_t>& b, size_t at, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += uint32_t{b[at + i]} << (24 - 8 * (i % 4));
  return sum;
}

std::string Picture(const std::vector<bool>& pixels, int width) {
  std::string text;
  for (size_t i = 0; i < pixels.size(); ++i) text += (pixels[i] ? "#" : ".") + std::string(i % width == size_t(width - 1) ? "\n" : "");
  return text;
}

// Twice the area a contour encloses, positive for counter-clockwise (y upwards).
int64_t TwiceArea(const GlyphOutline& outline, size_t contour) {
  const size_t first = contour == 0 ? 0 : outline.ContourEnds[contour - 1] + 1, last = outline.ContourEnds[contour];
  int64_t area = 0;
  for (size_t i = first; i <= last; ++i) {
    const OutlinePoint& a = outline.Points[i];
    const OutlinePoint& b = outline.Points[i == last ? first : i + 1];
    area += int64_t{a.X} * b.Y - int64_t{b.X} * a.Y;
  }
  return area;
}

struct TraceCase {
  const char* Name;
  int Width;
  std::vector<const char*> Rows;
  size_t Contours;
  size_t Points;
  int64_t Notches;  // unit squares cut where pixels meet only at a corner
};

TEST(PixelOutline, TracesEachAreaWithItsHolesApartAtCorners) {
  const TraceCase cases[] = {
      {"one pixel", 1, {"#"}, 1, 4, 0},
      {"a block", 3, {"###", "###"}, 1, 4, 0},
      {"an L", 2, {"#.", "##"}, 1, 6, 0},
      {"a ring", 3, {"###", "#.#", "###"}, 2, 8, 0},
      {"corners meeting", 2, {"#.", ".#"}, 2, 4 + 6, 1},
      {"corners meeting the other way", 2, {".#", "#."}, 2, 4 + 6, 1},
      // The hole reaches the outside through the corner: one contour, passing there twice.
      {"a hole open at a corner", 3, {"##.", "#.#", "###"}, 1, 10 + 2, 1},
      {"a checkerboard", 3, {"#.#", ".#.", "#.#"}, 5, 5 * 4 + 4 * 2, 4},
      {"a diamond ring", 3, {".#.", "#.#", ".#."}, 4, 4 * 4 + 4 * 2, 4},
      {"blank", 2, {"..", ".."}, 0, 0, 0},
  };
  constexpr int Unit = 64;
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int height = static_cast<int>(c.Rows.size());
    std::vector<bool> pixels;
    for (const char* row : c.Rows) {
      for (int x = 0; x < c.Width; ++x) pixels.push_back(row[x] == '#');
    }
    GlyphOutline outline;
    TracePixels(pixels, c.Width, height, Unit, 1, outline);
    EXPECT_EQ(outline.ContourEnds.size(), c.Contours);
    EXPECT_EQ(outline.Points.size(), c.Points);
    // The pixel centres inside are the pixels.
    const std::vector<bool> drawn = PixelsInside(outline, c.Width, height, Unit, 1);
    EXPECT_EQ(Picture(drawn, c.Width), Picture(pixels, c.Width));
    // No point is shared by two contours or twice by one: nothing touches.
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const OutlinePoint& p : outline.Points) EXPECT_TRUE(seen.insert({p.X, p.Y}).second) << p.X << "," << p.Y;
    // Every side runs along an axis; the areas add up to the pixels less one unit
    // square a corner meeting, outer contours clockwise and holes the other way.
    int64_t area = 0;
    size_t start = 0;
    for (size_t contour = 0; contour < outline.ContourEnds.size(); ++contour) {
      for (size_t i = start; i <= outline.ContourEnds[contour]; ++i) {
        const OutlinePoint& a = outline.Points[i];
        const OutlinePoint& b = outline.Points[i == outline.ContourEnds[contour] ? start : i + 1];
        EXPECT_TRUE((a.X == b.X) != (a.Y == b.Y)) << "side " << i;
      }
      area -= TwiceArea(outline, contour);
      start = outline.ContourEnds[contour] + 1u;
    }
    int64_t pixelCount = 0;
    for (bool on : pixels) pixelCount += on;
    EXPECT_EQ(area, 2 * (pixelCount * Unit * Unit - c.Notches)) << "the outline is not clockwise around its ink";
  }
}

TEST(TrueType, BaselineLiesUnderTheLetterH) {
  Cp437Font blankH = NoiseFont(13, 5);
  std::fill_n(blankH.Glyphs.begin() + 'H' * 13, 13, 0);
  Cp437Font lowH = BuiltinFont(16);
  lowH.Glyphs['H' * 16 + 15] = 0x81;
  const std::pair<Cp437Font, uint32_t> cases[] = {
      {BuiltinFont(16), 4}, {BuiltinFont(14), 3}, {blankH, 3}, {lowH, 0}};
  for (const auto& [font, below] : cases) EXPECT_EQ(RowsBelowBaseline(font), below) << font.Height;
}

TEST(TrueType, ReadsBackWhatItWrites) {
  for (const FontCase& c : FontCases()) {
    for (bool bitmap : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (bitmap ? " .otb" : " .ttf"));
      const std::vector<uint8_t> bytes = Written(c, bitmap);
      // The whole file and each table add up as the directory and head say.
      EXPECT_EQ(SumOfWords(bytes, 0, bytes.size()), 0xB1B0AFBAu);
      for (size_t record = 12; record < 12 + 16 * size_t{bytes[5]}; record += 16) {
        uint32_t sum = SumOfWords(bytes, Be32(bytes, record + 8), Be32(bytes, record + 12));
        if (Be32(bytes, record) == 0x68656164) sum -= Be32(bytes, Be32(bytes, record + 8) + 8);  // head
        EXPECT_EQ(sum, Be32(bytes, record + 4)) << "table at " << record;
      }
      Cp437Font back;
      TrueTypeFacts facts;
      ASSERT_EQ(ReadTrueType(bytes, back, Cp437Characters(), facts), FontOk);
      EXPECT_EQ(facts.Bitmap, bitmap);
      EXPECT_EQ(facts.NineDot, c.NineDot);
      EXPECT_EQ(facts.Family, c.Name);
      EXPECT_EQ(back.Height, c.Font.Height);
      EXPECT_EQ(back.Placed, c.Font.Placed);
      for (int code = 0; code < 256; ++code) {
        if (!c.Font.Placed[code]) continue;
        for (uint32_t row = 0; row < c.Font.Height; ++row) {
          const size_t at = code * c.Font.Height + row;
          ASSERT_EQ(back.Glyphs[at], c.Font.Glyphs[at]) << "code " << code << " row " << row;
        }
      }
    }
  }
}

TEST(TrueType, ReadsBackTheFamilyAsWritten) {
  for (const char* family : {"Sixteen Ré", "Past the plane 😀", ""}) {
    for (bool bitmap : {false, true}) {
      const FontCase c = {family, BuiltinFont(16), false};
      Cp437Font back;
      TrueTypeFacts facts;
      ASSERT_EQ(ReadTrueType(Written(c, bitmap), back, Cp437Characters(), facts), FontOk) << family;
      EXPECT_EQ(facts.Family, family) << bitmap;
    }
  }
}

TEST(TrueType, RefusesFontsItCannotHold) {
  struct Case {
    const char* Name;
    uint32_t Height;
    int Code;
    char32_t Character;
  };
  const Case cases[] = {
      {"no rows", 0, 0, 0},
      {"too tall", 33, 0, 0},
      {"two codes, one character", 16, 'B', U'A'},
      {"the character that ends the map", 16, 'A', 0xFFFF},
      {"past the first plane", 16, 'A', 0x1F600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Cp437Font font;
    StartCp437Font(font, c.Height, true);
    std::array<char32_t, 256> characters = Cp437Characters();
    characters[c.Code] = c.Character == 0 ? characters[c.Code] : c.Character;
    std::vector<uint8_t> out;
    EXPECT_FALSE(WriteTrueType(font, characters, "F", false, out));
    EXPECT_FALSE(WriteOpenTypeBitmap(font, characters, "F", false, out));
    EXPECT_TRUE(out.empty());
  }
  // A code left unplaced takes no character, so it cannot clash.
  Cp437Font font = BuiltinFont(16);
  font.Placed['B'] = false;
  std::array<char32_t, 256> characters = Cp437Characters();
  characters['B'] = U'A';
  std::vector<uint8_t> out;
  EXPECT_TRUE(WriteTrueType(font, characters, "F", false, out));
}

TEST(TrueType, RefusesDamagedFiles) {
  const FontCase c = FontCases()[2];
  for (bool bitmap : {false, true}) {
    SCOPED_TRACE(bitmap ? ".otb" : ".ttf");
    const std::vector<uint8_t> good = Written(c, bitmap);
    Cp437Font font;
    TrueTypeFacts facts;
    // Cut anywhere: the directory, a table's middle, the last byte.
    for (size_t size : {size_t{0}, size_t{11}, size_t{60}, good.size() / 2, good.size() - 1}) {
      const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
      EXPECT_EQ(ReadTrueType(cut, font, Cp437Characters(), facts), FontNotKind) << size;
    }
    // Any byte changed, each of the directory's and the first tables', then a sample of
    // the rest: a refusal or some font, never a read out of bounds.
    for (size_t at = 0; at < good.size(); at += at < 512 ? 1 : 53) {
      std::vector<uint8_t> bent = good;
      bent[at] ^= 0xA5;
      ReadTrueType(bent, font, Cp437Characters(), facts);
    }
  }
}

// The checks by the tools that use these fonts: each case's files, its glyphs and
// its characters written to a folder of their own.
struct ToolFiles {
  TempDir Dir;
  std::string Glyphs, Characters;
  std::string Font(const FontCase& c, bool bitmap) const {
    return (Dir.Path / (std::string(c.Name) + (bitmap ? ".otb" : ".ttf"))).string();
  }
};

void WriteToolFiles(const FontCase& c, ToolFiles& files) {
  for (bool bitmap : {false, true}) {
    const std::vector<uint8_t> bytes = Written(c, bitmap);
    files.Dir.Write(files.Font(c, bitmap), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  files.Glyphs = (files.Dir.Path / (std::string(c.Name) + ".bin")).string();
  files.Dir.Write(files.Glyphs, std::string_view(reinterpret_cast<const char*>(c.Font.Glyphs.data()), c.Font.Glyphs.size()));
  std::string lines;
  for (int code = 0; code < 256; ++code) {
    char line[16];
    std::snprintf(line, sizeof line, "%X\n", static_cast<unsigned>(Cp437Characters()[code]));
    lines += c.Font.Placed[code] ? line : "-\n";
  }
  files.Characters = (files.Dir.Path / (std::string(c.Name) + ".chars")).string();
  files.Dir.Write(files.Characters, lines);
}

// The Python with Debian's modules: a python3 earlier on the PATH may be another one.
std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string Script(const char* name) { return std::string(TEST_SOURCE_DIR) + "/formats/" + name; }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A command's output, both streams, and whether it succeeded.
bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  return pclose(pipe) == 0;
}

bool Have(const std::string& command) {
  std::string output;
  return RunCommand(command, output);
}

TEST(TrueTypeTools, FreeTypeDrawsEveryGlyphAsItsBitmap) {
  if (!Have(Python() + " -c 'import freetype'")) GTEST_SKIP() << "python3-freetype is not installed";
  for (const FontCase& c : FontCases()) {
    ToolFiles files;
    WriteToolFiles(c, files);
    for (bool bitmap : {false, true}) {
      std::string output;
      EXPECT_TRUE(RunCommand(Python() + " " + Script("render_check.py") + " " + files.Font(c, bitmap) + " " + files.Glyphs +
                          " " + std::to_string(c.Font.Height) + (c.NineDot ? " 9 " : " 8 ") + files.Characters,
                      output))
          << files.Font(c, bitmap) << "\n" << output;
    }
  }
}

TEST(TrueTypeTools, FontToolsReadsAndSavesAgain) {
  if (!Have(Python() + " -c 'import fontTools'")) GTEST_SKIP() << "python3-fonttools is not installed";
  for (const FontCase& c : FontCases()) {
    ToolFiles files;
    WriteToolFiles(c, files);
    for (bool bitmap : {false, true}) {
      std::string output;
      EXPECT_TRUE(RunCommand(Python() + " " + Script("fonttools_check.py") + " " + files.Font(c, bitmap) + " " + c.Name, output))
          << files.Font(c, bitmap) << "\n" << output;
    }
  }
}

TEST(TrueTypeTools, FontconfigFindsTheFamilyMonospaced) {
  if (!Have("command -v fc-scan")) GTEST_SKIP() << "fontconfig is not installed";
  // A family name with a space and a letter beyond ASCII, as a file's name may give.
  FontCase c = FontCases()[0];
  c.Name = "Sixteen Ré";
  ToolFiles files;
  WriteToolFiles(c, files);
  for (bool bitmap : {false, true}) {
    std::string output;
    ASSERT_TRUE(RunCommand("fc-scan --format '%{family}|%{spacing}|%{pixelsize}\\n' " + Quoted(files.Font(c, bitmap)), output))
        << output;
    // The bitmap font has one size, the scalable one any.
    EXPECT_EQ(output, std::string("Sixteen Ré|100|") + (bitmap ? "16" : "") + "\n");
  }
}

TEST(TrueTypeTools, FontForgeValidatesTheOutlines) {
  if (!Have("command -v fontforge")) GTEST_SKIP() << "fontforge is not installed";
  for (const FontCase& c : FontCases()) {
    ToolFiles files;
    WriteToolFiles(c, files);
    std::string output;
    EXPECT_TRUE(RunCommand("fontforge -quiet -lang=py -script " + Script("fontforge_check.py") + " " + files.Font(c, false), output))
        << c.Name << "\n" << output;
  }
}

TEST(TrueTypeTools, XtermDrawsTheInstalledFontPixelForPixel) {
  for (const char* tool : {"xterm", "Xvfb", "fc-cache", "/usr/bin/import", "/usr/bin/convert"}) {
    if (!Have(std::string("command -v ") + tool)) GTEST_SKIP() << tool << " is not installed";
  }
  // Real fonts only: xterm draws line drawing characters itself when the font's do
  // not reach the edges of their cells, as noise does not.
  std::vector<FontCase> cases = FontCases();
  cases.resize(2);
  cases[1].NineDot = true;
  for (const FontCase& c : cases) {
    ToolFiles files;
    WriteToolFiles(c, files);
    std::string output;
    EXPECT_TRUE(RunCommand("bash " + Script("xterm_check.sh") + " " + files.Font(c, false) + " " + c.Name + " " +
                        std::to_string(c.Font.Height) + (c.NineDot ? " 9 " : " 8 ") + files.Glyphs + " " +
                        files.Characters,
                    output))
        << c.Name << "\n" << output;
  }
}

}  // namespace
