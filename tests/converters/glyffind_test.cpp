/*
 * Tests the font-finding program by running it as a separate process on host files written in a
 * temporary directory. Each case checks the exit status, that the output starts with the banner,
 * and the text after the banner once Heads has cut each line after its percent figure. Rom
 * supplies a noise image holding the built-in 8x16 and 8x14 tables at known offsets. The preview
 * test rebuilds the expected glyph drawing from the bits of the 8x16 table.
 */
#include <gtest/gtest.h>

#include "converter_run.h"
#include "fontdata/font_tables.h"
#include "support/testpc.h"

namespace {

const std::string Title = "GLYFFIND - Fonts inside ROMs, programs and CPI files. Version 1.0";
const std::string Syntax =
    "Syntax: [file] [file ...] [/P]\r\n"
    "  Lists the fonts inside each file: FILE#N, offset, glyph size, how sure, found by.\r\n"
    "  /P draws a few glyphs of each font.";

class GlyfFind : public ::testing::Test {
 protected:
  TempDir Dir;
};

// A ROM of noise with the 8x16 and 8x14 tables at odd offsets.
std::string Rom() {
  std::string rom = PatternBytes(32 * 1024, 3);
  const std::string t16(BuiltInTable16.begin(), BuiltInTable16.end());
  const std::string t14(BuiltInTable14.begin(), BuiltInTable14.end());
  // replace overwrites exactly the table's length in place, so the image stays 32 KiB and the
  // tables sit at the offsets expected in romLines.
  rom.replace(0x0123, t16.size(), t16);
  rom.replace(0x4567, t14.size(), t14);
  return rom;
}

// The lines of a find, cut after the confidence.
std::string Heads(const std::string& output) {
  std::string heads;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find("\r\n", at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    const size_t percent = line.find("% ");
    // Keeps everything up to and including the '%' and drops the found-by column, so "ROM.BIN#1
    // 0x0123 8x16 100% x" becomes "ROM.BIN#1 0x0123 8x16 100%"; a line without "% " is kept whole.
    heads += (percent == std::string::npos ? line : line.substr(0, percent + 1)) + "\n";
    // Skipping two bytes passes the CRLF, and a final CRLF adds no empty line because at then
    // equals the size and the loop stops.
    at = end + 2;
  }
  return heads;
}

TEST_F(GlyfFind, ListsAndEnds) {
  WriteHostFile("ROM.BIN", Rom());
  WriteHostFile("TEXT.TXT", std::string(20000, 'x') + "\r\nThe quick brown fox.\r\n");
  // mov ax,4C00h / int 21h, and a table it never loads: run, it loads nothing.
  WriteHostFile("IDLE.COM", std::string("\xB8\x00\x4C\xCD\x21", 5) +
                                std::string(BuiltInTable16.begin(), BuiltInTable16.end()));
  struct Case {
    std::string Name;
    std::vector<std::string> Args;
    int Status;
    std::string Heads;  // standard output after the banner, lines cut after the confidence
  };
  const std::string romLines = "ROM.BIN#1 0x0123 8x16 100%\nROM.BIN#2 0x4567 8x14 100%\n";
  for (const Case& c : std::vector<Case>{
           {"a ROM", {"ROM.BIN"}, 0, romLines + "\n All done . . .\n"},
           {"a program that loads nothing", {"IDLE.COM"}, 0, "IDLE.COM#1 0x0005 8x16 100%\n\n All done . . .\n"},
           {"a text", {"TEXT.TXT"}, 3, "TEXT.TXT: no font found\n\nNo font found.\n\n"},
           {"both", {"TEXT.TXT", "ROM.BIN"}, 0, "TEXT.TXT: no font found\n" + romLines + "\n All done . . .\n"},
           {"one missing, the other listed", {"NONE.BIN", "ROM.BIN"}, 2,
            "Error: Cannot open NONE.BIN!\n" + romLines + "\nError: Some files cannot be opened!\n\n"},
           {"no name", {}, 1, Heads(Syntax + "\r\n\r\n")},
           {"/P alone", {"/P"}, 1, Heads(Syntax + "\r\n\r\n")},
       }) {
    ProgramResult r = RunProgram(GLYFFIND_BIN, c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Name;
    // ASSERT stops the case here, since the tail would not be meaningful without the banner.
    ASSERT_EQ(r.Output.substr(0, Banner(Title).size()), Banner(Title)) << c.Name;
    const std::string tail = r.Output.substr(Banner(Title).size());
    EXPECT_EQ(Heads(tail), c.Heads) << c.Name << "\n" << tail;
  }
}

// /P draws A, g, 5 and the cross under each line, row by row, as the table holds them.
TEST_F(GlyfFind, PreviewDrawsTheGlyphs) {
  WriteHostFile("ROM.BIN", Rom());
  ProgramResult r = RunProgram(GLYFFIND_BIN, {"-p", "ROM.BIN"});
  ASSERT_EQ(r.Status, 0);
  std::string expected;
  for (int r16 = 0; r16 < 16; ++r16) {
    std::string row = "   ";
    for (int code : {int{'A'}, int{'g'}, int{'5'}, 0xC5}) {
      // Row r16 of a glyph is byte code*16+r16, drawn from bit 7 on the left to bit 0 on the
      // right.
      for (int bit = 7; bit >= 0; --bit) row += (BuiltInTable16[code * 16 + r16] >> bit & 1) ? '#' : '.';
      row += "  ";
    }
    row.erase(row.find_last_not_of(' ') + 1);
    expected += row + "\r\n";
  }
  const size_t first = r.Output.find("ROM.BIN#1 ");
  ASSERT_NE(first, std::string::npos);
  const size_t below = r.Output.find("\r\n", first) + 2;
  EXPECT_EQ(r.Output.substr(below, expected.size()), expected);
  EXPECT_NE(r.Output.find("ROM.BIN#2 ", below + expected.size()), std::string::npos);
}

}  // namespace
