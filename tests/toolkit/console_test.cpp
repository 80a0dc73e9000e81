/*
 * Tests the console layer of toolkit.h on the test PC: StartConsole, window limits,
 * window-relative cursor moves, attribute operations, writing with wrap, scroll and control codes,
 * number output, SetTextMode, break handling and adapter detection. Each ConsoleTest begins with
 * TestPcStart, so Video and Console start fresh. SetWindow, MoveCursor and the screen readers use
 * 1-based coordinates, while Video's cursor fields and VideoPutCell are 0-based.
 */
#include <gtest/gtest.h>

#include <utility>

#include "host/pc.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

struct ConsoleTest : testing::Test {
  void SetUp() override { TestPcStart(); }
};

TEST_F(ConsoleTest, StartKeepsTextModesAndReadsAttributeUnderCursor) {
  Video.Mode = 0x13;  // a graphics mode left by some earlier program
  StartConsole();
  EXPECT_EQ(Video.Mode, 3);

  VideoSetMode(1);
  SetWindow(3, 3, 9, 9);
  VideoSetCursorPosition(4, 6);
  // 0-based cell (4,6) is 1-based (5,7), under the cursor; StartConsole takes its attribute 0x9E
  // and clears the top bit: 0x9E & 0x7F = 0x1E.
  VideoPutCell(4, 6, 'x', 0x9E);
  StartConsole();
  EXPECT_EQ(Video.Mode, 1);
  EXPECT_EQ(Console.StartupAttr, 0x1E);  // blink bit dropped
  EXPECT_EQ(Console.TextAttr, 0x1E);
  EXPECT_EQ(Console.WindowLeft, 1);
  EXPECT_EQ(Console.WindowTop, 1);
  EXPECT_EQ(Console.WindowRight, 80);
  EXPECT_EQ(Console.WindowBottom, 25);
  EXPECT_EQ(ScreenChars(5, 7, 1), "x");  // the screen is not cleared
}

TEST_F(ConsoleTest, SetWindowRefusesBadRectangles) {
  SetWindow(5, 6, 30, 20);
  struct Case {
    int Left, Top, Right, Bottom;
  };
  // Right before left, zero left, zero top, right 81, bottom 26, bottom before top: each is
  // refused, leaving window and cursor as they were.
  for (Case c : {Case{12, 10, 8, 12}, Case{0, 1, 10, 10}, Case{1, 0, 10, 10}, Case{1, 1, 81, 10}, Case{1, 1, 10, 26},
                 Case{5, 12, 9, 11}}) {
    SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top << "," << c.Right << "," << c.Bottom);
    MoveCursor(3, 2);
    SetWindow(c.Left, c.Top, c.Right, c.Bottom);
    EXPECT_EQ(Console.WindowLeft, 5);
    EXPECT_EQ(Console.WindowTop, 6);
    EXPECT_EQ(Console.WindowRight, 30);
    EXPECT_EQ(Console.WindowBottom, 20);
    EXPECT_EQ(CursorColumn(), 3);
    EXPECT_EQ(CursorRow(), 2);
  }
  // Setting a window homes the cursor, so the one-cell window at 80,25 puts it at 0-based (79,24).
  SetWindow(80, 25, 80, 25);  // a single cell is a window
  EXPECT_EQ(Console.WindowLeft, 80);
  EXPECT_EQ(Video.CursorColumn, 79);
  EXPECT_EQ(Video.CursorRow, 24);
}

TEST_F(ConsoleTest, CursorIsRelativeToWindowAndLivesInThePc) {
  SetWindow(10, 5, 20, 8);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  // Column 10 + 11 - 1 = 20 and row 5 + 4 - 1 = 8, stored 0-based as 19 and 7.
  MoveCursor(11, 4);
  EXPECT_EQ(Video.CursorColumn, 19);
  EXPECT_EQ(Video.CursorRow, 7);
  // The window is 11 columns by 4 rows, so column 12, row 5 and column 0 all fall outside.
  MoveCursor(12, 1);  // outside: ignored
  MoveCursor(1, 5);
  MoveCursor(0, 1);
  EXPECT_EQ(CursorColumn(), 11);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ConsoleTest, AttributeOperations) {
  struct Case {
    uint8_t Before;
    void (*Op)(uint8_t);
    uint8_t Value;
    uint8_t After;
  };
  // SetTextColor keeps the background and replaces foreground and blink: 20 gives blink plus 4, so
  // 0x17 becomes 0x94, and 0x97 with 4 loses its blink. SetBackground keeps foreground and blink:
  // 9 on 0x0F sets background 1, giving 0x1F.
  const Case cases[] = {
      {0x17, SetTextColor, 4, 0x14},  {0x97, SetTextColor, 4, 0x14},  {0x17, SetTextColor, 20, 0x94},
      {0x17, SetTextColor, 31, 0x9F}, {0x0F, SetBackground, 9, 0x1F}, {0x8F, SetBackground, 7, 0xFF},
      {0x7F, SetBackground, 0, 0x0F},
  };
  for (const Case& c : cases) {
    Console.TextAttr = c.Before;
    c.Op(c.Value);
    EXPECT_EQ(Console.TextAttr, c.After) << std::hex << int(c.Before) << " " << int(c.Value);
  }
  Console.TextAttr = 0x71;
  HighIntensity();
  EXPECT_EQ(Console.TextAttr, 0x79);
  LowIntensity();
  EXPECT_EQ(Console.TextAttr, 0x71);
}

TEST_F(ConsoleTest, WritingWrapsAndScrollsInsideTheWindow) {
  // Markers just left, right, above and below the 5x2 window prove that writing and scrolling stay
  // inside it.
  for (auto [col, row] : {std::pair{9, 5}, {15, 5}, {10, 4}, {10, 7}}) VideoPutCell(col - 1, row - 1, '#', 0x07);
  SetWindow(10, 5, 14, 6);
  Console.TextAttr = 0x1E;
  // Ten letters fill the ten cells; the last one scrolls, leaving "fghij" on top, a blank bottom
  // row in attribute 0x1E and the cursor at 1,2.
  WriteText("abcdefghij");  // the last letter fills the bottom-right cell and scrolls
  EXPECT_EQ(ScreenChars(10, 5, 5), "fghij");
  EXPECT_EQ(ScreenChars(10, 6, 5), "     ");
  EXPECT_EQ(ScreenAttr(12, 6), 0x1E);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  WriteChar('k');
  EXPECT_EQ(ScreenChars(10, 6, 2), "k ");
  for (auto [col, row] : {std::pair{9, 5}, {15, 5}, {10, 4}, {10, 7}}) EXPECT_EQ(ScreenChars(col, row, 1), "#");
}

TEST_F(ConsoleTest, ControlCodes) {
  SetWindow(10, 5, 30, 6);
  // Backspace moves the cursor back without erasing, so X overwrites b and c stays.
  WriteText("abc\b\bX");
  EXPECT_EQ(ScreenChars(10, 5, 3), "aXc");
  WriteText("\rY");
  EXPECT_EQ(ScreenChars(10, 5, 3), "YXc");
  WriteText("\b\b\bZ");  // backspace stops at the left column
  EXPECT_EQ(ScreenChars(10, 5, 2), "ZX");
  WriteText("\nQ");  // line feed keeps the column
  EXPECT_EQ(ScreenChars(10, 6, 3), " Q ");
  WriteText("\n");  // on the last row it scrolls
  EXPECT_EQ(ScreenChars(10, 5, 3), " Q ");
  EXPECT_EQ(CursorRow(), 2);
  // After Q the cursor is at column 3; the bell beeps without moving it, so the three glyphs land
  // at screen columns 12 to 14.
  WriteChar(7);
  EXPECT_EQ(BeepCount(), 1);
  EXPECT_EQ(CursorColumn(), 3);
  WriteText(std::string_view("\0\x10\x1B", 3));  // other low codes are glyphs
  EXPECT_EQ(ScreenChars(12, 6, 3), std::string("\0\x10\x1B", 3));
}

TEST_F(ConsoleTest, WriteNumberPadsOnTheLeft) {
  struct Case {
    int32_t Value;
    int Width;
    const char* Text;
  };
  // A width shorter than the text never truncates it, and INT32_MIN is printed whole.
  for (Case c : {Case{42, 5, "   42"}, Case{-7, 3, " -7"}, Case{12345, 2, "12345"}, Case{0, 0, "0"},
                 Case{-2147483647 - 1, 1, "-2147483648"}}) {
    TestPcStart();
    WriteNumber(c.Value, c.Width);
    // One extra character is compared so that a blank must follow the number.
    EXPECT_EQ(ScreenRowText(1).substr(0, std::string(c.Text).size() + 1), std::string(c.Text) + " ");
  }
}

TEST_F(ConsoleTest, SetTextModeBringsBackStartupState) {
  SetWindow(5, 5, 10, 10);
  Console.TextAttr = 0x4E;
  WriteText("x");
  SetTextMode();
  EXPECT_EQ(Video.Mode, 3);
  EXPECT_EQ(Console.TextAttr, Console.StartupAttr);
  EXPECT_EQ(Console.WindowRight, 80);
  EXPECT_EQ(ScreenChars(5, 5, 1), " ");
}

TEST_F(ConsoleTest, BreakEndsTheProgramAtTheNextWrite) {
  WriteText("ab");
  TestKeys("x y");
  // A key waits in the keyboard buffer and a break is pending; the next write prints "^C", starts
  // a new line, empties the buffer and ends with 255 instead of writing "cd".
  KbdPushKey('q', 16);
  KbdRequestBreak();
  EXPECT_EQ(TestRun([] { WriteText("cd"); }), 255);
  EXPECT_EQ(ScreenChars(1, 1, 5), "ab^C ");
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_FALSE(KeyWaiting());
}

TEST(DetectAdapter, ClassPerAdapter) {
  // The old EGA kind and the EGA kind both give ClassEga.
  const std::pair<AdapterKind, uint8_t> cases[] = {
      {AdapterVga, ClassVga}, {AdapterMcga, ClassMcga}, {AdapterEga, ClassEga},
      {AdapterEgaOld, ClassEga}, {AdapterCga, ClassCga}, {AdapterMono, ClassMono},
  };
  for (auto [kind, cls] : cases) {
    PcReset(kind);
    EXPECT_EQ(DetectAdapter(), cls) << PcAdapterName(kind);
  }
}

}  // namespace
