// The editor's glyphs at their real size through the character generator, pastes
// between heights about an anchor, and the glyph as saved beside the edited one:
// key scripts against fonts in a temporary directory.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fonts/fonts.h"
#include "fontdata/font_tables.h"
#include "fonts/fontscreen.h"
#include "fonts/glyphedit.h"
#include "fonts/glyphscreen.h"
#include "host/pc.h"

namespace {

// The generator codes the sample uses: glyph - 2 to glyph + 2, then the glyph as saved.
constexpr int SampleFirst = 0x12;

struct EditorSampleTest : FontScreenTest {
  int Edit(std::string_view name, std::string_view keys) {
    return Run(keys, [&] { EditFont(name); });
  }
  // The generator's 32 rows of a code.
  std::vector<uint8_t> Generated(int code) const {
    return {Video.CharGen.begin() + code * MaxGlyphRows, Video.CharGen.begin() + (code + 1) * MaxGlyphRows};
  }
  // A glyph's rows as the generator holds them: blank below its height.
  static std::vector<uint8_t> AsGenerated(const std::vector<uint8_t>& font, int height, int glyph) {
    std::vector<uint8_t> rows(MaxGlyphRows, 0);
    for (int r = 0; r < height; ++r) rows[r] = font[glyph * height + r];
    return rows;
  }
};

// Every kind of change reaches the sample at once: its codes hold the glyph and its
// neighbours as edited, and the cells beside "True" write those codes.
TEST_F(EditorSampleTest, TrueSizeHoldsTheEditedGlyphAndItsNeighbours) {
  struct Case {
    const char* Keys;
    int Height;
    int Glyph;
  } cases[] = {
      {"", 16, 0},
      {"Space", 16, 0},
      {"G A Enter Right Space Down Space", 16, 65},
      {"G A Enter I", 8, 65},
      {"G A Enter I U", 8, 65},
      {"G A Enter I U R", 20, 65},
      {"G B Enter C PgUp V", 14, 67},
      {"G A Enter Click:31,6", 16, 65},
      {"PgDn Z", 16, 255},
      {"G A Enter Space T x", 16, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    Dir.Write("A.FNT", GlyphTable(c.Height));
    ASSERT_EQ(Edit("A.FNT", c.Keys), 124);
    ASSERT_EQ(std::stoi(ScreenChars(69, 6, 3)), c.Glyph);
    for (int i = 0; i < 5; ++i) {
      const int glyph = (c.Glyph + i - 2) & 255;
      EXPECT_EQ(Generated(SampleFirst + i), AsGenerated(FontBuffer, c.Height, glyph)) << glyph;
      EXPECT_EQ(ScreenChars(14 + i, 9, 1), std::string(1, static_cast<char>(SampleFirst + i)));
    }
    EXPECT_EQ(ScreenChars(5, 9, 8), "True   :");
    // The current glyph stands out in bright, its neighbours do not.
    EXPECT_EQ(VideoGetCell(15, 8).Attr & 0x08, 0x08);
    EXPECT_EQ(VideoGetCell(14, 8).Attr & 0x08, 0);
  }
}

// The codes the sample borrows are the screen font's again once the editor ends, and
// the rest of the generator is never touched.
TEST_F(EditorSampleTest, LeavingGivesTheGeneratorBack) {
  Dir.Write("A.FNT", GlyphTable(16));
  const auto before = Video.CharGen;
  ASSERT_EQ(Edit("A.FNT", "G A Enter Space"), 124);
  for (int code = 0; code < 256; ++code) {
    if (code >= SampleFirst && code < SampleFirst + 6) continue;
    ASSERT_EQ(Generated(code),
              std::vector<uint8_t>(before.begin() + code * MaxGlyphRows, before.begin() + (code + 1) * MaxGlyphRows))
        << code;
  }
  Use(AdapterVga);
  const auto start = Video.CharGen;
  ASSERT_EQ(Edit("A.FNT", "G A Enter Space Esc Y"), -1);
  EXPECT_TRUE(Video.CharGen == start);
}

// N steps the anchor round, V pastes about it: a glyph of a 16-row font whose capitals
// stand on row 12 goes into fonts of other heights, an 8-row one whose capitals stand
// on row 6, a 20-row one standing on row 15, and so on. Row r of the pasted glyph is
// row r + skip of the copy.
TEST_F(EditorSampleTest, PasteBetweenHeightsKeepsTheAnchor) {
  // Glyph g row r: the pattern, but capitals have no ink below their baseline.
  const auto font = [](int height, int baseline) {
    std::string table = GlyphTable(height);
    for (int g = 'A'; g <= 'Z'; ++g)
      for (int r = 0; r < height; ++r)
        table[g * height + r] = r <= baseline ? static_cast<char>(PatternByte(g, r) | 1) : '\0';
    return table;
  };
  struct Case {
    const char* Anchor;  // the N keys
    const char* Shown;
    int Height;
    int Skip;
  } cases[] = {
      {"", "top     ", 8, 0},         {"N", "centre  ", 8, 4},       {"N N", "bottom  ", 8, 8},
      {"n N n", "baseline", 8, 6},     {"N N N N", "top     ", 8, 0}, {"", "top     ", 20, 0},
      {"N", "centre  ", 20, -2},       {"N N", "bottom  ", 20, -4},   {"N N N", "baseline", 20, -3},
      // an odd row left over goes to the bottom, cut or added
      {"N", "centre  ", 13, 1},        {"N", "centre  ", 19, -1},
  };
  Dir.Write("A.FNT", font(16, 12));
  for (const auto& [height, baseline] : {std::pair{8, 6}, {20, 15}, {13, 9}, {19, 14}})
    Dir.Write("H" + std::to_string(height) + ".FNT", font(height, baseline));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Anchor) + " into " + std::to_string(c.Height));
    Use(AdapterVga);
    Clipboard = GlyphClipboard{};
    ASSERT_EQ(Edit("A.FNT", "G 200 Enter C"), 124);
    Use(AdapterVga);
    ASSERT_EQ(Edit("H" + std::to_string(c.Height) + ".FNT", std::string("G 100 Enter ") + c.Anchor + " V"), 124);
    EXPECT_EQ(ScreenChars(5, 7, 17), std::string("Fit    : ") + c.Shown);
    for (int r = 0; r < c.Height; ++r) {
      const int source = r + c.Skip;
      const uint8_t want = source >= 0 && source < 16 ? PatternByte(200, source) : 0;
      EXPECT_EQ(FontBuffer[100 * c.Height + r], want) << r;
    }
  }
}

// At the same height the glyphs come as copied, whatever the anchor; a font whose
// capitals are blank stands on its last row.
TEST_F(EditorSampleTest, PasteAtTheSameHeightAndIntoABlankFont) {
  Dir.Write("A.FNT", GlyphTable(16));
  Dir.Write("D.FNT", std::string(256 * 16, '\0'));
  Dir.Write("E.FNT", std::string(256 * 8, '\0'));
  ASSERT_EQ(Edit("A.FNT", "G 200 Enter C"), 124);
  EXPECT_EQ(FontBaseline(FontBuffer, 16), 15) << "the pattern's capitals have ink down to their last row";
  for (const char* anchor : {"", "N", "N N", "N N N"}) {
    SCOPED_TRACE(anchor);
    Use(AdapterVga);
    ASSERT_EQ(Edit("D.FNT", std::string(anchor) + " V"), 124);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(FontBuffer[r], PatternByte(200, r)) << r;
  }
  Use(AdapterVga);
  ASSERT_EQ(Edit("E.FNT", "N N N V"), 124);
  // The copy's baseline (its last row, 15) on the blank font's (7).
  for (int r = 0; r < 8; ++r) EXPECT_EQ(FontBuffer[r], PatternByte(200, r + 8)) << r;
}

// The baseline is the lowest row of ink that most capitals share: Q's tail does not count.
TEST_F(EditorSampleTest, BaselineOfTheBuiltInFonts) {
  struct Case {
    const uint8_t* Table;
    uint8_t Height;
    int Baseline;
  } cases[] = {{BuiltInTable16.data(), 16, 11}, {BuiltInTable14.data(), 14, 10}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> font(c.Table, c.Table + 256 * c.Height);
    EXPECT_EQ(FontBaseline(font, c.Height), c.Baseline) << int(c.Height);
  }
}

// K shows the glyph as last saved in a grid beside the edited one and at its real
// size under the sample; K again takes it away.
TEST_F(EditorSampleTest, CompareShowsTheGlyphAsSaved) {
  Dir.Write("A.FNT", GlyphTable(16));
  ASSERT_EQ(Edit("A.FNT", "G A Enter I K"), 124);
  for (int r = 0; r < 16; ++r) {
    ASSERT_EQ(ScreenChars(48, 5 + r, 8), BitPattern(PatternByte(65, r), ' ', FullBlock)) << r;
    ASSERT_EQ(ScreenChars(30, 5 + r, 8), BitPattern(static_cast<uint8_t>(~PatternByte(65, r)), ' ', FullBlock)) << r;
  }
  EXPECT_EQ(ScreenChars(49, 3, 5), "Saved");
  EXPECT_EQ(ScreenChars(5, 10, 8), "Saved  :");
  EXPECT_EQ(ScreenChars(16, 10, 1), std::string(1, static_cast<char>(SampleFirst + 5)));
  std::vector<uint8_t> saved(MaxGlyphRows, 0);
  for (int r = 0; r < 16; ++r) saved[r] = PatternByte(65, r);
  EXPECT_EQ(Generated(SampleFirst + 5), saved);

  // After F2 the saved glyph is the edited one.
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "G A Enter I K F2"), 124);
  for (int r = 0; r < 16; ++r)
    ASSERT_EQ(ScreenChars(48, 5 + r, 8), BitPattern(static_cast<uint8_t>(~PatternByte(65, r)), ' ', FullBlock)) << r;

  // In a tall font the saved grid shows the band the cursor is in.
  Use(AdapterVga);
  Dir.Write("T.FNT", GlyphTable(24));
  std::string down;
  for (int i = 0; i < 23; ++i) down += " Down";
  ASSERT_EQ(Edit("T.FNT", "k End" + down), 124);
  EXPECT_EQ(ScreenChars(48, 20, 8), BitPattern(PatternByte(255, 23), ' ', FullBlock));

  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "G A Enter I K K"), 124);
  EXPECT_EQ(ScreenChars(47, 4, 10), std::string(10, ' '));
  EXPECT_EQ(ScreenChars(48, 5, 8), std::string(8, ' '));
  EXPECT_EQ(ScreenChars(5, 10, 12), std::string(12, ' '));
}

// The second help page names N and K, and its last line still fits in the box.
TEST_F(EditorSampleTest, HelpNamesTheNewKeys) {
  Dir.Write("A.FNT", GlyphTable(16));
  ASSERT_EQ(Edit("A.FNT", "F1 PgDn"), 124);
  EXPECT_TRUE(ScreenShows("N         - Fit between heights: top/centre/bottom/baseline."));
  EXPECT_TRUE(ScreenShows("E / K     - Back as last saved / show it beside, or hide."));
  EXPECT_TRUE(ScreenHas(17, "the wheel steps through the glyphs."));
}

}  // namespace
