/*
 * Tests the emulated PC: the state PcReset sets for each adapter kind, and how font loads fill
 * Video.CharGen and set the cell height. It also covers scrolling, script tokens as character and
 * scan code pairs, and the keyboard buffer. Video.CharGen gives each character MaxGlyphRows rows
 * whatever the font's height, so a glyph starts at its code times MaxGlyphRows. Video is shared
 * state, so each video test calls PcReset first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fontdata/font_tables.h"
#include "host/keyscript.h"
#include "host/pc.h"

namespace {

// The expected state after a reset for one adapter: text mode, character height, and whether the
// display combination call answers.
struct AdapterCase {
  AdapterKind Kind;
  uint8_t Mode;
  uint8_t CharHeight;
  bool HasDisplayCombination;
};

TEST(EmulatedPc, StartsAsMsDosLeavesIt) {
  const AdapterCase cases[] = {
      {AdapterVga, 3, 16, true},   {AdapterMcga, 3, 16, true}, {AdapterEga, 3, 14, true},
      {AdapterEgaOld, 3, 14, false}, {AdapterCga, 3, 8, false},  {AdapterMono, 7, 14, false},
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(PcAdapterName(c.Kind));
    PcReset(c.Kind);
    EXPECT_EQ(Video.Mode, c.Mode);
    EXPECT_EQ(Video.CharHeight, c.CharHeight);
    // The bottom right cell (79,24, zero-based) is blank with attribute 07h, which shows the whole
    // 80 by 25 screen was cleared.
    EXPECT_EQ(VideoGetCell(79, 24).Char, 0x20);
    EXPECT_EQ(VideoGetCell(79, 24).Attr, 0x07);
    EXPECT_EQ(Video.CursorColumn, 0);
    EXPECT_TRUE(VideoCursorShown());
    uint8_t al = 0, bl = 0;
    VideoDisplayCombination(al, bl);
    // AL comes back as 1Ah only on the adapters that support the display combination call.
    EXPECT_EQ(al == 0x1A, c.HasDisplayCombination);
  }
}

TEST(EmulatedPc, AdapterFontOnModeSet) {
  PcReset(AdapterVga);
  EXPECT_EQ(0, std::memcmp(&Video.CharGen['A' * MaxGlyphRows], &BuiltInTable16['A' * 16], 16));
  PcReset(AdapterEga);
  EXPECT_EQ(0, std::memcmp(&Video.CharGen['A' * MaxGlyphRows], &BuiltInTable14['A' * 14], 14));
  // The EGA font has 14 rows, so row 14 of each slot must be zero, not left over from the 16-row
  // font loaded before.
  EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + 14], 0);
}

TEST(EmulatedPc, FontLoadWritesOnlyItsRowsAndRecalculatesOnRequest) {
  PcReset(AdapterVga);
  std::array<uint8_t, 256 * 8> table;
  table.fill(0xAA);
  // Loading 8 rows without recalculating writes rows 0 to 7 only: row 8 of 'A' still holds the
  // built-in 16-row glyph.
  VideoLoadFont(table.data(), 8, false);
  EXPECT_EQ(Video.CharHeight, 16);  // 11h/00h keeps the rows per character
  EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + 7], 0xAA);
  EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + 8], BuiltInTable16['A' * 16 + 8]);
  VideoLoadFont(table.data(), 8, true);
  EXPECT_EQ(Video.CharHeight, 8);
}

// Function 11h/10h makes the cells as tall as the glyphs, up to what the adapter's
// scan lines hold for 25 rows; function 11h/30h tells the height.
TEST(EmulatedPc, RecalculatedCellsStayWithinTheAdapter) {
  // Cells is the glyph height capped by the adapter. EGA and mono stop at 14 (16 becomes 14, 18
  // becomes 14) and CGA stops at 8, while VGA and MCGA take glyphs up to 32 rows. The last row
  // stays 24 in every case.
  struct Case {
    AdapterKind Kind;
    uint8_t Glyph;
    uint8_t Cells;
  } cases[] = {{AdapterVga, 18, 18}, {AdapterVga, 32, 32}, {AdapterMcga, 20, 20}, {AdapterVga, 1, 1},
               {AdapterEga, 16, 14}, {AdapterMono, 18, 14}, {AdapterCga, 14, 8}};
  std::array<uint8_t, 256 * 32> table;
  table.fill(0x55);
  for (const Case& c : cases) {
    SCOPED_TRACE(PcAdapterName(c.Kind));
    PcReset(c.Kind);
    VideoLoadFont(table.data(), c.Glyph, true);
    EXPECT_EQ(Video.CharHeight, c.Cells);
    // The glyph's last row is stored even when the cell is shorter, so the cap limits only the
    // height.
    EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + c.Glyph - 1], 0x55) << "every row is loaded";
    uint16_t points = 0;
    uint8_t lastRow = 0;
    VideoFontInformation(points, lastRow);
    EXPECT_EQ(points, c.Cells);
    EXPECT_EQ(lastRow, 24);
  }
}

TEST(EmulatedPc, ScrollUpBlanksTheLastRowInTheAttribute) {
  PcReset(AdapterVga);
  VideoPutCell(2, 1, 'x', 0x1E);
  // Scrolling up one line moves 'x' from row 1 to row 0 and blanks row 1 in attribute 70h. Column
  // 5 lies outside the rectangle and keeps 07h.
  VideoScrollUp(2, 0, 4, 1, 0x70);
  EXPECT_EQ(VideoGetCell(2, 0).Char, 'x');
  EXPECT_EQ(VideoGetCell(2, 1).Attr, 0x70);
  EXPECT_EQ(VideoGetCell(5, 1).Attr, 0x07);  // outside the rectangle
}

TEST(KeyScript, TokensBecomePcKeys) {
  struct Case {
    const char* Script;
    std::vector<std::pair<uint8_t, uint8_t>> Keys;
  };
  // Special keys give character 0 with a scan code, and printable characters carry their key's
  // scan code. Whitespace only separates tokens. Unknown tokens such as F11 and Ctrl+1 are typed
  // letter by letter, and a multi-byte UTF-8 character becomes one byte with scan code 0.
  const Case cases[] = {
      {"F1 F10", {{0, 59}, {0, 68}}},
      {"Up Down Left Right Home End PgUp PgDn Ins Del",
       {{0, 72}, {0, 80}, {0, 75}, {0, 77}, {0, 71}, {0, 79}, {0, 73}, {0, 81}, {0, 82}, {0, 83}}},
      {"Enter Esc Space Backspace Tab", {{13, 28}, {27, 1}, {32, 57}, {8, 14}, {9, 15}}},
      {"Ctrl+A Ctrl+Z", {{1, 30}, {26, 44}}},
      {"NEW.FNT", {{'N', 49}, {'E', 18}, {'W', 17}, {'.', 52}, {'F', 33}, {'N', 49}, {'T', 20}}},
      {"  a\tZ ", {{'a', 30}, {'Z', 44}}},
      {"F11 Ctrl+1", {{'F', 33}, {'1', 2}, {'1', 2}, {'C', 46}, {'t', 20}, {'r', 19}, {'l', 38}, {'+', 13}, {'1', 2}}},
      {"\xE2\x96\x91", {{0xB0, 0}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Script);
    std::vector<ScriptKey> keys = ParseKeyScript(c.Script);
    std::vector<std::pair<uint8_t, uint8_t>> got;
    for (const ScriptKey& k : keys) got.emplace_back(k.Char, k.Scan);
    EXPECT_EQ(got, c.Keys);
  }
  // Break is no character and scan code pair; it is a flag on its own ScriptKey.
  std::vector<ScriptKey> brk = ParseKeyScript("Break");
  ASSERT_EQ(brk.size(), 1u);
  EXPECT_TRUE(brk[0].Break);
}

TEST(Keyboard, BufferHoldsFifteenKeysAndFlushEmptiesIt) {
  // The buffer is shared state, so it is flushed first to make the count start from empty.
  DosFlushKeyboard();
  for (int i = 0; i < 20; ++i) {
    // KbdBufferFull turns true after 15 keys, and the five pushes after that are dropped, so
    // reading gives back 'a' to 'o' in order.
    EXPECT_EQ(KbdBufferFull(), i >= 15) << i;
    KbdPushKey(static_cast<uint8_t>('a' + i), 0);
  }
  int n = 0;
  uint16_t key;
  while (KbdKeyWaiting(&key)) {
    EXPECT_EQ(KbdReadKey() & 0xFF, 'a' + n);
    ++n;
  }
  EXPECT_EQ(n, 15);
  KbdPushKey('x', 45);
  DosFlushKeyboard();
  // A nullptr asks only whether a key waits, without reading it.
  EXPECT_FALSE(KbdKeyWaiting(nullptr));
}

}  // namespace
