// GLYFCONV /CPI: code page files made of font files read back font for font, and the
// runs that end before one is made.
#include <gtest/gtest.h>

#include "converter_run.h"
#include "fontdata/font_tables.h"
#include "formats/fontfind.h"
#include "support/testpc.h"

namespace {

class GlyfConvCpi : public ::testing::Test {
 protected:
  TempDir Dir;
};

// Copies a built-in table's bytes into a string, the form that WriteHostFile and the comparisons
// take.
std::string Table(const auto& builtIn) { return {builtIn.begin(), builtIn.end()}; }

TEST_F(GlyfConvCpi, WritesEachCodePagesFontsAndReadsThemBack) {
  const std::string t16 = Table(BuiltInTable16), t14 = Table(BuiltInTable14);
  std::string other16 = t16;
  // Offset 41h × 16 + 5 is row 5 of glyph 41h, so code page 850's 8x16 font differs from 437's by
  // one byte and a font read from the wrong entry shows up.
  other16[0x41 * 16 + 5] = '\x5A';
  WriteHostFile("A16.FNT", t16);
  WriteHostFile("A14.FNT", t14);
  WriteHostFile("B16.FNT", other16);
  // Code page 437 gets an 8x16 and an 8x14 font, while 850 gets only 8x16; a comma separates the
  // fonts of one page.
  ProgramResult r = RunProgram(GLYFCONV_BIN, {"/CPI", "OUT.CPI", "437=A16.FNT,A14.FNT", "850=B16.FNT"});
  ASSERT_EQ(r.Status, 0) << r.Output;
  const std::string file = ReadHostFile("OUT.CPI");
  const std::vector<uint8_t> bytes(file.begin(), file.end());
  struct Case {
    uint16_t CodePage;
    uint32_t Height;
    CpiFind Result;
    std::string Glyphs;
  };
  // The last two cases ask for what was never written: 850 in 8x14 must give CpiNoHeight and 852
  // CpiNoCodePage. Glyphs are compared only when a font is found.
  for (const Case& c : std::vector<Case>{{437, 16, CpiFound, t16},
                                         {437, 14, CpiFound, t14},
                                         {850, 16, CpiFound, other16},
                                         {850, 14, CpiNoHeight, ""},
                                         {852, 16, CpiNoCodePage, ""}}) {
    std::vector<uint8_t> glyphs;
    EXPECT_EQ(FindCpiFont(bytes, c.CodePage, c.Height, glyphs), c.Result) << c.CodePage << ":" << c.Height;
    if (c.Result == CpiFound) {
      EXPECT_EQ(std::string(glyphs.begin(), glyphs.end()), c.Glyphs) << c.CodePage << ":" << c.Height;
    }
  }
  // The headers MS-DOS checks: the signature, one pointer to the information at 23,
  // two code pages, the first entry's device and its code page.
  EXPECT_EQ(file.substr(0, 8), "\xFF" "FONT   ");
  EXPECT_EQ(file.substr(16, 9), std::string("\x01\x00\x01\x17\x00\x00\x00\x02\x00", 9));
  EXPECT_EQ(file.substr(25 + 6, 2), std::string("\x01\x00", 2));
  // The two bytes after the eight-character device name are B5h 01h, which is 437 as a
  // little-endian word.
  EXPECT_EQ(file.substr(25 + 8, 10), std::string("EGA     \xB5\x01", 10));
}

TEST_F(GlyfConvCpi, EndsBeforeWriting) {
  WriteHostFile("A16.FNT", Table(BuiltInTable16));
  WriteHostFile("BAD.FNT", std::string(100, 'x'));
  struct Case {
    std::vector<std::string> Args;
    int Status;
  };
  // Status 1 for an incomplete or malformed code page list (no "=", no file, a code page that is
  // not a number, a trailing comma). Status 2 for a missing font file, which shows "-cpi" is taken
  // as the switch. Status 4 for a name that is not .FNT, and 7 for a 100-byte file.
  for (const Case& c : std::vector<Case>{{{"/CPI", "OUT.CPI"}, 1},
                                         {{"/CPI", "OUT.CPI", "437"}, 1},
                                         {{"/CPI", "OUT.CPI", "437="}, 1},
                                         {{"/CPI", "OUT.CPI", "x=A16.FNT"}, 1},
                                         {{"/CPI", "OUT.CPI", "437=A16.FNT,"}, 1},
                                         {{"-cpi", "OUT.CPI", "437=NONE.FNT"}, 2},
                                         {{"/CPI", "OUT.CPI", "437=A16.TXT"}, 4},
                                         {{"/CPI", "OUT.CPI", "437=BAD.FNT"}, 7}}) {
    ProgramResult r = RunProgram(GLYFCONV_BIN, c.Args);
    std::string args;
    for (const std::string& a : c.Args) args += a + " ";
    EXPECT_EQ(r.Status, c.Status) << args << r.Output;
    // Whatever the refusal, OUT.CPI must not exist afterwards.
    EXPECT_FALSE(std::filesystem::exists("OUT.CPI")) << args;
  }
}

// A write that fails midway (a full disk) leaves the file that was there, or none.
TEST_F(GlyfConvCpi, AFailedWriteLeavesTheOldFileOrNone) {
  WriteHostFile("A16.FNT", Table(BuiltInTable16));
  struct Case {
    const char* What;
    bool Old;
  } cases[] = {{"no file before", false}, {"an old file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::filesystem::remove("OUT.CPI");
    if (c.Old) WriteHostFile("OUT.CPI", "old content");
    // The 2048-byte cap is below a single 8x16 table of 4096 bytes, so writing OUT.CPI must fail
    // partway.
    ProgramResult r = RunProgram(GLYFCONV_BIN, {"/CPI", "OUT.CPI", "437=A16.FNT"}, 2048);
    EXPECT_NE(r.Status, 0) << r.Output;
    // With an old file its content must survive byte for byte; without one, no partial OUT.CPI may
    // be left.
    if (c.Old) EXPECT_EQ(ReadHostFile("OUT.CPI"), "old content");
    else EXPECT_FALSE(std::filesystem::exists("OUT.CPI"));
  }
}

}  // namespace
