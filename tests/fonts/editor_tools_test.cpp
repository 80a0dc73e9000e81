// The editor's letter keys and mouse, and the viewer's go to, copy and preview:
// key scripts against fonts in a temporary directory, checked in the font buffer,
// the saved files, the screen and the character generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "fonts/glyphscreen.h"
#include "fonts/fontscreen.h"
#include "fonts/glyphedit.h"

namespace {

struct EditorToolsTest : FontScreenTest {
  void SetUp() override {
    FontScreenTest::SetUp();
    Clipboard = GlyphClipboard{};
  }
  int Edit(std::string_view name, std::string_view keys) {
    return Run(keys, [&] { EditFont(name); });
  }
  int View(std::string_view name, std::string_view keys) {
    return Run(keys, [&] { ViewFont(name); });
  }
  int ShownGlyph() { return std::stoi(ScreenChars(69, 6, 3)); }
  std::string Glyph(int glyph) const {
    return std::string(FontBuffer.begin() + glyph * MatrixHeight, FontBuffer.begin() + (glyph + 1) * MatrixHeight);
  }
  std::string Note() { return ScreenChars(61, 12, 19) + "|" + ScreenChars(61, 13, 19); }
};

std::string Repeat(std::string_view keys, int times) {
  std::string script;
  for (int i = 0; i < times; ++i) (script += keys) += ' ';
  return script;
}

// A three-row font whose glyph 65 is 11000001, 00100000, 00001111.
std::string SmallFont() {
  std::string font(256 * 3, '\0');
  font.replace(65 * 3, 3, "\xC1\x20\x0F");
  return font;
}

TEST_F(EditorToolsTest, TransformsOfTheCurrentGlyph) {
  struct Case {
    const char* Keys;
    std::string Rows;
  } cases[] = {
      {"w", "\x20\x0F\xC1"},      {"S", "\x0F\xC1\x20"},      {"a", "\x83\x40\x1E"},
      {"D", "\xE0\x10\x87"},      {"h", "\x83\x04\xF0"},      {"F", "\x0F\x20\xC1"},
      {"i", "\x3E\xDF\xF0"},      {"z", std::string(3, '\0')},
      {"W S", "\xC1\x20\x0F"},    {"A A A A A A A A", "\xC1\x20\x0F"}, {"H h f F i I", "\xC1\x20\x0F"},
      {"W W W", "\xC1\x20\x0F"},
  };
  Dir.Write("S.FNT", SmallFont());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Edit("S.FNT", std::string("G A Enter ") + c.Keys), 124);
    EXPECT_EQ(Glyph(65), c.Rows);
    EXPECT_EQ(Glyph(64), std::string(3, '\0')) << "the glyphs beside it stay";
    EXPECT_EQ(Glyph(66), std::string(3, '\0'));
  }
}

TEST_F(EditorToolsTest, MarkedRangeTakesTheTransformAndRevert) {
  const std::string font = GlyphTable(16);
  Dir.Write("A.FNT", font);
  // Marked from 12 down to 10: the range is 10-12, whichever way it was marked.
  ASSERT_EQ(Edit("A.FNT", "End G 12 Enter M PgDn PgDn I"), 124);
  EXPECT_EQ(ScreenChars(61, 9, 13), "Mark  : 10-12");
  for (int g = 9; g <= 13; ++g)
    for (int r = 0; r < 16; ++r) {
      const uint8_t want = g >= 10 && g <= 12 ? ~PatternByte(g, r) : PatternByte(g, r);
      ASSERT_EQ(FontBuffer[g * 16 + r], want) << g << " " << r;
    }
  // E on the range brings back what was read; M again takes the mark away.
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "G 10 Enter Space M PgUp PgUp Z E M"), 124);
  EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), font);
  EXPECT_EQ(ScreenChars(61, 9, 13), "Mark  :      ");
}

TEST_F(EditorToolsTest, RevertGoesBackToTheLastSave) {
  const std::string font = GlyphTable(8);
  Dir.Write("A.FNT", font);
  ASSERT_EQ(Edit("A.FNT", "Space F2 Right Space E"), 124);
  std::string saved = font;
  saved[0] = static_cast<char>(saved[0] ^ 0x80);
  EXPECT_EQ(Dir.Read("A.FNT"), saved);
  EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), saved);
  EXPECT_EQ(Note(), "Back as saved.     |" + std::string(19, ' '));
}

// Every kind of change, then undo all the way: the bytes read come back, Esc asks
// nothing, and redo brings the changes back in order.
TEST_F(EditorToolsTest, UndoEveryChangeBackToTheBytesRead) {
  const std::string font = GlyphTable(16);
  Dir.Write("A.FNT", font);
  const std::string changes =
      "Space Right Down Space G A Enter W D H F I Z E PgUp M PgUp C G 200 Enter V Click:31,5 Drag:30,7-37,9 ";
  const int count = 12;  // the keys and strokes above that change glyphs
  ASSERT_EQ(Edit("A.FNT", changes + "F3 B.FNT Enter"), 124);
  const std::string edited = Dir.Read("B.FNT");
  ASSERT_NE(edited, font);

  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", changes + Repeat("U", count)), 124);
  EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), font);
  EXPECT_EQ(ShownGlyph(), 0) << "the first change was made on glyph 0";
  EXPECT_EQ(ScreenChars(14, 5, 2), " 1");
  EXPECT_EQ(ScreenChars(14, 6, 2), " 1");
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", changes + Repeat("U", count) + "U"), 124);
  EXPECT_EQ(Note(), "Nothing to undo.   |" + std::string(19, ' '));
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", changes + Repeat("U", count) + "Esc"), -1) << "nothing to ask";

  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", changes + Repeat("U", count) + Repeat("R", count) + "R"), 124);
  EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), edited);
  EXPECT_EQ(Note(), "Nothing to redo.   |" + std::string(19, ' '));

  // A new change after undo drops what could be redone.
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "Space U Right Space R"), 124);
  EXPECT_EQ(FontBuffer[0], PatternByte(0, 0) ^ 0x40);
}

TEST_F(EditorToolsTest, UndoGoesBackToTheGlyphAndCellOfTheChange) {
  Dir.Write("A.FNT", GlyphTable(20));
  ASSERT_EQ(Edit("A.FNT", "G 66 Enter Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down "
                          "Down Right Space Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Home U"),
            124);
  EXPECT_EQ(ShownGlyph(), 66);
  EXPECT_EQ(ScreenChars(14, 5, 2), "18");
  EXPECT_EQ(ScreenChars(14, 6, 2), " 2");
  EXPECT_EQ(FontBuffer[66 * 20 + 17], PatternByte(66, 17));
  // The band follows the cursor back to row 18: rows 3-18 show.
  EXPECT_EQ(ScreenChars(30, 5 + 15, 8), BitPattern(PatternByte(66, 17), ' ', FullBlock));
}

TEST_F(EditorToolsTest, AThousandChangesUndoToTheBytesRead) {
  const std::string font = GlyphTable(16);
  Dir.Write("A.FNT", font);
  const std::string keys = Repeat("Space Right Space Left", UndoLevels / 2) + Repeat("U", UndoLevels);
  ASSERT_EQ(Edit("A.FNT", keys + "Esc"), -1);
  ASSERT_EQ(Edit("A.FNT", keys), 124);
  EXPECT_EQ(std::string(FontBuffer.begin(), FontBuffer.end()), font);
  // One more than kept: the oldest change can no longer be undone.
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "Space " + keys + "U"), 124);
  EXPECT_EQ(FontBuffer[0], PatternByte(0, 0) ^ 0x80);
  EXPECT_EQ(Note(), "Nothing to undo.   |" + std::string(19, ' '));
}

// The clipboard outlives the editor: glyphs go from a 16-row font into an 8-row and
// a 20-row one, their rows fitted as GLYFFIT fits them.
TEST_F(EditorToolsTest, ClipboardCarriesGlyphsToFontsOfOtherHeights) {
  Dir.Write("A.FNT", GlyphTable(16));
  Dir.Write("B.FNT", std::string(256 * 8, '\0'));
  Dir.Write("C.FON", FonHeader + std::string(256 * 20, '\xFF'));
  ASSERT_EQ(Edit("A.FNT", "G $41 Enter M PgUp PgUp C"), 124);
  EXPECT_EQ(ClipboardCount(), 3);
  EXPECT_EQ(Note(), "Copied 3 glyphs.   |" + std::string(19, ' '));
  EXPECT_EQ(ScreenChars(61, 9, 19), "Mark  :            ") << "the copy ends the mark";
  ASSERT_EQ(Edit("B.FNT", "G 100 Enter V F2 Esc"), -1);
  ASSERT_EQ(Edit("C.FON", "G 100 Enter V"), 124);
  EXPECT_EQ(ScreenChars(61, 10, 19), "Clip  : 3 x 8x16   ");
  EXPECT_EQ(Note(), "Pasted: 100-102    |from 16 to 20 rows ");
  ASSERT_EQ(Edit("C.FON", "G 100 Enter V F2 Esc"), -1);

  const std::string b = Dir.Read("B.FNT"), c = Dir.Read("C.FON");
  for (int g = 99; g <= 103; ++g) {
    const bool pasted = g >= 100 && g <= 102;
    for (int r = 0; r < 20; ++r) {
      const uint8_t source = PatternByte(65 + g - 100, r);
      if (r < 8) {
        EXPECT_EQ(static_cast<uint8_t>(b[g * 8 + r]), pasted ? source : 0) << g << " " << r;
      }
      EXPECT_EQ(static_cast<uint8_t>(c[20 + g * 20 + r]), pasted ? (r < 16 ? source : 0) : 0xFF) << g << " " << r;
    }
  }
}

TEST_F(EditorToolsTest, PasteStopsAtTheLastGlyph) {
  Dir.Write("A.FNT", GlyphTable(8));
  ASSERT_EQ(Edit("A.FNT", "V M End C G 254 Enter V"), 124);
  EXPECT_EQ(ClipboardCount(), 256);
  EXPECT_EQ(Note(), "Pasted 2 of 256.   |255 is the last.   ");
  EXPECT_EQ(Glyph(254), Glyph(0));
  EXPECT_EQ(Glyph(255), Glyph(1));
  Clipboard = GlyphClipboard{};
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "V"), 124);
  EXPECT_EQ(Note(), "The clipboard is   |empty.             ");
}

TEST_F(EditorToolsTest, GoToAGlyph) {
  struct Case {
    const char* Keys;
    int Glyph;
    const char* Message;  // empty: none
  } cases[] = {
      {"G A Enter", 65, ""},        {"g a Enter", 97, ""},          {"G 200 Enter", 200, ""},
      {"G $41 Enter", 65, ""},      {"G $c8 Enter", 200, ""},      {"G Space Enter", 32, ""},
      {"G 7 Enter", 55, ""},        {"G 07 Enter", 7, ""},         {"G Space 9 Space Enter", 9, ""},
      {"G 255 Enter", 255, ""},     {"G Enter", 3, ""},            {"G xy Esc Enter", 3, ""},
      {"G 256 Enter x", 3, "There is no glyph 256."}, {"G xy Enter x", 3, "There is no glyph xy."},
      {"G $G Enter x", 3, "There is no glyph $G."},     {"G -1 Enter x", 3, "There is no glyph -1."},
  };
  Dir.Write("A.FNT", GlyphTable(16));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    for (bool viewer : {false, true}) {
      Use(AdapterVga);
      const std::string keys = std::string(viewer ? "Up Up Up " : "PgUp PgUp PgUp ") + c.Keys;
      if (*c.Message != '\0') {
        ASSERT_EQ(viewer ? View("A.FNT", keys.substr(0, keys.size() - 2)) : Edit("A.FNT", keys.substr(0, keys.size() - 2)), 124);
        EXPECT_TRUE(ScreenHas(11, c.Message));
      }
      Use(AdapterVga);
      ASSERT_EQ(viewer ? View("A.FNT", keys) : Edit("A.FNT", keys), 124);
      EXPECT_EQ(ShownGlyph(), c.Glyph) << (viewer ? "viewer" : "editor");
      EXPECT_EQ(ScreenChars(3, 24, 3), viewer ? "ESC" : "F2 ") << "the screen is drawn again";
    }
  }
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "G"), 124);
  EXPECT_TRUE(ScreenHas(10, "Go to the glyph of one character (A), or to a"));
  EXPECT_TRUE(VideoCursorShown());
}

// The preview puts the edited glyphs into the character generator until a key comes,
// then the generator holds exactly what it held.
TEST_F(EditorToolsTest, PreviewShowsTheEditedFontAndGivesTheGeneratorBack) {
  struct Case {
    AdapterKind Kind;
    int Height;
    int Cells;  // while the preview is up
  } cases[] = {{AdapterVga, 16, 16}, {AdapterVga, 8, 16}, {AdapterVga, 20, 20}, {AdapterEga, 16, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Height);
    Use(c.Kind);
    Dir.Write("A.FNT", GlyphTable(c.Height));
    const uint8_t cells = Video.CharHeight;
    // The generator as the editor holds it, its true-size sample included.
    ASSERT_EQ(Edit("A.FNT", "G A Enter Space"), 124);
    const auto generator = Video.CharGen;
    Use(c.Kind);
    ASSERT_EQ(Edit("A.FNT", "G A Enter Space T"), 124);
    EXPECT_TRUE(ScreenHas(1, "Preview of A.FNT, 8x" + std::to_string(c.Height)));
    EXPECT_EQ(ScreenChars(6, 8, 31), "@ A B C D E F G H I J K L M N O");
    EXPECT_EQ(ScreenChars(6, 4, 1), std::string(1, '\0')) << "control codes show as glyphs";
    EXPECT_EQ(ScreenChars(20, 4, 1), "\x07");
    EXPECT_EQ(Video.CharHeight, c.Cells);
    for (int g : {0, 65, 255})
      for (int r = 0; r < c.Cells; ++r)
        ASSERT_EQ(Video.CharGen[g * MaxGlyphRows + r], r < c.Height ? FontBuffer[g * c.Height + r] : 0) << g << " " << r;
    EXPECT_EQ(ScreenShows("The cells show 14 of the 16 rows."), c.Cells < c.Height);

    Use(c.Kind);
    ASSERT_EQ(Edit("A.FNT", "G A Enter Space T x"), 124);
    EXPECT_TRUE(Video.CharGen == generator);
    EXPECT_EQ(Video.CharHeight, cells);
    EXPECT_EQ(ShownGlyph(), 65);
    EXPECT_TRUE(ScreenHas(24, "F2  - Save"));
  }
  // A click returns as a key does.
  Use(AdapterVga);
  Dir.Write("A.FNT", GlyphTable(16));
  ASSERT_EQ(Edit("A.FNT", "T Click:1,1"), 124);
  EXPECT_TRUE(ScreenHas(24, "F2  - Save"));
  EXPECT_EQ(FontBuffer[0], PatternByte(0, 0));
}

TEST_F(EditorToolsTest, ViewerCopiesAndPreviews) {
  Dir.Write("A.FON", FonHeader + GlyphTable(14));
  ASSERT_EQ(View("A.FON", "g B Enter m Up Up c"), 124);
  EXPECT_EQ(ClipboardCount(), 3);
  EXPECT_EQ(Clipboard.Height, 14);
  for (int r = 0; r < 14; ++r) EXPECT_EQ(Clipboard.Rows[2 * 14 + r], PatternByte(68, r));
  EXPECT_EQ(ScreenChars(61, 10, 19), "Clip  : 3 x 8x14   ");

  Use(AdapterVga);
  const auto generator = Video.CharGen;
  ASSERT_EQ(View("A.FON", "T"), 124);
  EXPECT_TRUE(ScreenHas(1, "Preview of A.FON, 8x14"));
  EXPECT_EQ(Video.CharGen[66 * MaxGlyphRows + 3], PatternByte(66, 3));
  Use(AdapterVga);
  ASSERT_EQ(View("A.FON", "T x Up"), 124);
  EXPECT_TRUE(Video.CharGen == generator);
  EXPECT_EQ(ShownGlyph(), 1);

  // A file no reader takes is not shown either: C only answers the refusal and
  // copies nothing.
  Use(AdapterVga);
  Dir.Write("ODD.FNT", std::string(100, 'x'));
  ASSERT_EQ(View("ODD.FNT", ""), 124);
  EXPECT_TRUE(ScreenHas(11, "Incorrect size of file ODD.FNT!"));
  ASSERT_EQ(View("ODD.FNT", "C"), -1);
  EXPECT_EQ(ClipboardCount(), 3);
}

// A click flips the pixel under it; a drag paints every cell it crosses with the
// value its first pixel got, as one change; the wheel steps through the glyphs.
TEST_F(EditorToolsTest, MouseClicksDragsAndWheel) {
  struct Case {
    const char* Keys;
    std::vector<uint8_t> Rows;  // glyph 0's first four rows afterwards
    int Glyph;
  } cases[] = {
      {"Click:30,5", {0x80, 0x0F, 0, 0}, 0},
      {"Click:37,6", {0, 0x0E, 0, 0}, 0},
      {"Click:30,5 Click:30,5", {0, 0x0F, 0, 0}, 0},
      // from a clear pixel: the stroke sets; from a set one it clears
      {"Drag:30,6-37,6", {0, 0xFF, 0, 0}, 0},
      {"Drag:37,6-30,6", {0, 0x00, 0, 0}, 0},
      {"Drag:30,5-33,8", {0x80, 0x4F, 0x20, 0x10}, 0},
      // cells off the grid are passed over
      {"Click:29,5 Click:38,5 Click:30,4 Drag:20,20-25,5", {0, 0x0F, 0, 0}, 0},
      {"Drag:30,5-50,5", {0x80, 0x0F, 0, 0}, 0},
      {"WheelUp WheelUp WheelDown", {0, 0x0F, 0, 0}, 1},
      {"WheelDown Click:30,5", {0, 0x0F, 0, 0}, 255},
      {"Drag:30,5-37,5 U", {0, 0x0F, 0, 0}, 0},
      {"Click:30,7 Click:31,7 U", {0, 0x0F, 0x80, 0}, 0},
  };
  std::string font(256 * 16, '\0');
  font[1] = 0x0F;
  Dir.Write("M.FNT", font);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Use(AdapterVga);
    ASSERT_EQ(Edit("M.FNT", c.Keys), 124);
    EXPECT_EQ(std::vector<uint8_t>(FontBuffer.begin(), FontBuffer.begin() + 4), c.Rows);
    EXPECT_EQ(ShownGlyph(), c.Glyph);
  }
  // The cursor goes where the stroke ended.
  Use(AdapterVga);
  ASSERT_EQ(Edit("M.FNT", "Drag:30,5-33,8"), 124);
  EXPECT_EQ(ScreenChars(14, 5, 2), " 4");
  EXPECT_EQ(ScreenChars(14, 6, 2), " 4");

  // In a font taller than the grid the click lands on the row the band shows there.
  Use(AdapterVga);
  Dir.Write("T.FNT", std::string(256 * 24, '\0'));
  ASSERT_EQ(Edit("T.FNT", Repeat("Down", 23) + "Click:30,20"), 124);
  EXPECT_EQ(FontBuffer[23], 0x80);
}

TEST_F(EditorToolsTest, WhatTheMouseDidOverABoxDoesNotReachTheGrid) {
  Dir.Write("A.FNT", std::string(256 * 16, '\0'));
  // The click goes to the help box's wait, which takes only keys.
  ASSERT_EQ(Edit("A.FNT", "F1 Click:30,5 x"), 124);
  EXPECT_EQ(FontBuffer[0], 0);
  EXPECT_TRUE(ScreenHas(24, "F2  - Save"));
}

TEST_F(EditorToolsTest, SecondHelpPageListsTheNewKeys) {
  Dir.Write("A.FNT", GlyphTable(16));
  ASSERT_EQ(Edit("A.FNT", "F1"), 124);
  EXPECT_TRUE(ScreenHas(5, "In this menu, you can do:"));
  EXPECT_TRUE(ScreenHas(18, "PgDn: more keys"));
  EXPECT_TRUE(ScreenHas(25, "F1 - More keys"));
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "F1 PgDn"), 124);
  for (const char* line : {"U / R     - Undo / redo a change.", "W A S D   - Shift up / left / down / right",
                           "T         - Preview the font as text.", "A click flips a pixel"})
    EXPECT_TRUE(ScreenShows(line)) << line;
  EXPECT_TRUE(ScreenHas(18, "PgUp: first page"));
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "F1 PgDn PgUp"), 124);
  EXPECT_TRUE(ScreenHas(5, "In this menu, you can do:"));
  Use(AdapterVga);
  ASSERT_EQ(Edit("A.FNT", "F1 PgDn x"), 124);
  EXPECT_TRUE(ScreenHas(24, "F2  - Save"));
  EXPECT_EQ(ShownGlyph(), 0) << "PgDn turned the page and moved no glyph";

  Use(AdapterVga);
  ASSERT_EQ(View("A.FNT", "F1 PgDn"), 124);
  EXPECT_TRUE(ScreenShows("G        - Go to a glyph: A or 65 or $41, then Enter."));
}

}  // namespace
