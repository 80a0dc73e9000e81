// Fonts inside other files as the converters' sources: FILE#N as the finder numbers
// them, FILE@OFFSET:H by place, in a ROM made here from the built-in tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "converter_run.h"
#include "fontdata/font_tables.h"
#include "support/testpc.h"

namespace {

class FoundSources : public ::testing::Test {
 protected:
  TempDir Dir;
};

const std::string Table16(BuiltInTable16.begin(), BuiltInTable16.end());
const std::string Table14(BuiltInTable14.begin(), BuiltInTable14.end());

// Noise with the 8x16 table at 0x0123 (font 1) and the 8x14 one at 0x4567 (font 2).
std::string Rom() {
  std::string rom = PatternBytes(32 * 1024, 3);
  rom.replace(0x0123, Table16.size(), Table16);
  rom.replace(0x4567, Table14.size(), Table14);
  return rom;
}

TEST_F(FoundSources, ConvertByNumberAndPlace) {
  WriteHostFile("ROM.BIN", Rom());
  // A code page file as glyfconv /CPI writes it: 437 in 8x16, 850 in 8x16 (one glyph
  // its own) and 8x14.
  std::string other16 = Table16;
  other16[0x41 * 16 + 5] = '\x5A';
  WriteHostFile("A16.FNT", Table16);
  WriteHostFile("B16.FNT", other16);
  WriteHostFile("A14.FNT", Table14);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"/CPI", "EGA.CPI", "437=A16.FNT", "850=B16.FNT,A14.FNT"}).Status, 0);
  const std::string absolute = std::filesystem::absolute("ROM.BIN").string();
  struct Case {
    std::string Name;
    const char* Binary;
    std::vector<std::string> Args;
    int Status;
    std::string Written;  // what the destination holds ("" when none is written)
    std::string Said;     // found in standard output
  };
  // A PSF 1 of 256 glyphs without a table would be 04h 00h; the table comes after the glyphs.
  const std::string psfHead = std::string("\x36\x04\x02\x10", 4);
  for (const Case& c : std::vector<Case>{
           {"the second font", GLYFCONV_BIN, {"ROM.BIN#2", "OUT.FNT"}, 0, Table14, "font 2 found, 8x14 at 0x4567"},
           {"by a hexadecimal offset, absolute path", GLYFCONV_BIN, {absolute + "@0x0123:16", "OUT.FNT"}, 0, Table16,
            "256 glyphs of 8x16 stored at 0x0123"},
           {"by a decimal offset", GLYFCONV_BIN, {"ROM.BIN@291:16", "OUT.FNT"}, 0, Table16, ""},
           {"a table read where the finder saw none", GLYFCONV_BIN, {"ROM.BIN@0x0124:16", "OUT.FNT"}, 0,
            Rom().substr(0x124, 4096), ""},
           {"into a PSF", GLYFPSF_BIN, {"ROM.BIN#1", "OUT.PSF"}, 0, psfHead + Table16, ""},
           {"no such font", GLYFCONV_BIN, {"ROM.BIN#3", "OUT.FNT"}, 5, "",
            "Error: Source is not a font found inside a file!\r\nIt holds 2 fonts, no font 3."},
           {"past the end", GLYFCONV_BIN, {"ROM.BIN@0x7FFF:16", "OUT.FNT"}, 5, "",
            "It ends before 256 glyphs of 16 rows from 0x7FFF."},
           {"the file missing", GLYFCONV_BIN, {"NONE.BIN#1", "OUT.FNT"}, 2, "", "NONE.BIN"},
           {"font 0 is no find", GLYFCONV_BIN, {"ROM.BIN#0", "OUT.FNT"}, 4, "", ""},
           {"a code page's font", GLYFCONV_BIN, {"EGA.CPI#850:16", "OUT.FNT"}, 0, other16,
            "code page 850, 8x16 screen font"},
           {"its other height, through glyfpsf", GLYFPSF_BIN, {"EGA.CPI#850:14", "OUT.PSF"}, 0,
            std::string("\x36\x04\x02\x0E", 4) + Table14, "code page 850, 8x14"},
           {"Unicode for its code page", GLYFCONV_BIN, {"EGA.CPI#850:16", "OUT.PSF"}, 0, psfHead + other16,
            "Unicode table for code page 850"},
           {"unless /CP names another", GLYFCONV_BIN, {"EGA.CPI#850:16", "OUT.PSF", "/CP:437"}, 0,
            psfHead + other16, "Unicode table for code page 437"},
           {"not a code page file", GLYFCONV_BIN, {"ROM.BIN#850:16", "OUT.FNT"}, 5, "",
            "It is not a code page file."},
           {"no such code page", GLYFCONV_BIN, {"EGA.CPI#852:16", "OUT.FNT"}, 5, "", "It has no code page 852."},
           {"no such height", GLYFCONV_BIN, {"EGA.CPI#437:14", "OUT.FNT"}, 5, "", "It has no 8x14 font for 437."},
       }) {
    std::filesystem::remove("OUT.FNT");
    std::filesystem::remove("OUT.PSF");
    const ProgramResult r = RunProgram(c.Binary, c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Name << "\n" << r.Output;
    EXPECT_NE(r.Output.find(c.Said), std::string::npos) << c.Name << "\n" << r.Output;
    const std::string out = ReadHostFile(c.Args[1]);
    EXPECT_EQ(out.substr(0, c.Written.size()), c.Written) << c.Name;
    if (c.Written.empty()) EXPECT_FALSE(std::filesystem::exists(c.Args[1])) << c.Name;
  }
}

}  // namespace
