#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fonts/editor.h"
#include "fonts/fonts.h"
#include "fonts/fontscreen.h"

namespace {

namespace fs = std::filesystem;

struct NewFontTest : FontScreenTest {
  int EditNew(uint8_t height, std::string_view keys) {
    return Run(keys, [&] { EditNewFont(height); });
  }
};

// A file named NONAME.FNT is a font like any other; the name gives a new font only
// while no such file exists.
TEST_F(NewFontTest, RealNonameFileIsEdited) {
  const std::string font = GlyphTable(14);
  Dir.Write("NONAME.FNT", font);
  ASSERT_EQ(Run("", [] { EditFont("NONAME.FNT"); }), 124);
  EXPECT_EQ(MatrixHeight, 14);
  ASSERT_EQ(FontBuffer.size(), font.size());
  EXPECT_EQ(FontBuffer[20], static_cast<uint8_t>(font[20]));
  EXPECT_EQ(ScreenChars(30, 5, 8), BitPattern(static_cast<uint8_t>(font[0]), ' ', FullBlock));
  // Leaving without a change writes nothing; a save keeps the file's glyphs.
  Use(AdapterVga);
  ASSERT_EQ(Run("Esc", [] { EditFont("NONAME.FNT"); }), -1);
  EXPECT_EQ(Dir.Read("NONAME.FNT"), font);
  Use(AdapterVga);
  ASSERT_EQ(Run("Space F3 NONAME.FNT Enter Y Esc", [] { EditFont("NONAME.FNT"); }), -1);
  std::string edited = font;
  edited[0] = static_cast<char>(edited[0] ^ 0x80);
  EXPECT_EQ(Dir.Read("NONAME.FNT"), edited);
  // F2 saves the real file where it is, without asking for a name.
  Use(AdapterVga);
  ASSERT_EQ(Run("Space F2 Esc", [] { EditFont("NONAME.FNT"); }), -1);
  EXPECT_EQ(Dir.Read("NONAME.FNT"), font);
}

TEST_F(NewFontTest, EmptyFontOfExactlyTheHeight) {
  struct Case {
    AdapterKind Kind;
    uint8_t Before;  // the matrix height left by an earlier action
    uint8_t Height;
  } cases[] = {{AdapterVga, 16, 14}, {AdapterVga, 0, 1}, {AdapterVga, 13, 12}, {AdapterEga, 14, 16},
               {AdapterVga, 16, 32}, {AdapterEga, 255, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Height));
    Use(c.Kind);
    MatrixHeight = c.Before;
    Dir.Write("NONAME.FNT", GlyphTable(16));
    ASSERT_EQ(EditNew(c.Height, ""), 124);
    EXPECT_EQ(MatrixHeight, c.Height);
    EXPECT_EQ(FontBuffer.size(), 256u * c.Height);
    EXPECT_TRUE(std::all_of(FontBuffer.begin(), FontBuffer.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(ScreenHas(5, "8x" + std::to_string(c.Height)));
    EXPECT_EQ(Editor.FileName, "NONAME.FNT");
  }
}

TEST_F(NewFontTest, SaveAsksForANameAndKeepsTheExistingFile) {
  const std::string existing = GlyphTable(16);
  Dir.Write("NONAME.FNT", existing);
  ASSERT_EQ(EditNew(12, "Space F2"), 124);
  EXPECT_TRUE(ScreenHas(10, "Where to save the font"));
  Use(AdapterVga);
  ASSERT_EQ(EditNew(12, "Space F2 NONAME.FNT Enter Esc F3 TWELVE.FNT Enter Esc"), -1);
  EXPECT_EQ(Dir.Read("NONAME.FNT"), existing) << "Esc at the replace question";
  std::string expected(256 * 12, '\0');
  expected[0] = '\x80';
  EXPECT_EQ(Dir.Read("TWELVE.FNT"), expected);
}

// Rows past the grid's sixteen show in a band that follows the cursor.
TEST_F(NewFontTest, TallFontEditsItsLowestRow) {
  std::string keys;
  for (int i = 0; i < 31; ++i) keys += "Down ";
  ASSERT_EQ(EditNew(32, keys + "Right Space"), 124);
  EXPECT_EQ(std::stoi(ScreenChars(14, 5, 2)), 32);
  EXPECT_EQ(Video.CursorRow + 1, 16 + 4);  // the last row of the grid
  EXPECT_EQ(Video.CursorColumn + 1, 2 + 29);
  EXPECT_EQ(ScreenChars(30, 20, 8), " " + std::string(1, '\xDB') + "      ");
  EXPECT_TRUE(ScreenHas(20, "32)."));
  EXPECT_EQ(FontBuffer[31], 0x40);
  for (int row = 21; row <= 22; ++row) EXPECT_EQ(ScreenChars(30, row, 8).find('\xDB'), std::string::npos) << row;
  EXPECT_EQ(ScreenChars(23, 22, 23), "\xC4\xC4 rows 17-32 of 32 \xC4\xC4\xC4");

  Use(AdapterVga);
  ASSERT_EQ(EditNew(32, keys + "Space F2 TALL.FNT Enter Esc"), -1);
  std::string expected(256 * 32, '\0');
  expected[31] = '\x80';
  EXPECT_EQ(Dir.Read("TALL.FNT"), expected);
}

// The band follows the cursor down and back up, and its label says which rows show.
TEST_F(NewFontTest, BandFollowsTheCursorBothWays) {
  const std::string edge(3, '\xC4');
  struct Case {
    int Down, Up;
    int ScreenRow;  // of the cursor
    const char* Label;
  } cases[] = {
      {15, 0, 20, " rows 1-16 of 18 "}, {16, 0, 20, " rows 2-17 of 18 "}, {17, 0, 20, " rows 3-18 of 18 "},
      {17, 15, 5, " rows 3-18 of 18 "}, {17, 16, 5, " rows 2-17 of 18 "}, {30, 30, 5, " rows 1-16 of 18 "},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (int i = 0; i < c.Down; ++i) keys += "Down ";
    for (int i = 0; i < c.Up; ++i) keys += "Up ";
    SCOPED_TRACE(keys);
    Use(AdapterVga);
    ASSERT_EQ(EditNew(18, keys + "Space"), 124);
    const int row = std::min(c.Down, 17) - std::min(c.Up, std::min(c.Down, 17));
    EXPECT_EQ(FontBuffer[row], 0x80);
    EXPECT_EQ(Video.CursorRow + 1, c.ScreenRow);
    EXPECT_EQ(ScreenChars(30, c.ScreenRow, 1), "\xDB");
    EXPECT_EQ(ScreenChars(23, 22, 23), edge + c.Label + edge);
  }
}

}  // namespace
