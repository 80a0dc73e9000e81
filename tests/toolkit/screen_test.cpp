/*
 * Tests the toolkit's drawing on the test PC's 80x25 text screen: DrawBox frames, shadows and
 * windows, WriteMarkup's ~ highlight toggle and its | and tab controls in both markup modes,
 * ShowMessage's box sizing and name handling, ResetScreen and AskYes. DrawBox, SetWindow,
 * ScreenChars and ScreenAttr take 1-based columns and rows, while VideoPutCell takes 0-based ones.
 * Message boxes wait for a key, so those tests queue keys and count what remains.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/pc.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

struct ScreenTest : testing::Test {
  void SetUp() override { TestPcStart(); }
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST_F(ScreenTest, BoxFrameAndWindow) {
  Console.TextAttr = 0x70;
  // The window becomes the frame's interior, one cell in from each side: the box 14,10 to 49,13
  // leaves 15,11 to 48,12.
  DrawBox(14, 10, 49, 13, SingleBox, 0);
  // The top row is 36 cells: corners at columns 14 and 49 with 34 lines between.
  EXPECT_EQ(ScreenChars(14, 10, 36), "\xDA" + Repeat('\xC4', 34) + "\xBF");
  EXPECT_EQ(ScreenChars(14, 13, 36), "\xC0" + Repeat('\xC4', 34) + "\xD9");
  for (int row : {11, 12}) {
    EXPECT_EQ(ScreenChars(14, row, 1), "\xB3");
    EXPECT_EQ(ScreenChars(49, row, 1), "\xB3");
    EXPECT_EQ(ScreenAttr(49, row), 0x70);
  }
  EXPECT_EQ(ScreenChars(50, 14, 3), "   ");  // no shadow
  EXPECT_EQ(Console.WindowLeft, 15);
  EXPECT_EQ(Console.WindowTop, 11);
  EXPECT_EQ(Console.WindowRight, 48);
  EXPECT_EQ(Console.WindowBottom, 12);
  EXPECT_EQ(Video.CursorColumn, 14);
  EXPECT_EQ(Video.CursorRow, 10);

  SetWindow(1, 1, 80, 25);
  // The last argument 0 draws no shadow; 1 draws one, as below.
  DrawBox(2, 2, 5, 4, DoubleBox, 0);
  EXPECT_EQ(ScreenChars(2, 2, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(ScreenChars(2, 3, 4), "\xBA  \xBA");
  EXPECT_EQ(ScreenChars(2, 4, 4), "\xC8\xCD\xCD\xBC");
}

TEST_F(ScreenTest, BoxShadowGeometry) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) VideoPutCell(col - 1, row - 1, '.', 0x07);
  Console.TextAttr = 0x70;
  DrawBox(8, 4, 72, 18, SingleBox, 1);
  // The shadow is two columns right of the box and one row below it, shifted two columns: box
  // 8..72 by 4..18 shades row 19 from column 10 to 74, 65 cells, and columns 73 and 74 from row 5
  // down.
  EXPECT_EQ(ScreenChars(8, 19, 68), ".." + Repeat('\xB1', 65) + ".");  // row 19, columns 10 to 74
  EXPECT_EQ(ScreenAttr(10, 19), 0x70);
  EXPECT_EQ(ScreenChars(73, 4, 3), "...");
  for (int row = 5; row <= 17; ++row) EXPECT_EQ(ScreenChars(72, row, 4), "\xB3\xB1\xB1.") << row;
  EXPECT_EQ(ScreenChars(72, 18, 4), "\xD9\xB1\xB1.");
  EXPECT_EQ(ScreenChars(9, 5, 1), ".");  // the interior is left alone
  EXPECT_EQ(ScreenChars(73, 20, 1), ".");
}

TEST_F(ScreenTest, BoxAtTheScreenEdgeNeitherWrapsNorScrolls) {
  VideoPutCell(0, 0, '#', 0x07);
  // The shadow would take columns 80 and 81 and row 25; column 81 does not exist and is dropped,
  // so row 25 is shaded at columns 72 to 80, nine cells.
  DrawBox(70, 20, 79, 24, SingleBox, 1);
  EXPECT_EQ(ScreenChars(1, 1, 1), "#");
  EXPECT_EQ(ScreenChars(79, 20, 2), "\xBF ");
  EXPECT_EQ(ScreenChars(79, 21, 2), "\xB3\xB1");
  EXPECT_EQ(ScreenChars(72, 25, 9), Repeat('\xB1', 9));
  EXPECT_EQ(ScreenChars(1, 21, 1), " ");  // nothing wrapped onto the next row
  EXPECT_EQ(Console.WindowLeft, 71);
  EXPECT_EQ(Console.WindowBottom, 23);
}

TEST_F(ScreenTest, MarkupHighlightCarriesOver) {
  WriteMarkup("a~b");
  // An unmatched ~ leaves Highlight on, so the next call starts highlighted and its first ~ turns
  // it off.
  EXPECT_EQ(Markup.Highlight, 1);
  WriteMarkup("~c~d");
  EXPECT_EQ(ScreenChars(1, 1, 4), "abcd");
  EXPECT_EQ(ScreenAttr(1, 1), 0x07);
  // In this default mode the highlight adds 0x08: 0x07 becomes 0x0F.
  EXPECT_EQ(ScreenAttr(2, 1), 0x0F);
  EXPECT_EQ(ScreenAttr(3, 1), 0x07);
  EXPECT_EQ(ScreenAttr(4, 1), 0x0F);
  ResetHighlight();
  EXPECT_EQ(Markup.Highlight, 0);
  EXPECT_EQ(Console.TextAttr, 0x0F);  // the attribute stays
}

TEST_F(ScreenTest, ColourModeTakesBlackAsPlain) {
  SetMarkupMode(ColourMode);
  SetBackground(7);
  SetTextColor(1);
  WriteMarkup("~x~y");
  // In colour mode, plain text comes out black on background 7, 0x70, and highlighted text as
  // 0x74, whatever the text colour 1 set before.
  EXPECT_EQ(ScreenAttr(1, 1), 0x74);
  EXPECT_EQ(ScreenAttr(2, 1), 0x70);
  SetMarkupMode(5);  // anything but 1 is intensity mode
  WriteMarkup("~z~w");
  // Intensity mode highlights as plain plus 0x08: 0x70 gives 0x78.
  EXPECT_EQ(ScreenAttr(3, 1), 0x78);
  EXPECT_EQ(ScreenAttr(4, 1), 0x70);
}

TEST_F(ScreenTest, MarkupControls) {
  SetWindow(5, 3, 30, 4);
  WriteMarkup("ab\tc");
  // After "ab" at columns 5 and 6, the tab puts "c" at column 15.
  EXPECT_EQ(ScreenChars(5, 3, 11), "ab        c");
  WriteMarkup("|d|e");  // the second bar scrolls the two-row window
  EXPECT_EQ(ScreenChars(5, 3, 2), "d ");
  EXPECT_EQ(ScreenChars(5, 4, 2), "e ");
  WriteMarkup("\a");
  EXPECT_EQ(BeepCount(), 1);
  // CursorColumn counts within the window: after "e" at screen column 5 it is 2. The bell beeps
  // without moving it, and an empty string changes nothing.
  EXPECT_EQ(CursorColumn(), 2);
  WriteMarkup("");
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(ScreenTest, MessageBoxGeometry) {
  struct Case {
    int Length;
    int Right;
  };
  // The box starts at column 14 and its right edge is 17 plus the text length, at least 49 and at
  // most 80: 35 characters give 52, and from 63 on it stops at 80 and shows only the first 63.
  for (Case c : {Case{31, 49}, Case{32, 49}, Case{35, 52}, Case{63, 80}, Case{70, 80}}) {
    SCOPED_TRACE(c.Length);
    TestPcStart();
    std::string text;
    for (int i = 0; i < c.Length; ++i) text += static_cast<char>('A' + i % 26);
    TestKeys("q r");
    EXPECT_EQ(TestRun([&] { ShowMessage(text); }), -1);
    EXPECT_EQ(ScreenChars(14, 10, 1), "\xDA");
    EXPECT_EQ(ScreenChars(c.Right, 10, 1), "\xBF");
    EXPECT_EQ(ScreenChars(c.Right, 13, 1), "\xD9");
    if (c.Right < 80) {
      EXPECT_EQ(ScreenChars(c.Right + 1, 10, 1), " ");
    }
    size_t shown = std::min<size_t>(text.size(), 63);
    EXPECT_EQ(ScreenChars(15, 11, static_cast<int>(shown) + 1), " " + text.substr(0, shown));
    EXPECT_EQ(ScreenChars(15, 12, c.Right - 15), Repeat(' ', c.Right - 15));  // never wraps
    EXPECT_EQ(ScreenAttr(16, 11), 0x70);
    EXPECT_EQ(ScreenChars(24, 13, 21), "\xC4\x11  Press any key  \x10\xC4");
    EXPECT_EQ(ScreenChars(1, 1, 1), " ");  // nothing scrolled
    // The key is thrown away; the next one is still to come.
    EXPECT_EQ(TestKeysLeft(), 1);
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(Console.WindowRight, 80);
    // The full-width window is back, and the cursor sits two rows below the box's bottom row 13.
    EXPECT_EQ(CursorColumn(), 14);
    EXPECT_EQ(CursorRow(), 15);
  }
}

TEST_F(ScreenTest, MessageMarkupKeepsItsHighlight) {
  SetMarkupMode(ColourMode);
  TestKeys("x");
  // The ~ with no partner stays in effect after the box, as the check of Highlight shows.
  ShowMessage("File ~A.FNT");
  EXPECT_EQ(ScreenAttr(17, 11), 0x70);
  EXPECT_EQ(ScreenAttr(22, 11), 0x74);
  EXPECT_EQ(Markup.Highlight, 1);
}

TEST_F(ScreenTest, MessageNameIsWrittenAsItStands) {
  SetMarkupMode(ColourMode);
  struct Case {
    std::string Before, Name, After;
    std::string Shown;
    int Right;
  };
  // Name is written without markup, so its ~ shows as a character. Before, Name and After share
  // the same 63-character cut, so 60 x's leave three letters of the name, and Highlight ends off.
  const Case cases[] = {
      {"Error opening file ", "MYLONG~1.FNT", ".", " Error opening file MYLONG~1.FNT.", 49},
      {"", "~", "", " ~", 49},
      {"Error ~!!!~ ", "A~1", "", " Error !!! A~1", 49},
      {Repeat('x', 60), "LONGNA~1.FNT", "!", " " + Repeat('x', 60) + "LON", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    TestPcStart();
    SetMarkupMode(ColourMode);
    TestKeys("x");
    EXPECT_EQ(TestRun([&] { ShowMessage(c.Before, c.Name, c.After); }), -1);
    EXPECT_EQ(ScreenChars(15, 11, static_cast<int>(c.Shown.size())), c.Shown);
    EXPECT_EQ(ScreenChars(c.Right, 10, 1), "\xBF");
    EXPECT_EQ(Markup.Highlight, 0);
  }
  // The name is plain even where the text before it left the highlight on.
  TestPcStart();
  SetMarkupMode(ColourMode);
  TestKeys("x");
  ShowMessage("~A ", "N~1", "");
  // The A at column 16 is highlighted, and "N~1" from column 18 shows as written.
  EXPECT_EQ(ScreenAttr(16, 11), 0x74);
  EXPECT_EQ(ScreenChars(18, 11, 3), "N~1");
}

TEST_F(ScreenTest, MessageRowsEachFitTheScreen) {
  struct Case {
    std::string Before, Name, After;
    std::string Row11, Row12;
    int Right;
  };
  const Case cases[] = {
      // The box is as wide as its longest row; a highlight switch takes no cell.
      {"Error ~!!!~| ", "Disk full.", "", " Error !!!", " Disk full.", 49},
      {"Error writing file ", Repeat('n', 30), ".| Read-only file.", " Error writing file " + Repeat('n', 30) + ".",
       " Read-only file.", 67},
      // A row too long for the screen loses its end; the next row still shows whole.
      {"Error writing file ", Repeat('n', 60), ".| Disk full.", " Error writing file " + Repeat('n', 44), " Disk full.",
       80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row11);
    TestPcStart();
    SetMarkupMode(ColourMode);
    TestKeys("x");
    EXPECT_EQ(TestRun([&] { ShowMessage(c.Before, c.Name, c.After); }), -1);
    // Each row is cut on its own: the 20 cells of " Error writing file " plus 44 n's fill the
    // 64-cell interior.
    EXPECT_EQ(ScreenChars(15, 11, c.Right - 15), c.Row11 + Repeat(' ', c.Right - 15 - static_cast<int>(c.Row11.size())));
    EXPECT_EQ(ScreenChars(15, 12, c.Right - 15), c.Row12 + Repeat(' ', c.Right - 15 - static_cast<int>(c.Row12.size())));
    EXPECT_EQ(ScreenChars(c.Right, 10, 1), "\xBF");
    EXPECT_EQ(ScreenChars(1, 1, 1), " ") << "nothing scrolled";
  }
}

TEST_F(ScreenTest, ResetScreenBlanksInLightGrey) {
  SetWindow(3, 3, 20, 20);
  Console.TextAttr = 0x9C;
  WriteText("junk");
  // ResetScreen undoes any window and attribute: the whole screen is blank in 0x07 and the cursor
  // is at 1,1.
  ResetScreen();
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(ScreenAttr(col, row), 0x07);
  EXPECT_EQ(ScreenChars(3, 3, 4), "    ");
  EXPECT_EQ(Console.TextAttr, 0x07);
  EXPECT_EQ(Console.WindowLeft, 1);
  EXPECT_EQ(Console.WindowBottom, 25);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

// The answer comes back to the caller and nowhere else; the box's colours are its own.
TEST_F(ScreenTest, AskYesLeavesLastKeyAndTheColoursAlone) {
  struct Case {
    const char* Keys;
    bool Yes;
    int Left;  // keys still waiting
  } cases[] = {{"Y x", true, 1}, {"y x", true, 1}, {"n x", false, 1}, {"Esc x", false, 1}, {"F1 x", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    TestKeys(c.Keys);
    // Marker values that AskYes must leave as they were.
    LastKey = 42;
    Console.TextAttr = 0x1E;
    bool yes = !c.Yes;
    ASSERT_EQ(TestRun([&] { yes = AskYes(" Press ~Y~", "", ""); }), -1);
    EXPECT_EQ(yes, c.Yes);
    EXPECT_EQ(LastKey, 42);
    EXPECT_EQ(Console.TextAttr, 0x1E);
    // The box is black on grey whatever TextAttr the caller had.
    EXPECT_EQ(ScreenAttr(21, 9), 0x70) << "the box itself black on grey";
    EXPECT_EQ(TestKeysLeft(), c.Left) << "an extended key goes as a whole";
    // Restarting at the end of each pass leaves the first case on the fixture's own fresh start.
    TestPcStart();
  }
}

}  // namespace
