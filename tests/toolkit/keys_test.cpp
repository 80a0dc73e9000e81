/*
 * Tests the toolkit's keyboard reading against keys scripted on the test PC. ReadKeyCode returns
 * an extended key as 0 on one call and its scan code on the next, and KeyWaiting still counts that
 * second half. A flush in between drops it, so the next call gives the following key's scan code.
 * Reading with no key left makes TestRun end with 124.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/pc.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

struct KeysTest : testing::Test {
  void SetUp() override { TestPcStart(); }
};

TEST_F(KeysTest, ExtendedKeysTakeTwoCalls) {
  struct Case {
    const char* Script;
    std::vector<int> Codes;
  };
  const Case cases[] = {
      {"F1", {0, 59}}, {"a", {97}}, {"Enter Esc", {13, 27}}, {"Up a F10", {0, 72, 97, 0, 68}}, {"Break", {0, 0}},
  };
  for (const Case& c : cases) {
    TestPcStart();
    TestKeys(c.Script);
    std::vector<int> codes;
    // Reads exactly as many codes as each case expects, so the following check proves no key went
    // unread; Break yields two zeros.
    for (size_t i = 0; i < c.Codes.size(); ++i) codes.push_back(ReadKeyCode());
    EXPECT_EQ(codes, c.Codes) << c.Script;
    EXPECT_EQ(TestKeysLeft(), 0);
  }
}

TEST_F(KeysTest, ExtendedKeyStaysInBufferBetweenCalls) {
  TestKeys("F1");
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 59);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeysTest, FlushBetweenCallsGivesNextKeysScanCode) {
  TestKeys("F1 a");
  EXPECT_EQ(ReadKeyCode(), 0);
  FlushKeyboard();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 30);  // the scan code of the a key, not its character
  EXPECT_EQ(TestKeysLeft(), 0);
}

TEST_F(KeysTest, WaitingWithNoKeyBlocksOnTheFrontEnd) {
  EXPECT_EQ(TestRun([] { ReadKeyCode(); }), 124);
}

TEST_F(KeysTest, CursorShape) {
  uint8_t start = Video.CursorStart, end = Video.CursorEnd;
  ASSERT_TRUE(VideoCursorShown());
  SaveCursorShape();
  EXPECT_FALSE(VideoCursorShown());
  // While hidden, the start scan line carries bit 0x20.
  EXPECT_EQ(Video.CursorStart & 0x20, 0x20);
  ShowCursor();
  EXPECT_TRUE(VideoCursorShown());
  EXPECT_EQ(Video.CursorStart, start);
  EXPECT_EQ(Video.CursorEnd, end);
  HideCursor();
  EXPECT_FALSE(VideoCursorShown());
  VideoSetCursorShape(0, 15);
  // HideCursor keeps the start shape, and ShowCursor brings back that one, not the 0..15 set in
  // between.
  ShowCursor();  // the shape saved at start, not the latest one
  EXPECT_EQ(Video.CursorStart, start);
}

}  // namespace
