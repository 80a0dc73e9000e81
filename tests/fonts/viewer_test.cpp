/*
 * Tests the font viewer and its helpers: the byte formatters, FontHeaderSize, which picks the
 * header size from a name's extension, and ViewFont. ViewFont reads a font as the loader does and
 * shows one glyph with each row in hex, binary, decimal and as pixels. ViewerTest runs it under a
 * key script until the keys run out, so its screen is still up when checked, and reads the shown
 * glyph number back from the screen. Screens are compared with golden files or cell by cell at
 * fixed columns and rows.
 */
#include <gtest/gtest.h>

#include "fonts/fonts.h"
#include "fonts/glyphscreen.h"
#include "fonts/fontscreen.h"
#include "toolkit/paths.h"

namespace {

TEST(ByteFormatters, HexBinaryDecimalAndPattern) {
  struct Case {
    uint8_t Byte;
    const char* Hex;
    const char* Bin;
    const char* Dec;
  } cases[] = {
      {0, "00", "00000000", "000"},   {9, "09", "00001001", "009"},   {10, "0A", "00001010", "010"},
      {99, "63", "01100011", "099"},  {100, "64", "01100100", "100"}, {129, "81", "10000001", "129"},
      {165, "A5", "10100101", "165"}, {255, "FF", "11111111", "255"},
  };
  for (const Case& c : cases) {
    // Hex is two upper-case digits, binary eight and decimal three with leading zeros: 165 gives
    // A5, 10100101 and 165.
    EXPECT_EQ(HexByte(c.Byte), c.Hex) << int(c.Byte);
    EXPECT_EQ(BinByte(c.Byte), c.Bin) << int(c.Byte);
    EXPECT_EQ(DecByte(c.Byte), c.Dec) << int(c.Byte);
  }
  // BitPattern writes its set character for each 1 bit from the high bit down and its clear
  // character for each 0, so 0x81 gives the set character at both ends.
  EXPECT_EQ(BitPattern(0x81, 0, 219), std::string("\xDB\0\0\0\0\0\0\xDB", 8));
  EXPECT_EQ(BitPattern(0x3C, '.', '#'), "..####..");
}

TEST(FontKind, ExtensionOfTheLastComponent) {
  struct Case {
    const char* Name;
    int Header;
  } cases[] = {
      {"A.FNT", 0},         {"A.FON", 20},          {"C:\\X.Y\\A.FON", 20}, {"A.FONT.FNT", 20},
      {"a.fnt", -1},        {"A.Fon", -1},          {"FNT", -1},            {"C:\\DIR.FNT\\A", -1},
      {"D:A.FNT", 0},       {"A.TXT", -1},
  };
  // The header is 0 for .FNT, 20 for .FON and -1 for any other name; the extension comes from the
  // first dot of the component after the last backslash, so A.FONT.FNT counts as .FON and
  // C:\DIR.FNT\A as none.
  for (const Case& c : cases) EXPECT_EQ(FontHeaderSize(c.Name), c.Header) << c.Name;
}

struct ViewerTest : FontScreenTest {
  // Views the file until the keys run out; the viewer then still shows its screen.
  void View(const std::string& name, std::string_view keys) {
    // 124 means ViewFont was still waiting for a key, that is, the viewer had not ended.
    ASSERT_EQ(Run(keys, [&] { ViewFont(name); }), 124);
  }
  // The glyph number stands right-aligned in three columns from column 69 of row 6.
  int ShownGlyph() { return std::stoi(ScreenChars(69, 6, 3)); }
};

TEST_F(ViewerTest, GoldenScreens) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Keys;
    const char* Golden;
  } cases[] = {
      // 'A': six steps of ten and five of one
      {"A16.FON", FonHeader + GlyphTable(16) + "tail", "PgUp PgUp PgUp PgUp PgUp PgUp Up Up Up Up Up", "viewer_fon16.txt"},
      {"B14.FNT", GlyphTable(14), "End", "viewer_fnt14.txt"},
      // glyph 0 carries the 8x16 mark: one set pixel at row 8, column 8
      {"MARKED.FNT", std::string(7, '\0') + '\x01' + std::string(4096 - 8, '\0'), "", "viewer_marked.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Use(AdapterVga);
    Dir.Write(c.Name, c.Bytes);
    View(c.Name, c.Keys);
    // The viewer leaves RedrawFlag set, so the main screen is drawn again after it.
    EXPECT_EQ(RedrawFlag, 1);
    ExpectGoldenScreen(c.Golden);
  }
}

TEST_F(ViewerTest, HeaderRowShowsTheFullPathHighlighted) {
  Dir.Write("A.FNT", GlyphTable(8));
  View("A.FNT", "");
  std::string path = ExpandPath("A.FNT");
  EXPECT_EQ(ScreenRowText(1).substr(0, 7 + path.size()), " File: " + path);
  // The label's column has attribute 0x17; from column 8 to the path's last character it is 0x1F.
  EXPECT_EQ(ScreenAttr(2, 1), 0x17);
  EXPECT_EQ(ScreenAttr(8, 1), 0x1F);
  EXPECT_EQ(ScreenAttr(7 + path.size(), 1), 0x1F);
  EXPECT_EQ(ScreenChars(61, 5, 11), "Matrix: 8x8");
}

TEST_F(ViewerTest, LongPathKeepsItsEndOnTheHeaderRow) {
  std::filesystem::path deep = Dir.Path;
  for (int i = 0; i < 9; ++i) deep /= "DIRECTRY";
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  Dir.Write((deep / "A.FNT").string(), GlyphTable(8));
  View("A.FNT", "");
  std::string path = ExpandPath("A.FNT");
  ASSERT_GT(path.size(), 73u);
  // Nine levels make the path longer than 73 characters; "File: ..." plus its last 70 characters
  // then fills 79 columns.
  EXPECT_EQ(ScreenChars(2, 1, 79), "File: ..." + path.substr(path.size() - 70));
  EXPECT_EQ(ScreenChars(1, 2, 1), "\xDA");  // the box's top edge stays whole
  // The current directory is moved back so later tests find their files in Dir.
  std::filesystem::current_path(Dir.Path);
}

TEST_F(ViewerTest, KeysStepAndWrapTheGlyphNumber) {
  struct Case {
    const char* Keys;
    int Glyph;
  } cases[] = {
      {"Up", 1},       {"Down", 255},          {"PgUp", 10},    {"PgDn", 246}, {"Up Up Up PgDn", 249},
      {"End Up", 0},   {"End Home", 0},        {"End Down", 254}, {"a F9 Up", 1}, {"Left Right Up", 1},
  };
  Dir.Write("A.FON", FonHeader + GlyphTable(16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    View("A.FON", c.Keys);
    EXPECT_EQ(ShownGlyph(), c.Glyph);
    EXPECT_EQ(ScreenChars(73, 6, 2), HexByte(c.Glyph));
    // the rows come from byte 20 + 16 x glyph of the file
    for (int r = 0; r < 16; ++r) {
      uint8_t b = PatternByte(c.Glyph, r);
      // Each row shows hex at column 11, binary eight columns later and decimal six columns after
      // that.
      EXPECT_EQ(ScreenChars(11, r + 5, 27), HexByte(b) + "        " + BinByte(b) + "      " + DecByte(b));
      EXPECT_EQ(ScreenChars(45, r + 5, 8), BitPattern(b, 0, 219));
    }
  }
}

TEST_F(ViewerTest, CharFieldBlanksControlCodes) {
  struct Case {
    uint8_t Glyph;
    uint8_t Shown;
    const char* Number;
  } cases[] = {{0, ' ', "  0"}, {7, ' ', "  7"}, {8, ' ', "  8"}, {9, 9, "  9"},          {10, ' ', " 10"},
               {13, ' ', " 13"}, {27, 27, " 27"}, {65, 'A', " 65"}, {255, 255, "255"}};
  for (const Case& c : cases) {
    DrawGlyphFields(c.Glyph);
    // Among the cases, 0, 7, 8, 10 and 13 show a space while 9 and 27 show their own glyph.
    EXPECT_EQ(ScreenChars(69, 7, 1), std::string(1, static_cast<char>(c.Shown))) << int(c.Glyph);
    EXPECT_EQ(ScreenChars(69, 6, 3), c.Number);
    EXPECT_EQ(ScreenAttr(69, 7), 0x0F);  // high intensity on the console's start-up colours
  }
}

TEST_F(ViewerTest, EscEndsOnABlankScreen) {
  Dir.Write("A.FNT", GlyphTable(16));
  // Esc ends the viewer without waiting for more keys.
  ASSERT_EQ(Run("Up a Esc", [] { ViewFont("A.FNT"); }), -1);
  EXPECT_EQ(LastKey, 27);
  EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
  // The screen is left cleared to attribute 0x07.
  EXPECT_EQ(ScreenAttr(1, 1), 0x07);
}

TEST_F(ViewerTest, NotAFontNameDoesNothing) {
  Dir.Write("a.fnt", GlyphTable(8));
  Dir.Write("A.TXT", GlyphTable(8));
  for (const char* name : {"a.fnt", "A.TXT", "A"}) {
    // A name that isn't a font ends the viewer at once, with no redraw asked and nothing drawn.
    ASSERT_EQ(Run("", [&] { ViewFont(name); }), -1) << name;
    EXPECT_EQ(RedrawFlag, 0);
    EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
  }
}

TEST_F(ViewerTest, MissingFileShowsMessage) {
  // The open failure's message waits for a key, hence 124.
  ASSERT_EQ(Run("", [] { ViewFont("NONE.FNT"); }), 124);
  EXPECT_NE(ScreenRowText(11).find("Error opening file NONE.FNT."), std::string::npos);
  EXPECT_EQ(RedrawFlag, 1);
}

TEST_F(ViewerTest, HelpThenBackToTheSameGlyph) {
  Dir.Write("A.FNT", GlyphTable(14));
  View("A.FNT", "Up Up F1");
  EXPECT_NE(ScreenRowText(5).find("In this menu, you can do:"), std::string::npos);
  Use(AdapterVga);
  View("A.FNT", "Up Up F1 x");
  // After F1 and a key the same glyph, 2, is shown again and the help text is gone.
  EXPECT_EQ(ShownGlyph(), 2);
  EXPECT_EQ(ScreenRowText(5).find("In this menu"), std::string::npos);
  EXPECT_EQ(ScreenChars(3, 24, 3), "ESC");
}

TEST_F(ViewerTest, TallGlyphsShowABandOfSixteenRows) {
  Dir.Write("TALL.FNT", GlyphTable(20));
  View("TALL.FNT", "Up");
  EXPECT_EQ(ScreenChars(61, 5, 12), "Matrix: 8x20");
  // the frame ends on row 21 and leaves the key lines alone; the box edge beneath
  // says which rows show
  const std::string edge(3, '\xC4');
  EXPECT_EQ(ScreenChars(44, 21, 1), "\xC0");
  // With 20 rows the box's bottom edge names the band shown, starting at rows 1 to 16.
  EXPECT_EQ(ScreenChars(38, 22, 23), edge + " rows 1-16 of 20 " + edge);
  EXPECT_EQ(ScreenChars(2, 22, 36), std::string(36, '\xC4'));
  EXPECT_EQ(ScreenChars(36, 25, 12), "End/Home  - ");
  EXPECT_EQ(ScreenChars(56, 20, 5), "16). ");

  Use(AdapterVga);
  View("TALL.FNT", "Up Right");
  // One Right reaches rows 5 to 20, the lowest band of 16 in 20 rows, so the first row labelled is
  // the fifth.
  EXPECT_EQ(ScreenChars(56, 5, 5), "5).  ");
  EXPECT_EQ(ScreenChars(56, 20, 5), "20). ");
  // Screen row 5 now holds glyph 1's row index 4, and row 20 its last, index 19.
  EXPECT_EQ(ScreenChars(11, 5, 2), HexByte(PatternByte(1, 4)));
  EXPECT_EQ(ScreenChars(11, 20, 2), HexByte(PatternByte(1, 19)));
  EXPECT_EQ(ScreenChars(38, 22, 23), edge + " rows 5-20 of 20 " + edge);

  Use(AdapterVga);
  View("TALL.FNT", "Right Right Left");
  // Left after two Rights returns the band to rows 1 to 16.
  EXPECT_EQ(ScreenChars(56, 5, 5), "1).  ");
  EXPECT_EQ(ScreenChars(11, 5, 2), HexByte(PatternByte(0, 0)));
  EXPECT_EQ(ScreenChars(38, 22, 23), edge + " rows 1-16 of 20 " + edge);

  // Sixteen rows or fewer fill no band and need no label.
  Use(AdapterVga);
  Dir.Write("N16.FNT", GlyphTable(16));
  View("N16.FNT", "Up");
  // The bottom edge is unbroken across 78 columns.
  EXPECT_EQ(ScreenChars(2, 22, 78), std::string(78, '\xC4'));
}

// The viewer shows what the loader accepts, and refuses what it refuses with the
// loader's message, before drawing anything; the matrix keeps its height then.
TEST_F(ViewerTest, SizesTheLoaderRefusesAreRefused) {
  struct Case {
    const char* Name;
    uint32_t Size;
    int Height;  // 0: refused
  } cases[] = {
      {"EMPTY.FNT", 0, 0},          {"ONE.FNT", 1, 0},         {"ODD.FNT", 100, 0},
      {"F8.FNT", 2048, 8},          {"F14.FNT", 3584, 14},     {"F16.FNT", 4096, 16},
      {"TAIL.FNT", 4096 + 255, 16}, {"F32.FNT", 8192, 32},     {"F33.FNT", 8448, 0},
      {"F256.FNT", 65536, 0},       {"F272.FNT", 69632, 0},    {"HUGE.FNT", 64u << 20, 0},
      {"F16.FON", 20 + 4096, 16},   {"F15.FON", 4096 + 19, 15}, {"SHORT.FON", 5, 0},
      {"F33.FON", 20 + 8448, 0},
  };
  const std::string sizes = " A font has 256 x (1 to 32) bytes, a .FON 20 bytes more.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Use(AdapterVga);
    std::string bytes;
    // Each byte is i*7 + 3 cut to 8 bits, and only the first 70000 are written before the file is
    // resized.
    for (uint32_t i = 0; i < std::min<uint32_t>(c.Size, 70000); ++i) bytes += static_cast<char>(i * 7 + 3);
    Dir.Write(c.Name, bytes);
    std::filesystem::resize_file(Dir.Path / c.Name, c.Size);
    View(c.Name, "");
    EXPECT_EQ(RedrawFlag, 1);
    if (c.Height == 0) {
      const std::string first = " Incorrect size of file " + std::string(c.Name) + "!";
      EXPECT_EQ(ScreenChars(15, 11, static_cast<int>(first.size())), first);
      EXPECT_EQ(ScreenChars(15, 12, static_cast<int>(sizes.size())), sizes);
      // The message takes one key and the viewer is gone.
      Use(AdapterVga);
      // The refused file is viewed again with one Esc: the message takes it, the viewer returns
      // and the height stays 16.
      EXPECT_EQ(Run("Esc", [&] { ViewFont(c.Name); }), -1);
      EXPECT_EQ(TestKeysLeft(), 0);
      EXPECT_EQ(MatrixHeight, 16);
      continue;
    }
    EXPECT_EQ(MatrixHeight, c.Height);
    // A height below 10 leaves two blanks after it, so a longer text left over on the screen would
    // fail the match.
    EXPECT_EQ(ScreenChars(61, 5, 13), "Matrix: 8x" + std::to_string(c.Height) + (c.Height < 10 ? "  " : " "));
    const int header = FontHeaderSize(c.Name);
    // The first row shown is the file's byte at the header offset: 3 for .FNT, 20*7 + 3 = 143 for
    // .FON.
    EXPECT_EQ(ScreenChars(11, 5, 2), HexByte(static_cast<uint8_t>(header * 7 + 3)));
    // The grid's bottom corner stands at row min(height, 16) + 5, since at most 16 rows are shown.
    EXPECT_EQ(ScreenChars(44, std::min(c.Height, 16) + 5, 1), "\xC0");  // the grid's bottom edge
  }
}

}  // namespace
