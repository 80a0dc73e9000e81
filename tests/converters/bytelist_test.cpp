/*
 * Runs the BYTELIST binary on files made here and checks three things: its exit status, its
 * standard output after the banner, and the DB data file it leaves. Expected listings come from
 * ReferenceListing with eight values to a line and no glyph comments. Most runs go through
 * RunListingCases, which removes OUT.DB before each one. Separate tests cover a destination that
 * is the source under another name, and an RLIMIT_FSIZE cap that stands for a full disk. They also
 * cover a source whose size says more than it holds, and a SIGINT sent once the echo has been
 * read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "converters/dblisting.h"
#include "converter_run.h"
#include "support/testpc.h"

namespace {

const std::string Title = "BYTELIST - Binary File to Date File. Version 1.2";

// The echo here ends without an empty line, so "All done" follows it at once; glyfconv's Working
// passes true instead.
std::string Echoed(const std::string& source, const std::string& data) {
  return Echo("Converting the file ", source, data, false);
}

class ByteList : public ::testing::Test {
 protected:
  TempDir Dir;
};

TEST_F(ByteList, ConvertsAndRefuses) {
  // Every byte value once, in order, so the listing must show 000 to 255 each exactly once.
  const std::string counting = [] {
    std::string s;
    for (int v = 0; v < 256; ++v) s += static_cast<char>(v);
    return s;
  }();
  // 100000 bytes, enough for the listing to pass through several buffers of the data file.
  const std::string big = PatternBytes(100000, 7);
  // CR, LF, NUL, FFh and 80h must all come out as three decimal digits like any other byte; the
  // ninth byte opens a second line.
  WriteHostFile("NINE.BIN", std::string("\x41\x42\x43\x0d\x0a\x00\xff\x80\x01", 9));
  WriteHostFile("F4096.BIN", std::string(4096, '\0'));
  WriteHostFile("SEVEN.BIN", "\x07");
  WriteHostFile("EIGHT.BIN", "ABCDEFGH");
  WriteHostFile("COUNT.BIN", counting);
  WriteHostFile("EMPTY.BIN", "");
  WriteHostFile("BIG.BIN", big);
  std::filesystem::create_directory("SUB");
  // A named pipe as the destination must end with status 5, like a directory, and leave no OUT.DB
  // behind.
  ASSERT_EQ(mkfifo("PIPE.DB", 0644), 0);
  const std::string syntax = "Syntax: [binary_file] [date_file]\r\n\r\n";
  const std::string done = "All done . . .\r\n";
  // A full line is always followed by a fresh "\tDB\t", so eight bytes end with an empty prefix,
  // and an empty source leaves only that prefix; "nine.bin" in lower case still opens NINE.BIN.
  RunListingCases(BYTELIST_BIN, Title, {
      {"no arguments", {}, 1, syntax, "-"},
      {"one argument", {"NINE.BIN"}, 1, syntax, "-"},
      {"missing source", {"MISSING.BIN", "OUT.DB"}, 2, "Error: Cannot open Binary File !\r\n\r\n", "-"},
      {"directory as source", {"SUB", "OUT.DB"}, 2, "Error: Cannot open Binary File !\r\n\r\n", "-"},
      {"directory as destination", {"NINE.BIN", "SUB"}, 5, "Error: Cannot create Date File !\r\n\r\n", "-"},
      {"named pipe as destination", {"NINE.BIN", "PIPE.DB"}, 5, "Error: Cannot create Date File !\r\n\r\n", "-"},
      {"nine bytes", {"nine.bin", "OUT.DB"}, 0, Echoed("nine.bin", "OUT.DB") + done,
       "\tDB\t065,066,067,013,010,000,255,128\r\n\tDB\t001"},
      {"one byte", {"SEVEN.BIN", "OUT.DB"}, 0, Echoed("SEVEN.BIN", "OUT.DB") + done, "\tDB\t007"},
      {"eight bytes", {"EIGHT.BIN", "OUT.DB"}, 0, Echoed("EIGHT.BIN", "OUT.DB") + done,
       "\tDB\t065,066,067,068,069,070,071,072\r\n\tDB\t"},
      {"0 to 255", {"COUNT.BIN", "OUT.DB"}, 0, Echoed("COUNT.BIN", "OUT.DB") + done,
       ReferenceListing(counting, 8, false)},
      {"empty source", {"EMPTY.BIN", "OUT.DB"}, 0, Echoed("EMPTY.BIN", "OUT.DB") + done, "\tDB\t"},
      {"several buffers", {"BIG.BIN", "OUT.DB"}, 0, Echoed("BIG.BIN", "OUT.DB") + done, ReferenceListing(big, 8, false)},
  });
  // 4096 zero bytes give the first 4-character prefix and then 512 full lines, each 31 characters
  // plus 6 for the line end and next prefix: 4 + 512 × 37 = 18948.
  ASSERT_EQ(RunProgram(BYTELIST_BIN, {"F4096.BIN", "OUT.DB"}).Status, 0);
  EXPECT_EQ(ReadHostFile("OUT.DB").size(), 18948u);
}

TEST_F(ByteList, SameFileRefused) {
  const std::string bytes = PatternBytes(1000, 8);
  WriteHostFile("DATA.BIN", bytes);
  // The same file named exactly, in other case and through SUB/.. must each be refused with status
  // 5, and DATA.BIN must keep its bytes.
  for (const char* destination : {"DATA.BIN", "data.bin", "SUB/../DATA.BIN"}) {
    // The third name needs SUB to exist; create_directory returns false without error when it is
    // already there.
    std::filesystem::create_directory("SUB");
    ProgramResult r = RunProgram(BYTELIST_BIN, {"DATA.BIN", destination});
    EXPECT_EQ(r.Status, 5) << destination;
    EXPECT_EQ(r.Output, Banner(Title) + "Error: Cannot create Date File !\r\n\r\n") << destination;
    EXPECT_EQ(ReadHostFile("DATA.BIN"), bytes) << destination;
  }
}

// A full disk is reported by the check after the size is taken again, or by the check
// after closing the data file when only its last buffer meets it.
TEST_F(ByteList, DiskFull) {
  struct Case {
    size_t Size;
    rlim_t Limit;
    std::string Site;
  };
  // Limit is the RLIMIT_FSIZE cap in bytes, so OUT.DB must end exactly at that prefix of the
  // reference listing; the 1000-byte case is the one whose listing meets the cap only in its last
  // buffer.
  const Case cases[] = {
      {200000, DbBufferSize + 10, "0000:0178"},
      {200000, 10, "0000:0178"},
      // Several buffers on their way to the disk when one fails.
      {2000000, 3 * DbBufferSize + 5, "0000:0178"},
      {1000, 10, "0000:01B4"},
  };
  for (const Case& c : cases) {
    std::string bytes = PatternBytes(c.Size, 9);
    WriteHostFile("DATA.BIN", bytes);
    ProgramResult r = RunProgram(BYTELIST_BIN, {"DATA.BIN", "OUT.DB"}, c.Limit);
    // Status 101 and the runtime error line come right after the echo, with no "All done".
    EXPECT_EQ(r.Status, 101) << c.Size;
    EXPECT_EQ(r.Output, Banner(Title) + Echoed("DATA.BIN", "OUT.DB") + "Runtime error 101 at " + c.Site + ".\r\n")
        << c.Size;
    EXPECT_EQ(ReadHostFile("OUT.DB"), ReferenceListing(bytes, 8, false).substr(0, c.Limit)) << c.Size;
  }
}

// A file whose size says more than it holds: the loop reads on until a read finds
// nothing.
TEST_F(ByteList, SourceShorterThanItsSize) {
  std::string shrinking = FileLargerThanItHolds();
  // An empty name means the host offered no such file, and the test is skipped rather than failed.
  if (shrinking.empty()) GTEST_SKIP() << "no file here claims more bytes than it holds";
  ProgramResult r = RunProgram(BYTELIST_BIN, {shrinking, "OUT.DB"});
  // Status 100 is expected, and OUT.DB stays empty because nothing is written before the failed
  // read.
  EXPECT_EQ(r.Status, 100);
  EXPECT_EQ(r.Output, Banner(Title) + Echoed(shrinking, "OUT.DB") + "Runtime error 100 at 0000:0131.\r\n");
  EXPECT_EQ(ReadHostFile("OUT.DB"), "");
}

// A break request ends the run at once; only whole buffers are on the disk.
TEST_F(ByteList, BreakEndsWithStatus255) {
  // The comma expression creates HUGE.BIN empty and then grows it to 1 GiB of zero bytes, far more
  // than the run can list before the interrupt.
  std::filesystem::resize_file((WriteHostFile("HUGE.BIN", ""), "HUGE.BIN"), rlim_t{1} << 30);
  const std::string echoed = Banner(Title) + Echoed("HUGE.BIN", "OUT.DB");
  // The 256 MiB cap bounds OUT.DB if the signal comes late; SIGINT is sent once, when the output
  // read so far is exactly the banner and the echo.
  ProgramResult r = RunProgram(BYTELIST_BIN, {"HUGE.BIN", "OUT.DB"}, 256 << 20, [&](pid_t pid, const std::string& out) {
    if (out != echoed) return false;
    kill(pid, SIGINT);
    return true;
  });
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.Output, echoed);
  std::string data = ReadHostFile("OUT.DB");
  EXPECT_EQ(data.size() % DbBufferSize, 0u);
  // Each zero byte takes at least four characters ("000" and a comma or line end), so
  // data.size()/4 zeros give a reference at least as long as data, which is then cut to data's
  // length.
  EXPECT_EQ(data, ReferenceListing(std::string(data.size() / 4, '\0'), 8, false).substr(0, data.size()));
}

}  // namespace
