#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "converters/dblisting.h"
#include "converter_run.h"
#include "support/testpc.h"

namespace {

const std::string Title = "GLYFLIST - FontFile to DateFile. Version 1.19";

std::string Working(const std::string& source, const std::string& data) {
  return Echo("Converting the file ", source, data, true) + "Please wait ... ";
}

std::string Done(const std::string& source, const std::string& data) {
  return Working(source, data) + " All done ...\r\n";
}

void RunCases(const std::vector<ListingCase>& cases) { RunListingCases(GLYFLIST_BIN, Title, cases); }

class GlyfList : public ::testing::Test {
 protected:
  TempDir Dir;
};

TEST_F(GlyfList, ArgumentsAndOpeningFailures) {
  WriteHostFile("FONT.FNT", std::string(16, '\0'));
  std::filesystem::create_directory("SUB");
  ASSERT_EQ(mkfifo("PIPE.DB", 0644), 0);
  const std::string syntax = "Syntax: [font_file] [date_file] [height_of_file]\r\n\r\n";
  const std::string badHeight = "Error: Cannot convert [height_of_file] to byte !\r\n\r\n";
  const std::string cannotOpen = "Error: Cannot open [font_file] !\r\n\r\n";
  const std::string cannotCreate = "Error: Cannot create [date_file] !\r\n\r\n";
  RunCases({
      {"no arguments", {}, 1, syntax, "-"},
      {"one argument", {"FONT.FNT"}, 1, syntax, "-"},
      {"an empty word is an empty name", {"", "OUT.DB", "16"}, 1, syntax, "-"},
      {"an empty data file name", {"FONT.FNT", "", "16"}, 1, syntax, "-"},
      {"a blank is no height", {"FONT.FNT", "OUT.DB", " "}, 3, badHeight, "-"},
      {"height refused before the names", {"MISSING.FNT", "OUT.DB", "16x"}, 3, badHeight, "-"},
      {"dollar alone", {"FONT.FNT", "OUT.DB", "$"}, 3, badHeight, "-"},
      {"missing source", {"MISSING.FNT", "OUT.DB"}, 2, cannotOpen, "-"},
      {"directory as source", {"SUB", "OUT.DB"}, 2, cannotOpen, "-"},
      {"bad source path", {"NODIR/FONT.FNT", "OUT.DB"}, 2, cannotOpen, "-"},
      {"directory as destination", {"FONT.FNT", "SUB"}, 5, cannotCreate, "-"},
      {"named pipe as destination", {"FONT.FNT", "PIPE.DB"}, 5, cannotCreate, "-"},
      {"destination in a missing directory", {"FONT.FNT", "NODIR/OUT.DB"}, 5, cannotCreate, "-"},
  });
}

TEST_F(GlyfList, ListsFontsByHeight) {
  const std::string zeros16(16, '\0');
  const std::string font4096 = PatternBytes(4096, 1);
  const std::string font3584 = PatternBytes(3584, 2);
  const std::string long5000 = PatternBytes(5000, 3);
  WriteHostFile("Z16.FNT", zeros16);
  WriteHostFile("Z4096.FNT", std::string(4096, '\0'));
  WriteHostFile("THREE.FNT", "\x3c\x66\xc3");
  WriteHostFile("EMPTY.FNT", "");
  WriteHostFile("F16.FNT", font4096);
  WriteHostFile("F14.FNT", font3584);
  WriteHostFile("LONG.FNT", long5000);
  const std::string example83 =
      "\tDB\t000,000,000,000,000,000,000,000  {0}\r\n\tDB\t000,000,000,000,000,000,000,000\r\n\tDB\t";
  RunCases({
      {"16 zero bytes", {"z16.fnt", "OUT.DB"}, 0, Done("z16.fnt", "OUT.DB"), example83},
      {"three bytes, height 14", {"THREE.FNT", "OUT.DB", "14"}, 0, Done("THREE.FNT", "OUT.DB"), "\tDB\t060,102,195"},
      {"empty font", {"EMPTY.FNT", "OUT.DB"}, 0, Done("EMPTY.FNT", "OUT.DB"), "\tDB\t"},
      {"full font", {"F16.FNT", "OUT.DB"}, 0, Done("F16.FNT", "OUT.DB"), ReferenceListing(font4096, 8, true)},
      {"14 rows", {"F14.FNT", "OUT.DB", "14"}, 0, Done("F14.FNT", "OUT.DB"), ReferenceListing(font3584, 7, false)},
      {"14 rows, default height", {"F14.FNT", "OUT.DB"}, 0, Done("F14.FNT", "OUT.DB"),
       ReferenceListing(font3584, 8, true)},
      {"glyph numbers wrap", {"LONG.FNT", "OUT.DB"}, 0, Done("LONG.FNT", "OUT.DB"), ReferenceListing(long5000, 8, true)},
      {"hexadecimal height", {"F16.FNT", "OUT.DB", "$10"}, 0, Done("F16.FNT", "OUT.DB"),
       ReferenceListing(font4096, 8, true)},
      {"low 8 bits of 272", {"F16.FNT", "OUT.DB", "272"}, 0, Done("F16.FNT", "OUT.DB"),
       ReferenceListing(font4096, 8, true)},
      {"-1 is 255", {"F16.FNT", "OUT.DB", "-1"}, 0, Done("F16.FNT", "OUT.DB"), ReferenceListing(font4096, 127, false)},
      {"height 0", {"F16.FNT", "OUT.DB", "0"}, 0, Done("F16.FNT", "OUT.DB"), ReferenceListing(font4096, 256, false)},
      {"height 1", {"F16.FNT", "OUT.DB", "1"}, 0, Done("F16.FNT", "OUT.DB"), ReferenceListing(font4096, 256, false)},
      {"height 3", {"F14.FNT", "OUT.DB", "3"}, 0, Done("F14.FNT", "OUT.DB"), ReferenceListing(font3584, 1, false)},
      {"fourth argument: third ignored", {"F14.FNT", "OUT.DB", "14", "X"}, 0, Done("F14.FNT", "OUT.DB"),
       ReferenceListing(font3584, 8, true)},
  });
  // The complete 16-row font of zeros of the worked example.
  ASSERT_EQ(RunProgram(GLYFLIST_BIN, {"Z4096.FNT", "OUT.DB"}).Status, 0);
  EXPECT_EQ(ReadHostFile("OUT.DB").size(), 20630u);
}

TEST_F(GlyfList, NamesAndDestinations) {
  const std::string font = PatternBytes(64, 4);
  const std::string listing = ReferenceListing(font, 8, true);
  std::filesystem::create_directories("SUB");
  WriteHostFile("FONT.FNT", font);
  WriteHostFile("OUT.DB", std::string(100000, 'x'));
  RunCases({
      {"existing destination replaced", {"FONT.FNT", "OUT.DB"}, 0, Done("FONT.FNT", "OUT.DB"), listing},
      {"slashes and dot-dot in names", {"sub/../font.fnt", "./SUB/../OUT.DB"}, 0,
       Done("FONT.FNT", "OUT.DB"), listing},
  });

  // A source without write permission converts: it is only read.
  chmod("FONT.FNT", 0444);
  RunCases({{"read-only source", {"FONT.FNT", "OUT.DB"}, 0, Done("FONT.FNT", "OUT.DB"), listing}});
  chmod("FONT.FNT", 0644);

  // Names longer than 79 characters are opened whole.
  std::string deep = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6/DIRNAME7/DIRNAME8/DIRNAME9";
  std::filesystem::create_directories(deep);
  std::filesystem::copy_file("FONT.FNT", deep + "/FONT.FNT");
  RunCases({{"long name", {deep + "/FONT.FNT", "OUT.DB"}, 0, Done(deep + "/FONT.FNT", "OUT.DB"), listing}});
}

// Converting a file onto itself is refused before anything is truncated.
TEST_F(GlyfList, SameFileRefused) {
  const std::string font = PatternBytes(4096, 5);
  WriteHostFile("FONT.FNT", font);
  std::filesystem::create_hard_link("FONT.FNT", "LINK.FNT");
  const std::vector<std::vector<std::string>> spellings = {
      {"FONT.FNT", "FONT.FNT"}, {"FONT.FNT", "font.fnt"}, {"FONT.FNT", "./LINK.FNT"}};
  for (const auto& args : spellings) {
    ProgramResult r = RunProgram(GLYFLIST_BIN, args);
    EXPECT_EQ(r.Status, 5) << args[1];
    EXPECT_EQ(r.Output, Banner(Title) + "Error: Cannot create [date_file] !\r\n\r\n") << args[1];
    EXPECT_EQ(ReadHostFile("FONT.FNT"), font) << args[1];
  }
}

// A full disk: the buffer that fails keeps what fitted, the text after it is lost, and
// the failure is reported after the next byte read, or after closing the font when the
// last byte's text filled the buffer.
TEST_F(GlyfList, DiskFull) {
  struct Case {
    size_t FontSize;
    int Height;
    rlim_t Limit;
    std::string Site;
  };
  // Height 2 gives 9 characters a byte after the 4 of the first line: 29127 bytes
  // are the first to fill the buffer with the last byte's text.
  const size_t lastFills = (DbBufferSize - 4 + 8) / 9;
  const Case cases[] = {
      {200000, 16, DbBufferSize + 1000, "0000:01DF"},
      {200000, 16, 1000, "0000:01DF"},
      // Several buffers on their way to the disk when one fails.
      {2000000, 16, 3 * DbBufferSize + 5, "0000:01DF"},
      {lastFills, 2, 100, "0000:024A"},
      {lastFills + 1, 2, 100, "0000:01DF"},
      {1000, 16, 100, "0000:025E"},
  };
  for (const Case& c : cases) {
    std::string font = PatternBytes(c.FontSize, 6);
    WriteHostFile("FONT.FNT", font);
    ProgramResult r = RunProgram(GLYFLIST_BIN, {"FONT.FNT", "OUT.DB", std::to_string(c.Height)}, c.Limit);
    EXPECT_EQ(r.Status, 101) << c.FontSize;
    EXPECT_EQ(r.Output, Banner(Title) + Working("FONT.FNT", "OUT.DB") + "Runtime error 101 at " + c.Site + ".\r\n")
        << c.FontSize;
    std::string full = ReferenceListing(font, static_cast<size_t>(c.Height / 2), c.Height == 16);
    EXPECT_EQ(ReadHostFile("OUT.DB"), full.substr(0, c.Limit)) << c.FontSize;
  }
}

// A .FON file is listed from byte 20, as GLYFDESK reads it, whatever the case of its
// name; one shorter than its header has no rows to list. The header is never taken for
// glyph rows, so the comments stand on the glyphs.
TEST_F(GlyfList, FonSourceListedPastItsHeader) {
  const std::string header = PatternBytes(20, 30);
  const std::string rows16 = PatternBytes(4096, 31);
  const std::string rows14 = PatternBytes(3584, 32);
  WriteHostFile("F16.FON", header + rows16);
  WriteHostFile("F14.FON", header + rows14);
  WriteHostFile("SHORT.FON", header.substr(0, 12));
  WriteHostFile("F16.FNT", header + rows16);
  RunCases({
      {"16 rows", {"F16.FON", "OUT.DB"}, 0, Done("F16.FON", "OUT.DB"), ReferenceListing(rows16, 8, true)},
      {"lower-case name", {"f16.fon", "OUT.DB"}, 0, Done("f16.fon", "OUT.DB"), ReferenceListing(rows16, 8, true)},
      {"14 rows", {"F14.FON", "OUT.DB", "14"}, 0, Done("F14.FON", "OUT.DB"), ReferenceListing(rows14, 7, false)},
      {"shorter than its header", {"SHORT.FON", "OUT.DB"}, 0, Done("SHORT.FON", "OUT.DB"), "\tDB\t"},
      {"a .FNT name lists every byte", {"F16.FNT", "OUT.DB"}, 0, Done("F16.FNT", "OUT.DB"),
       ReferenceListing(header + rows16, 8, true)},
  });
}

// /N after the names writes the glyph comments as "; n", which NASM takes; it does not
// count as an argument, so a height keeps its place. The default text stays as it was.
// /N where the data file's name belongs leaves that name missing; -N there is a name.
TEST_F(GlyfList, NasmCommentsOption) {
  const std::string font = PatternBytes(5000, 33);
  WriteHostFile("FONT.FNT", font);
  const std::string nasm16 = ReferenceListing(font, 8, true, true);
  const std::string syntax = "Syntax: [font_file] [date_file] [height_of_file]\r\n\r\n";
  RunCases({
      {"/N", {"FONT.FNT", "OUT.DB", "/N"}, 0, Done("FONT.FNT", "OUT.DB"), nasm16},
      {"lower case and dash", {"FONT.FNT", "OUT.DB", "-n"}, 0, Done("FONT.FNT", "OUT.DB"), nasm16},
      {"before the height", {"FONT.FNT", "OUT.DB", "/N", "$10"}, 0, Done("FONT.FNT", "OUT.DB"), nasm16},
      {"after the height", {"FONT.FNT", "OUT.DB", "14", "/n"}, 0, Done("FONT.FNT", "OUT.DB"),
       ReferenceListing(font, 7, false)},
      {"another option is a height", {"FONT.FNT", "OUT.DB", "/X"}, 3,
       "Error: Cannot convert [height_of_file] to byte !\r\n\r\n", "-"},
      {"/N in place of the data file", {"FONT.FNT", "/N"}, 1, syntax, "-"},
      {"/n there, a height after it", {"FONT.FNT", "/n", "16"}, 1, syntax, "-"},
      {"-N there is a data file name", {"FONT.FNT", "-N"}, 0, Done("FONT.FNT", "-N"), "-"},
  });
  EXPECT_EQ(ReadHostFile("-N"), ReferenceListing(font, 8, true));
}

// NASM assembles a /N listing back into the font's glyph rows.
TEST_F(GlyfList, NasmAssemblesTheListing) {
  if (std::system("command -v nasm >/dev/null 2>&1") != 0) GTEST_SKIP() << "nasm is not installed";
  struct Case {
    std::string Name;
    std::string Bytes;
    std::string Height;
    std::string Rows;  // what the listing must give back
  };
  const std::string font = PatternBytes(4096, 34);
  const std::string rows = PatternBytes(3584, 35);
  const Case cases[] = {
      {"FONT.FNT", font, "16", font},
      {"LONG.FNT", PatternBytes(5000, 36), "16", PatternBytes(5000, 36)},
      {"FONT.FON", PatternBytes(20, 37) + rows, "14", rows},
  };
  for (const Case& c : cases) {
    WriteHostFile(c.Name, c.Bytes);
    std::filesystem::remove("OUT.BIN");
    ASSERT_EQ(RunProgram(GLYFLIST_BIN, {c.Name, "OUT.ASM", c.Height, "/N"}).Status, 0) << c.Name;
    EXPECT_EQ(std::system("nasm -f bin -o OUT.BIN OUT.ASM 2>/dev/null"), 0) << c.Name;
    EXPECT_TRUE(ReadHostFile("OUT.BIN") == c.Rows) << c.Name;
  }
}

// A file whose size says more than it holds (as a file that shrinks while it is read):
// the read that finds nothing ends the run, and the buffered text is lost.
TEST_F(GlyfList, SourceShorterThanItsSize) {
  std::string shrinking = FileLargerThanItHolds();
  if (shrinking.empty()) GTEST_SKIP() << "no file here claims more bytes than it holds";
  ProgramResult r = RunProgram(GLYFLIST_BIN, {shrinking, "OUT.DB"});
  EXPECT_EQ(r.Status, 100);
  EXPECT_EQ(r.Output, Banner(Title) + Working(shrinking, "OUT.DB") + "Runtime error 100 at 0000:01DF.\r\n");
  EXPECT_EQ(ReadHostFile("OUT.DB"), "");
}

}  // namespace
