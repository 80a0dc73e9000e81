/*
 * Tests ParseFoundSource on three name forms. FILE#N picks the Nth font found, counting from 1.
 * FILE@OFFSET:HEIGHT reads a table at a decimal or 0x offset. FILE#CODEPAGE:HEIGHT takes a code
 * page file's font. The file ends at the last # or @, so paths such as "C:\A#B\VGA.ROM" keep
 * theirs.
 */
#include "formats/foundsource.h"

#include <gtest/gtest.h>

namespace {

TEST(FoundSource, Names) {
  struct Case {
    std::string Name;
    bool Parsed;
    std::string File;
    uint32_t Number, Offset, Height;
    uint16_t CodePage;
  };
  // Heights run from 1 to 32 and code pages from 1 to 65535. Refused names include a zero number,
  // a missing part, a negative offset, and an offset past 32 bits.
  for (const Case& c : std::vector<Case>{
           {"VGA.ROM#2", true, "VGA.ROM", 2, 0, 0, 0},
           {"C:\\A#B\\VGA.ROM#12", true, "C:\\A#B\\VGA.ROM", 12, 0, 0, 0},
           {"VGA.ROM@0x73C0:16", true, "VGA.ROM", 0, 0x73C0, 16, 0},
           {"VGA.ROM@0X73c0:8", true, "VGA.ROM", 0, 0x73C0, 8, 0},
           {"/roms/a@b/VGA.ROM@29632:1", true, "/roms/a@b/VGA.ROM", 0, 29632, 1, 0},
           {"VGA.ROM@100:32", true, "VGA.ROM", 0, 100, 32, 0},
           {"VGA.ROM#0", false, "", 0, 0, 0, 0},
           {"VGA.ROM#", false, "", 0, 0, 0, 0},
           {"#2", false, "", 0, 0, 0, 0},
           {"VGA.ROM#2x", false, "", 0, 0, 0, 0},
           {"VGA.ROM@100:33", false, "", 0, 0, 0, 0},
           {"VGA.ROM@100:0", false, "", 0, 0, 0, 0},
           {"VGA.ROM@100", false, "", 0, 0, 0, 0},
           {"VGA.ROM@0x:16", false, "", 0, 0, 0, 0},
           {"VGA.ROM@-1:16", false, "", 0, 0, 0, 0},
           {"VGA.ROM@0x1FFFFFFFF:16", false, "", 0, 0, 0, 0},
           {"EGA.CPI#850:16", true, "EGA.CPI", 0, 0, 16, 850},
           {"C:\\CPI#1\\EGA.CPI#65535:1", true, "C:\\CPI#1\\EGA.CPI", 0, 0, 1, 65535},
           {"EGA.CPI#0:16", false, "", 0, 0, 0, 0},
           {"EGA.CPI#65536:16", false, "", 0, 0, 0, 0},
           {"EGA.CPI#850:33", false, "", 0, 0, 0, 0},
           {"EGA.CPI#850:", false, "", 0, 0, 0, 0},
           {"EGA.CPI#:16", false, "", 0, 0, 0, 0},
           {"VGA.ROM", false, "", 0, 0, 0, 0},
       }) {
    FoundSource found;
    ASSERT_EQ(ParseFoundSource(c.Name, found), c.Parsed) << c.Name;
    // A refused name's fields are not checked.
    if (!c.Parsed) continue;
    EXPECT_EQ(found.File, c.File) << c.Name;
    EXPECT_EQ(found.Number, c.Number) << c.Name;
    EXPECT_EQ(found.Offset, c.Offset) << c.Name;
    EXPECT_EQ(found.Height, c.Height) << c.Name;
    EXPECT_EQ(found.CodePage, c.CodePage) << c.Name;
    // A name rebuilt from the parsed fields must parse back to the same offset, code page and
    // height.
    FoundSource again;
    ASSERT_TRUE(ParseFoundSource(FoundSourceName(found, found.File), again)) << c.Name;
    EXPECT_EQ(again.Offset, found.Offset) << c.Name;
    EXPECT_EQ(again.CodePage, found.CodePage) << c.Name;
    EXPECT_EQ(again.Height, found.Height) << c.Name;
  }
}

}  // namespace
