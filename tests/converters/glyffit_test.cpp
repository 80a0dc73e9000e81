#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include "converter_run.h"
#include "reference_fit.h"
#include "support/testpc.h"

namespace {

const std::string Title = "GLYFFIT - Height to Height (for fontfile). Version 2.00";

std::string Working(const std::string& source, const std::string& destination, const std::string& from,
                    const std::string& to) {
  return Echo("Converting file from ", source, destination, true) + "Source Matrix     : 8x" + from +
         "\r\nDestination Matrix: 8x" + to + "\r\n\r\nPlease wait . . .";
}

class GlyfFit : public ::testing::Test {
 protected:
  TempDir Dir;
};

TEST_F(GlyfFit, ArgumentsAndOpeningFailures) {
  WriteHostFile("FONT.FNT", std::string(4096, '\0'));
  std::filesystem::create_directory("SUB");
  ASSERT_EQ(mkfifo("PIPE.FNT", 0644), 0);
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  const Case cases[] = {
      {{}, 1, "Syntax: [X_height_font_file] [Y_height_font_file] [Y_height]"},
      {{"FONT.FNT", "OUT.FNT"}, 1, "Syntax: [X_height_font_file] [Y_height_font_file] [Y_height]"},
      {{"FONT.FNT", "OUT.FNT", "x"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      {{"MISSING.FNT", "OUT.FNT", "1x"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      {{"FONT.FNT", "OUT.FNT", "-1"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      {{"FONT.FNT", "OUT.FNT", "$FFFFFFF0"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      // Above 65535 rows the destination would pass 16 MiB and fill the disk.
      {{"FONT.FNT", "OUT.FNT", "65536"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      {{"FONT.FNT", "OUT.FNT", "2147483647"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      {{"FONT.FNT", "OUT.FNT", "$10000"}, 4, "Error: Cannot convert [Y_height] to byte!"},
      {{"MISSING.FNT", "OUT.FNT", "14"}, 2, "Error: Cannot open Source File!"},
      {{"SUB", "OUT.FNT", "14"}, 2, "Error: Cannot open Source File!"},
      {{"FONT.FNT", "SUB", "14"}, 3, "Error: Cannot create Destination File!"},
      {{"FONT.FNT", "PIPE.FNT", "14"}, 3, "Error: Cannot create Destination File!"},
      {{"FONT.FNT", "NODIR/OUT.FNT", "14"}, 3, "Error: Cannot create Destination File!"},
  };
  for (const Case& c : cases) {
    ProgramResult r = RunProgram(GLYFFIT_BIN, c.Args);
    EXPECT_EQ(r.Status, c.Status) << c.Message;
    EXPECT_EQ(r.Output, Banner(Title) + c.Message + "\r\n\r\n") << c.Message;
    EXPECT_FALSE(std::filesystem::exists("OUT.FNT"));
  }
}

TEST_F(GlyfFit, CopiesEveryHeight) {
  struct Case {
    size_t SourceSize;
    std::string Height;  // as typed
    uint64_t Target;
  };
  const Case cases[] = {
      {3584, "16", 16},     // taller: two zero rows a glyph
      {4096, "14", 14},     // shorter: the last two rows cut
      {4096, "16", 16},     // equal: a copy
      {4116, "16", 16},     // a 20-byte header counts as rows; the last 20 bytes are never read
      {4096, "0", 0},       // an empty destination
      {100, "8", 8},        // a source of no whole row: all zeros
      {3584, "$10", 16},    // hexadecimal height
      {256 * 200, "8", 8},  // source rows beyond 128: glyph offsets past 32767
      {256 * 200, "250", 250},
      {256 * 300, "20", 20},       // more than 255 source rows
      {256 * 8, "40000", 40000},   // more than 32767 rows added to each glyph
  };
  for (const Case& c : cases) {
    std::string source = PatternBytes(c.SourceSize, static_cast<unsigned>(c.SourceSize));
    WriteHostFile("SOURCE.FNT", source);
    ProgramResult r = RunProgram(GLYFFIT_BIN, {"source.fnt", "DEST.FNT", c.Height});
    EXPECT_EQ(r.Status, 0) << c.SourceSize << " " << c.Height;
    EXPECT_EQ(r.Output, Banner(Title) + Working("source.fnt", "DEST.FNT", std::to_string(c.SourceSize / 256),
                                                std::to_string(c.Target)) +
                            " All done . . .\r\n")
        << c.SourceSize << " " << c.Height;
    EXPECT_TRUE(ReadHostFile("DEST.FNT") == ReferenceFit(source, c.Target)) << c.SourceSize << " " << c.Height;
  }
}

TEST_F(GlyfFit, SameFileRefused) {
  const std::string font = PatternBytes(4096, 10);
  WriteHostFile("FONT.FNT", font);
  std::filesystem::create_hard_link("FONT.FNT", "LINK.FNT");
  for (const char* destination : {"FONT.FNT", "Font.Fnt", "LINK.FNT"}) {
    ProgramResult r = RunProgram(GLYFFIT_BIN, {"FONT.FNT", destination, "14"});
    EXPECT_EQ(r.Status, 3) << destination;
    EXPECT_EQ(r.Output, Banner(Title) + "Error: Source and destination are the same file!\r\n\r\n") << destination;
    EXPECT_EQ(ReadHostFile("FONT.FNT"), font) << destination;
  }
}

// A .FON source is read past its 20-byte header, as GLYFDESK reads it, whatever the
// case of its name; a .FON destination gets a header: the source's own, or zeros. A
// .FON source shorter than its header is a font of no rows, whatever the destination.
TEST_F(GlyfFit, FonHeaders) {
  const std::string header = PatternBytes(20, 40);
  const std::string rows = PatternBytes(3584, 41);
  WriteHostFile("SRC.FON", header + rows);
  WriteHostFile("SRC.FNT", rows);
  WriteHostFile("SHORT.FON", header.substr(0, 19));
  WriteHostFile("EMPTY.FON", "");
  WriteHostFile("HEAD.FON", header);
  struct Case {
    std::string Source;
    std::string Destination;
    std::string Height;
    std::string Matrix;  // the source height shown
    std::string Result;
  };
  const std::string zeros512(512, '\0');
  const Case cases[] = {
      {"SRC.FON", "OUT.FNT", "16", "14", ReferenceFit(rows, 16)},
      {"src.fon", "lower.fon", "16", "14", header + ReferenceFit(rows, 16)},
      {"SRC.FON", "OUT.FON", "14", "14", header + rows},
      {"SRC.FNT", "OUT.FON", "8", "14", std::string(20, '\0') + ReferenceFit(rows, 8)},
      {"SHORT.FON", "OUT.FNT", "2", "0", zeros512},
      {"SHORT.FON", "OUT.FON", "2", "0", std::string(20, '\0') + zeros512},
      {"EMPTY.FON", "OUT.FNT", "2", "0", zeros512},
      {"EMPTY.FON", "OUT.FON", "2", "0", std::string(20, '\0') + zeros512},
      {"HEAD.FON", "OUT.FNT", "2", "0", zeros512},
      {"HEAD.FON", "OUT.FON", "2", "0", header + zeros512},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(c.Destination);
    ProgramResult r = RunProgram(GLYFFIT_BIN, {c.Source, c.Destination, c.Height});
    EXPECT_EQ(r.Status, 0) << c.Source << " " << c.Destination;
    EXPECT_EQ(r.Output, Banner(Title) + Working(c.Source, c.Destination, c.Matrix, c.Height) + " All done . . .\r\n")
        << c.Source << " " << c.Destination;
    EXPECT_TRUE(ReadHostFile(c.Destination) == c.Result) << c.Source << " " << c.Destination;
  }
}

// Byte writes reach the disk at once, so a full disk keeps every byte that fitted; the
// copy goes on and the failure shows after the source is closed.
TEST_F(GlyfFit, DiskFull) {
  const std::string font = PatternBytes(4096, 11);
  WriteHostFile("FONT.FNT", font);
  for (rlim_t limit : {rlim_t{1000}, rlim_t{70000}}) {
    ProgramResult r = RunProgram(GLYFFIT_BIN, {"FONT.FNT", "OUT.FNT", "300"}, limit);
    EXPECT_EQ(r.Status, 101) << limit;
    EXPECT_EQ(r.Output, Banner(Title) + Working("FONT.FNT", "OUT.FNT", "16", "300") + "Runtime error 101 at 0000:02C2.\r\n")
        << limit;
    EXPECT_TRUE(ReadHostFile("OUT.FNT") == ReferenceFit(font, 300).substr(0, limit)) << limit;
  }
}

// A file whose size says more than it holds: the rows that cannot be read repeat the
// last byte read, and the failure shows after the source is closed.
TEST_F(GlyfFit, SourceShorterThanItsSize) {
  std::string shrinking = FileLargerThanItHolds();
  if (shrinking.empty()) GTEST_SKIP() << "no 4096-byte file here holds fewer bytes";
  std::string content = ReadHostFile(shrinking);
  ProgramResult r = RunProgram(GLYFFIT_BIN, {shrinking, "OUT.FNT", "16"});
  EXPECT_EQ(r.Status, 100);
  EXPECT_EQ(r.Output, Banner(Title) + Working(shrinking, "OUT.FNT", "16", "16") + "Runtime error 100 at 0000:02C2.\r\n");
  std::string expected = content + std::string(4096 - content.size(), content.back());
  EXPECT_EQ(ReadHostFile("OUT.FNT"), expected);
}

// Runs glyffit with the arguments on the test's processor, from its banner on at the
// lowest scheduling class, and sends it a break as soon as its output equals
// working: the test runs first whenever it can, so the break comes while the copy
// runs, however busy the machine.
ProgramResult RunGlyfFitWithBreak(const std::vector<std::string>& args, const std::string& working) {
  cpu_set_t saved, one;
  sched_getaffinity(0, sizeof saved, &saved);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  sched_setaffinity(0, sizeof one, &one);
  bool first = true;
  ProgramResult result = RunProgram(GLYFFIT_BIN, args, 0, [&](pid_t pid, const std::string& out) {
    if (first) {
      sched_param idle{};
      sched_setscheduler(pid, SCHED_IDLE, &idle);
      first = false;
    }
    if (out != working) return false;
    kill(pid, SIGINT);
    return true;
  });
  sched_setaffinity(0, sizeof saved, &saved);
  return result;
}

// A break request during the copy ends the run with every byte produced so far on the disk.
TEST_F(GlyfFit, BreakEndsWithStatus255) {
  const std::string font = PatternBytes(4096, 12);
  WriteHostFile("FONT.FNT", font);
  // The tallest height taken: 16 MiB to write.
  const std::string working = Banner(Title) + Working("FONT.FNT", "OUT.FNT", "16", "65535");
  ProgramResult r = RunGlyfFitWithBreak({"FONT.FNT", "OUT.FNT", "65535"}, working);
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.Output, working);
  // What is on the disk is the start of the whole result (possibly nothing).
  std::string out = ReadHostFile("OUT.FNT");
  EXPECT_LT(out.size(), 256u * 65535);
  EXPECT_TRUE(out == ReferenceFit(font, 65535).substr(0, out.size())) << out.size() << " bytes";
}

}  // namespace
