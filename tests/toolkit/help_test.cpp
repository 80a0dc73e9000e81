/*
 * Tests ShowHelp, which draws the help box for a context number and waits for one key. Whole
 * screens are compared with golden dumps, single cells are checked for text, attributes and
 * shadow, and the state left for the caller is checked. SetUp clears RedrawFlag so the tests see
 * ShowHelp set it; TearDown puts NoShadowFlag back to the 1 that ResetShellState gives.
 */
#include "toolkit/help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/pc.h"
#include "host/screendump.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

struct HelpTest : testing::Test {
  void SetUp() override {
    TestPcStart();
    ResetShellState();
    SaveCursorShape();
    RedrawFlag = 0;
  }
  void TearDown() override { NoShadowFlag = 1; }
};

void Show(uint8_t context) {
  TestKeys("x");
  // -1 means ShowHelp returned after its key rather than ending the program; ASSERT_EQ stops only
  // this helper.
  ASSERT_EQ(TestRun([&] { ShowHelp(context); }), -1);
}

void ExpectGolden(const std::string& name) { ExpectMatchesGolden("toolkit/golden/" + name, ScreenDumpText()); }

TEST_F(HelpTest, GoldenScreens) {
  struct Case {
    uint8_t Context;
    uint8_t NoShadow;
    const char* Golden;
  };
  // Each case starts from a fresh PC and switches the shadow on or off through NoShadowFlag.
  for (Case c : {Case{0, 0, "help0.txt"}, Case{1, 1, "help1.txt"}, Case{16, 0, "help16.txt"}}) {
    TestPcStart();
    NoShadowFlag = c.NoShadow;
    Show(c.Context);
    ExpectGolden(c.Golden);
  }
}

TEST_F(HelpTest, MainScreenHelpFillsThirteenLines) {
  Show(1);
  EXPECT_NE(ScreenRowText(5).find("In this menu, you can do:"), std::string::npos);
  EXPECT_EQ(ScreenChars(9, 17, 30), "  F10  - Exit from program.   ");
  // In the F10 line the key name has attribute 0x74 and the text after it 0x70.
  EXPECT_EQ(ScreenAttr(11, 17), 0x74);
  EXPECT_EQ(ScreenAttr(15, 17), 0x70);
  EXPECT_EQ(ScreenChars(8, 18, 1), "\xC0");
  EXPECT_EQ(ScreenChars(73, 5, 1), " ");  // NoShadowFlag 1: no shadow
}

TEST_F(HelpTest, SharedAndMissingTexts) {
  // Contexts 6 and 7 must give the same screen; context 4 gives thirteen blank text rows with the
  // footer still drawn.
  Show(6);
  std::string six = ScreenDumpText();
  TestPcStart();
  Show(7);
  EXPECT_EQ(ScreenDumpText(), six);

  TestPcStart();
  Show(4);
  for (int row = 5; row <= 17; ++row) EXPECT_EQ(ScreenChars(9, row, 63), std::string(63, ' ')) << row;
  EXPECT_EQ(ScreenChars(33, 18, 19), "\x11  Press any key  \x10");
}

TEST_F(HelpTest, LeavesStateForTheCaller) {
  SetMarkupMode(ColourMode);
  TestKeys("y");
  Show(3);
  // Both "y" and Show's "x" are queued; only the first key is consumed, so one stays in the
  // script.
  EXPECT_EQ(TestKeysLeft(), 1);  // the key that closed the box is gone
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(RedrawFlag, 1);
  // ShowHelp sets the markup mode back to IntensityMode even though ColourMode was chosen before
  // it.
  EXPECT_EQ(Markup.Mode, IntensityMode);
  EXPECT_FALSE(VideoCursorShown());
  EXPECT_EQ(Console.WindowLeft, 1);
  EXPECT_EQ(Console.WindowBottom, 25);
  EXPECT_EQ(CursorColumn(), 8);
  EXPECT_EQ(CursorRow(), 20);
}

TEST_F(HelpTest, HighlightLeftOnInvertsTheText) {
  Markup.Highlight = 1;
  Show(0);
  // "\t-~L~\tloading font." on row 10: the marked letter plain, the text after it red.
  EXPECT_EQ(ScreenChars(18, 10, 2), "-L");
  EXPECT_EQ(ScreenAttr(19, 10), 0x70);
  EXPECT_EQ(ScreenAttr(28, 10), 0x74);
  EXPECT_EQ(Markup.Highlight, 1);
}

}  // namespace
