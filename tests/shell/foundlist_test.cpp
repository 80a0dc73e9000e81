// F3 on a file that is no font lists the fonts inside it; Enter views one, F3 in the
// viewer keeps it as a font file.
#include <gtest/gtest.h>

#include "fontdata/font_tables.h"
#include "loopstart.h"
#include "support/testpc.h"

namespace {

// Noise with the 8x16 table at 0x0123 and the 8x14 one at 0x2345.
std::string Rom() {
  std::string rom(0x4000, '\0');
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<char>(i * 2654435761u >> 13);
  rom.replace(0x0123, BuiltInTable16.size(), std::string(BuiltInTable16.begin(), BuiltInTable16.end()));
  rom.replace(0x2345, BuiltInTable14.size(), std::string(BuiltInTable14.begin(), BuiltInTable14.end()));
  return rom;
}

TEST(FoundList, F3ListsTheFontsInsideAndEnterViewsOne) {
  TempDir dir;
  dir.Write("VIDEO.BIN", Rom());
  // The list shows [..] and VIDEO.BIN.
  EXPECT_EQ(StartMainLoop("Down F3 Down"), 124);
  EXPECT_NE(ScreenRowText(1).find("Fonts inside"), std::string::npos) << ScreenRowText(1);
  EXPECT_NE(ScreenRowText(1).find("VIDEO.BIN: 2"), std::string::npos) << ScreenRowText(1);
  EXPECT_NE(ScreenRowText(3).find("#1  0x0123  8x16  100%"), std::string::npos) << ScreenRowText(3);
  EXPECT_NE(ScreenRowText(4).find("#2  0x2345  8x14  100%"), std::string::npos) << ScreenRowText(4);
  // The highlighted 8x14 font's A: its top, in half blocks, is where its ink starts.
  EXPECT_TRUE(ScreenShows("▄██▄")) << ScreenRowText(9) << "\n" << ScreenRowText(10);

  EXPECT_EQ(StartMainLoop("Down F3 Down Enter"), 124);
  EXPECT_NE(ScreenRowText(1).find("VIDEO.BIN#2"), std::string::npos) << ScreenRowText(1);
  EXPECT_NE(ScreenRowText(5).find("Matrix: 8x14"), std::string::npos) << ScreenRowText(5);

  // F3 in the viewer writes the font; the file it was found in stays as it was.
  EXPECT_EQ(StartMainLoop("Down F3 Down Enter F3 OUT Enter Esc Esc"), 124);
  EXPECT_EQ(dir.Read("OUT.FNT"), std::string(BuiltInTable14.begin(), BuiltInTable14.end()));
  EXPECT_EQ(dir.Read("VIDEO.BIN"), Rom());
}

TEST(FoundList, AFileWithoutFontsSaysSo) {
  TempDir dir;
  dir.Write("EMPTY.ROM", std::string(5000, '\x55'));
  EXPECT_EQ(StartMainLoop("Down F3"), 124);
  EXPECT_TRUE(ScreenShows("No font found in EMPTY.ROM.")) << ScreenRowText(12);
}

}  // namespace
