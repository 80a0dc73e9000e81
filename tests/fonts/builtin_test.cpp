/*
 * Checks the two built-in glyph tables (8x16 and 8x14) byte by byte, then the loader that copies
 * one of them into the emulated character generator according to the display adapter. Glyph cuts
 * one code's rows out of a table, and Rows and OneRow build the rows a case expects. Before each
 * load the fixture fills the generator with 0x5A and sets an 8-row cell, so a load that never
 * happens leaves a pattern the test can recognise. TearDown resets the shared failure flag,
 * adapter class and matrix height so that no case leaks into the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fontdata/font_tables.h"
#include "fonts/fonts.h"
#include "host/pc.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

template <size_t N>
std::vector<uint8_t> Glyph(const std::array<uint8_t, N>& table, int code) {
  // A table holds 256 glyphs, so the height is its size divided by 256: a 4096-byte table gives 16
  // rows and a 3584-byte one gives 14.
  constexpr int height = N / 256;
  // Code c fills rows c*height up to (c+1)*height. In the 16-row table, code 0x41 takes bytes 1040
  // to 1055.
  return std::vector<uint8_t>(table.begin() + code * height, table.begin() + (code + 1) * height);
}

std::vector<uint8_t> Rows(int height, uint8_t value) { return std::vector<uint8_t>(height, value); }

std::vector<uint8_t> OneRow(int height, int row, uint8_t value) {
  std::vector<uint8_t> rows(height, 0);
  rows[row] = value;
  return rows;
}

TEST(BuiltInTableTest, TellingRows) {
  using R = std::vector<uint8_t>;
  struct Case {
    int Code;
    R Rows16;
    R Rows14;
  } cases[] = {
      {0x00, Rows(16, 0), Rows(14, 0)},
      {0x20, Rows(16, 0), Rows(14, 0)},
      {0xFF, Rows(16, 0), Rows(14, 0)},
      {0x01,
       {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00},
       {0x00, 0x00, 0x7C, 0x82, 0xAA, 0x82, 0x82, 0xBA, 0x92, 0x82, 0x7C, 0x00, 0x00, 0x00}},
      {0x41,
       {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00},
       {0x00, 0x00, 0x18, 0x3C, 0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00}},
      {0xB3, Rows(16, 0x18), Rows(14, 0x18)},
      {0xC4, OneRow(16, 7, 0xFF), OneRow(14, 7, 0xFF)},
      {0xDB, Rows(16, 0xFF), Rows(14, 0xFE)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Glyph(BuiltInTable16, c.Code), c.Rows16) << "8x16 glyph " << c.Code;
    EXPECT_EQ(Glyph(BuiltInTable14, c.Code), c.Rows14) << "8x14 glyph " << c.Code;
  }
}

TEST(BuiltInTableTest, OnlyNulBlankAndFFAreEmpty) {
  for (int code = 0; code < 256; ++code) {
    // Exactly these three codes must be all zero. An empty glyph at any other code fails, and so
    // does ink in one of these three.
    bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    auto empty = [](const std::vector<uint8_t>& g) { return std::all_of(g.begin(), g.end(), [](uint8_t b) { return b == 0; }); };
    EXPECT_EQ(empty(Glyph(BuiltInTable16, code)), blank) << "8x16 glyph " << code;
    EXPECT_EQ(empty(Glyph(BuiltInTable14, code)), blank) << "8x14 glyph " << code;
  }
}

TEST(BuiltInTableTest, EightByFourteenBlocksLeaveTheRightColumnClear) {
  // Bit 0 is the rightmost of the eight columns. The 14-row shade and block glyphs keep it clear,
  // which is why 0xDB is 0xFE there.
  for (int code : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDE, 0xDF})
    for (uint8_t row : Glyph(BuiltInTable14, code)) EXPECT_EQ(row & 0x01, 0) << "glyph " << code;
  // The horizontal line glyphs are the exception: they must still have one row of 0xFF.
  for (int code : {0xC4, 0xCD}) {
    std::vector<uint8_t> g = Glyph(BuiltInTable14, code);
    EXPECT_NE(std::find(g.begin(), g.end(), 0xFF), g.end()) << "glyph " << code << " spans all columns";
  }
}

struct BuiltInFontTest : ::testing::Test {
  void SetUp() override { BuiltInFontFailed = false; }
  void TearDown() override {
    BuiltInFontFailed = false;
    AdapterClass = ClassVga;
    MatrixHeight = 16;
  }
  // A generator and cell height that no built-in load leaves behind.
  static void ScrambleGenerator() {
    Video.CharGen.fill(0x5A);
    Video.CharHeight = 8;
  }
  template <size_t N>
  static bool GeneratorHolds(const std::array<uint8_t, N>& table) {
    constexpr int height = N / 256;
    for (int g = 0; g < 256; ++g)
      for (int r = 0; r < MaxGlyphRows; ++r) {
        // The loader writes only `height` rows into each MaxGlyphRows-wide slot, so the rest must
        // keep the fill. With the 16-row table, glyph 1 row 20 is expected to be 0x5A.
        uint8_t want = r < height ? table[g * height + r] : 0x5A;
        if (Video.CharGen[g * MaxGlyphRows + r] != want) return false;
      }
    return true;
  }
};

TEST_F(BuiltInFontTest, EachDisplayGetsItsTable) {
  enum Expect { Table16, Table14, Nothing };
  struct Case {
    AdapterKind Kind;
    uint8_t KindCode;
    Expect Loaded;
    bool Failed;
  } cases[] = {
      {AdapterVga, 0, Table16, false},   {AdapterMcga, 0, Table16, false}, {AdapterEga, 1, Table14, false},
      // The emulated CGA and monochrome BIOSes lack the display combination service too.
      {AdapterEgaOld, 0, Nothing, true}, {AdapterCga, 0, Nothing, true},   {AdapterMono, 0, Nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PcAdapterName(c.Kind)));
    TestPcStart(c.Kind);
    // Cleared for each case, so a failure left by the previous adapter cannot satisfy the next
    // expectation.
    BuiltInFontFailed = false;
    EXPECT_EQ(BuiltInFontKind(), c.KindCode);
    ScrambleGenerator();
    // A load that succeeds sets this to 0, and one that fails leaves the 3 in place.
    Video.BlockSpecifier = 3;
    InstallBuiltInFont();
    EXPECT_EQ(BuiltInFontFailed, c.Failed);
    switch (c.Loaded) {
      case Table16:
        EXPECT_TRUE(GeneratorHolds(BuiltInTable16));
        EXPECT_EQ(Video.CharHeight, 16);
        EXPECT_EQ(Video.BlockSpecifier, 0);
        break;
      case Table14:
        EXPECT_TRUE(GeneratorHolds(BuiltInTable14));
        EXPECT_EQ(Video.CharHeight, 14);
        EXPECT_EQ(Video.BlockSpecifier, 0);
        break;
      case Nothing:
        EXPECT_TRUE(std::all_of(Video.CharGen.begin(), Video.CharGen.end(), [](uint8_t b) { return b == 0x5A; }));
        EXPECT_EQ(Video.CharHeight, 8);
        EXPECT_EQ(Video.BlockSpecifier, 3);
        break;
    }
  }
}

TEST_F(BuiltInFontTest, FailureIsReportedOnlyWhenAsked) {
  struct Case {
    AdapterKind Kind;
    bool Report;
    bool Message;
  } cases[] = {
      {AdapterEgaOld, true, true},
      {AdapterEgaOld, false, false},
      {AdapterVga, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PcAdapterName(c.Kind)) + (c.Report ? " reporting" : " silent"));
    TestPcStart(c.Kind);
    SaveCursorShape();
    ShowCursor();
    TestKeys("Esc");
    // The Esc key is consumed only when the failure message is shown. Without the message it is
    // still pending, which is why one key is left.
    EXPECT_EQ(TestRun([&] { LoadBuiltInFont(c.Report); }), -1);
    EXPECT_EQ(TestKeysLeft(), c.Message ? 0 : 1);
    EXPECT_EQ(ScreenChars(15, 11, 34) == " I cannot load the built-in fonts!", c.Message);
    // The cursor shown before the load is hidden again in every case.
    EXPECT_FALSE(VideoCursorShown());
  }
}

TEST_F(BuiltInFontTest, SuccessAfterAFailureClearsTheFlag) {
  TestPcStart(AdapterEgaOld);
  LoadBuiltInFont(false);
  EXPECT_TRUE(BuiltInFontFailed);
  TestPcStart(AdapterVga);
  EXPECT_EQ(TestRun([] { LoadBuiltInFont(true); }), -1) << "no message";
  EXPECT_FALSE(BuiltInFontFailed);
}

TEST_F(BuiltInFontTest, ReloadBringsBackFullCellsAndKeepsTheMatrixHeight) {
  TestPcStart(AdapterVga);
  AdapterClass = ClassVga;
  // Loads an all-ink 8-row font and sets the matrix height to 8 first, so the reload can be seen
  // to leave that height untouched.
  std::vector<uint8_t> eightRows(256 * 8, 0xFF);
  MatrixHeight = 8;
  VideoLoadFont(eightRows.data(), 8, true);
  ASSERT_EQ(Video.CharHeight, 8);
  LoadBuiltInFont(false);
  EXPECT_EQ(Video.CharHeight, 16);
  EXPECT_EQ(MatrixHeight, 8);
  // Row 7 of 'A' in the 16-row table is 0xFE, matching the 0x41 case in TellingRows. The 8-row
  // font held 0xFF in that row.
  EXPECT_EQ(Video.CharGen[0x41 * MaxGlyphRows + 7], 0xFE);
}

}  // namespace
