/*
 * Drives ReadLine, ReadName and ReadNumber with scripted keys through TestRun, which returns -1
 * when the call finishes, 124 when input waits with no key left and 255 on Break. The cases pin
 * down the editing keys, the on-screen echo, the previous-line template used by Ctrl+D and Ctrl+F,
 * the 126-character limit, the name field's room check and the number rules. Each case restarts
 * the test PC so that keys, screen and template do not carry over.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/pc.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

struct LineInputTest : testing::Test {
  void SetUp() override { TestPcStart(); }
};

// Flags the case if the read did not finish normally; the line then stays empty.
std::string Read(const std::string& script, int capacity) {
  TestKeys(script);
  std::string line;
  EXPECT_EQ(TestRun([&] { line = ReadLine(capacity); }), -1) << script;
  return line;
}

TEST_F(LineInputTest, EditingKeys) {
  struct Case {
    const char* Script;
    int Capacity;
    const char* Line;
  };
  // Capacity bounds what is kept: twenty letters with capacity 12 keep "abcdefghijkl", and
  // capacity 1 keeps only "a".
  const Case cases[] = {
      {"hello Enter", 12, "hello"},
      {"abcdefghijklmnopqrst Enter", 12, "abcdefghijkl"},
      {"abc Esc Enter", 12, ""},
      {"Enter", 12, ""},
      {"abc Backspace d Enter", 12, "abd"},
      {"abc Ctrl+S Ctrl+S Enter", 12, "a"},
      {"Backspace a Enter", 12, "a"},
      {"abc Ctrl+A x Enter", 12, "x"},
      {"a Ctrl+Z Tab F1 Up Del Esc b Ctrl+Z c Enter", 12, "bc"},
      {"a Space b Enter", 1, "a"},
  };
  for (const Case& c : cases) {
    TestPcStart();
    EXPECT_EQ(Read(c.Script, c.Capacity), c.Line) << c.Script;
    EXPECT_EQ(TestKeysLeft(), 0);
  }
}

TEST_F(LineInputTest, EchoAndErase) {
  MoveCursor(5, 3);
  Console.TextAttr = 0x1F;
  TestKeys("abcd Backspace Enter");
  EXPECT_EQ(ReadLine(20), "abc");
  // The erased d leaves a blank cell, so five cells read "abc" and two blanks, in the current
  // TextAttr.
  EXPECT_EQ(ScreenChars(5, 3, 5), "abc  ");
  EXPECT_EQ(ScreenAttr(5, 3), 0x1F);
  EXPECT_EQ(CursorColumn(), 1);  // Enter ends with carriage return and line feed
  EXPECT_EQ(CursorRow(), 4);
  TestKeys("xyz Esc Enter");
  EXPECT_EQ(ReadLine(20), "");
  // Esc wipes the echoed "xyz" from the screen as well as from the line.
  EXPECT_EQ(ScreenChars(1, 4, 4), "    ");
}

TEST_F(LineInputTest, PreviousLineTemplate) {
  struct Case {
    const char* First;
    const char* Second;
    const char* Line;
  };
  // Ctrl+D copies one template character at the current position and Ctrl+F the rest. Typed keys
  // and Backspace move that position too: "hello", two Backspaces, then Ctrl+D gives "hell". Past
  // the template's end, as in "abc" after "ab", nothing is copied.
  const Case cases[] = {
      {"hello Enter", "Ctrl+D Ctrl+D Enter", "he"},
      {"hello Enter", "X Ctrl+F Enter", "Xello"},
      {"hello Enter", "Ctrl+F Backspace Backspace Ctrl+D Enter", "hell"},
      {"ab Enter", "abc Ctrl+D Ctrl+F Enter", "abc"},
      {"ab Enter", "Enter", ""},
  };
  for (const Case& c : cases) {
    TestPcStart();
    Read(c.First, 255);
    EXPECT_EQ(Read(c.Second, 255), c.Line) << c.First << " / " << c.Second;
  }
  // The template is the whole typed line, not the part a small capacity kept.
  TestPcStart();
  Read("abcdef Enter", 2);
  EXPECT_EQ(Read("Ctrl+F Enter", 255), "abcdef");
  // The copy echoes on row 2 because the first read's Enter moved the cursor down from row 1.
  EXPECT_EQ(ScreenChars(1, 2, 7), "abcdef ");
}

TEST_F(LineInputTest, LineHoldsAtMost126Characters) {
  std::string long130(130, 'x');
  EXPECT_EQ(Read(long130 + " Enter", 255), std::string(126, 'x'));
  // 126 echoed x's fill row 1's 80 cells and 46 on row 2.
  EXPECT_EQ(ScreenChars(1, 2, 47), std::string(46, 'x') + " ");  // extra keys are not echoed
  // Ctrl+F stops at the limit as well.
  EXPECT_EQ(Read("abc Ctrl+F Enter", 255), "abc" + std::string(123, 'x'));
}

TEST_F(LineInputTest, NameFieldTakesWholeNamesOrSaysWhatFits) {
  struct Case {
    int Left, Right, Rows;  // the active window, from screen column Left and row 5
    int Column;             // where the field starts in it
    int Typed;
    int Room;               // the cells after the start, less the one the cursor moves on to
  };
  // Window 15..69 is 55 columns, so a field at column 23 has 33 cells, less one: 32. Window 12..68
  // is 57 wide, and rows 2 and 3 give 114, less one: 113.
  const Case cases[] = {
      {15, 69, 1, 23, 32, 32},
      {15, 69, 1, 23, 33, 32},
      {12, 68, 3, 1, 113, 113},  // two rows under the question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    TestPcStart();
    SetWindow(c.Left, 5, c.Right, 5 + c.Rows - 1);
    MoveCursor(c.Column, c.Rows == 1 ? 1 : 2);
    const std::string typed(static_cast<size_t>(c.Typed), 'n');
    // If the name is taken the x stays queued; if it is refused, the message box consumes it.
    TestKeys(typed + " Enter x");
    std::string name = "kept";
    bool taken = false;
    EXPECT_EQ(TestRun([&] { taken = ReadName(name); }), -1);
    EXPECT_EQ(taken, c.Typed <= c.Room);
    if (taken) {
      EXPECT_EQ(name, typed) << "nothing cut";
      EXPECT_EQ(TestKeysLeft(), 1);
    } else {
      EXPECT_EQ(name, "kept");
      EXPECT_TRUE(ScreenHas(11, " The name is too long: at most " + std::to_string(c.Room) + " characters."));
      EXPECT_EQ(TestKeysLeft(), 0) << "the message box took its key";
    }
  }
}

TEST_F(LineInputTest, ReadNumber) {
  struct Case {
    const char* Script;
    int32_t Value;
  };
  // $ marks hexadecimal, and a sign may come first. Only the first word counts, and empty lines
  // are skipped. A word that is not wholly a number, or is out of 32-bit range, gives 0, while
  // eight hex digits wrap, so $FFFFFFFF is -1.
  const Case cases[] = {
      {"65 Enter", 65},
      {"$41 Enter", 65},
      {"-1 Enter", -1},
      {"+7 Enter", 7},
      {"$ff Enter", 255},
      {"-$10 Enter", -16},
      {"Space Space 42 Space rest Enter", 42},
      {"Enter Space Enter 9 Enter", 9},
      {"abc Enter", 0},
      {"12x Enter", 0},
      {"- Enter", 0},
      {"$ Enter", 0},
      {"2147483647 Enter", 2147483647},
      {"-2147483648 Enter", -2147483647 - 1},
      {"2147483648 Enter", 0},
      {"$FFFFFFFF Enter", -1},
      {"$100000000 Enter", 0},
      {"000000000000000000000000000000000012 Enter", 0},  // the word is cut at 32 characters
  };
  for (const Case& c : cases) {
    TestPcStart();
    TestKeys(c.Script);
    // Starting at 1234 shows that 0 was really returned in the failing cases.
    int32_t value = 1234;
    EXPECT_EQ(TestRun([&] { value = ReadNumber(); }), -1) << c.Script;
    EXPECT_EQ(value, c.Value) << c.Script;
  }
}

TEST_F(LineInputTest, ReadNumberWaitsPastEmptyLines) {
  TestKeys("Enter Enter");
  // Both empty lines are skipped and the read waits for a third, with the cursor then on row 3.
  EXPECT_EQ(TestRun([] { ReadNumber(); }), 124);
  EXPECT_EQ(CursorRow(), 3);
}

TEST_F(LineInputTest, BreakEndsLineInput) {
  TestKeys("ab Break cd");
  // Break echoes ^C after the typed text and leaves the two later keys unread.
  EXPECT_EQ(TestRun([] { ReadLine(20); }), 255);
  EXPECT_EQ(ScreenChars(1, 1, 5), "ab^C ");
  EXPECT_EQ(TestKeysLeft(), 2);

  TestPcStart();
  KbdRequestBreak();  // noted before the input starts
  TestKeys("5 Enter");
  EXPECT_EQ(TestRun([] { ReadNumber(); }), 255);
  // The read ends before any key is echoed, so no 5 appears.
  EXPECT_EQ(ScreenChars(1, 1, 3), "^C ");
}

}  // namespace
