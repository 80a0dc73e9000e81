#include <gtest/gtest.h>
#include <fcntl.h>

#include <set>

#include "converters/dblisting.h"
#include "converters/frame.h"
#include "converter_run.h"
#include "support/testpc.h"

namespace {

TEST(ParseNumber, AcceptsAndRefusesTheForms) {
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Value;
  };
  const Case cases[] = {
      {"16", true, 16},
      {"   16", true, 16},
      {"+16", true, 16},
      {"$10", true, 16},
      {"-1", true, -1},
      {"-$10", true, -16},
      {"+$1f", true, 31},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"$000000010", true, 16},
      {"0016", true, 16},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"272", true, 272},
      {"16 ", false, 0},
      {"$", false, 0},
      {"16a", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+-1", false, 0},
      {"$-1", false, 0},
      {"\t16", false, 0},
      {"1 6", false, 0},
      {"$100000000", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$G", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.Text, value), c.Ok) << '"' << c.Text << '"';
    if (c.Ok) {
      EXPECT_EQ(value, c.Value) << '"' << c.Text << '"';
    }
  }
}

// The listing formats whole lines at once where it can; whatever way the bytes arrive,
// the text must be the one the line rules give.
TEST(DbListing, TextMatchesTheLineRulesForEveryHeightAndSplit) {
  const int heights[] = {0, 1, 2, 3, 7, 14, 16, 17, 255};
  const size_t sizes[] = {0, 1, 7, 8, 9, 15, 16, 17, 255, 256, 257, 4096, 5000};
  const size_t splits[] = {1, 3, 5, 8, 100, 100000};
  Frame.PendingError = 0;
  for (int height : heights)
    for (size_t size : sizes)
      for (size_t split : splits) {
        std::string bytes = PatternBytes(size, static_cast<unsigned>(size + height));
        DbListing d{};
        StartListing(d, 0, static_cast<uint8_t>(height / 2), height == 16);
        for (size_t at = 0; at < size; at += split) {
          size_t n = std::min(split, size - at);
          WriteDataBytes(d, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
        }
        size_t perLine = height / 2 == 0 ? 256 : static_cast<size_t>(height / 2);
        ASSERT_EQ(std::string(d.Text.data(), d.Fill), ReferenceListing(bytes, perLine, height == 16))
            << "height " << height << " size " << size << " split " << split;
      }
}

// Runs a program with its standard output on the given descriptor; the exit status, or
// 1000 + the signal that ended it.
int RunWithOutput(int output, const char* binary, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(output, STDOUT_FILENO);
    std::vector<char*> argv = {const_cast<char*>(binary)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Standard output that takes nothing (a full disk, a reader that went away) is a failed
// text write like any other: the run stops at the check after the echo, with the
// destination created and empty, and is never killed by the host.
TEST(ConverterOutput, FailedStandardOutputStopsAtTheEchoCheck) {
  TempDir dir;
  WriteHostFile("FONT.FNT", PatternBytes(4096, 13));
  struct Case {
    const char* Binary;
    std::vector<std::string> Args;
  };
  const Case cases[] = {
      {GLYFLIST_BIN, {"FONT.FNT", "OUT.DAT"}},
      {GLYFFIT_BIN, {"FONT.FNT", "OUT.DAT", "14"}},
      {BYTELIST_BIN, {"FONT.FNT", "OUT.DAT"}},
  };
  for (bool closedPipe : {false, true})
    for (const Case& c : cases) {
      std::filesystem::remove("OUT.DAT");
      int output = -1;
      int ends[2] = {-1, -1};
      if (closedPipe) {
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        output = ends[1];
      } else {
        output = open("/dev/full", O_WRONLY);
        ASSERT_GE(output, 0);
      }
      EXPECT_EQ(RunWithOutput(output, c.Binary, c.Args), 101) << c.Binary << (closedPipe ? " pipe" : " full");
      close(output);
      EXPECT_EQ(ReadHostFile("OUT.DAT"), "") << c.Binary;
      EXPECT_TRUE(std::filesystem::exists("OUT.DAT")) << c.Binary;
    }
}

// The names a directory holds.
std::set<std::string> DirectoryNames() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// Each host word is one argument, whole, as the shell split the command line: never
// split again at blanks or tabs, never cut to 255 characters, and an empty word is an
// empty (missing) name. A name the host cannot take is not opened or not created.
TEST(ConverterArguments, EachHostWordIsOneWholeArgument) {
  TempDir dir;
  WriteHostFile("FONT.FNT", PatternBytes(4096, 14));
  WriteHostFile("MY FONT.FNT", PatternBytes(4096, 15));
  WriteHostFile("MY OUT.DAT", "old");
  const std::string longName(260, 'A');
  WriteHostFile(longName.substr(0, 255), "kept");
  const std::set<std::string> fixture = DirectoryNames();
  constexpr int NotCreated = -1;  // the program's own code for a destination not created
  struct Program {
    const char* Binary;
    int NotCreatedStatus;
  };
  const Program programs[] = {{GLYFLIST_BIN, 5}, {GLYFFIT_BIN, 3}, {BYTELIST_BIN, 5}};
  struct Case {
    std::string Name;
    std::vector<std::string> Args;  // the third word is the height where one is taken
    int Status;
    std::set<std::string> Created;
  };
  const Case cases[] = {
      {"source name with a blank", {"MY FONT.FNT", "OUT.DAT", "8"}, 0, {"OUT.DAT"}},
      {"existing destination with a blank", {"FONT.FNT", "MY OUT.DAT", "8"}, 0, {}},
      {"two names in one word", {"FONT.FNT OUT.DAT", "X.DAT", "8"}, 2, {}},
      {"a tab inside the source word", {"FONT.FNT\tOUT.DAT", "X.DAT", "8"}, 2, {}},
      {"a tab inside the destination word", {"FONT.FNT", "OUT.DAT\tX.DAT", "8"}, NotCreated, {}},
      {"empty source word", {"", "OUT.DAT", "8"}, 1, {}},
      {"empty destination word", {"FONT.FNT", "", "8"}, 1, {}},
      {"source name too long for the host", {longName, "OUT.DAT", "8"}, 2, {}},
      {"destination name too long for the host", {"FONT.FNT", longName, "8"}, NotCreated, {}},
  };
  for (const Program& p : programs)
    for (const Case& c : cases) {
      ProgramResult r = RunProgram(p.Binary, c.Args);
      EXPECT_EQ(r.Status, c.Status == NotCreated ? p.NotCreatedStatus : c.Status) << p.Binary << ": " << c.Name;
      std::set<std::string> expected = fixture;
      expected.insert(c.Created.begin(), c.Created.end());
      const std::set<std::string> found = DirectoryNames();
      EXPECT_EQ(found, expected) << p.Binary << ": " << c.Name;
      for (const std::string& name : found)
        if (fixture.count(name) == 0) std::filesystem::remove(name);
      EXPECT_TRUE(ReadHostFile(longName.substr(0, 255)) == "kept") << p.Binary << ": " << c.Name;
    }
  // The existing destination with a blank was replaced by each program's result.
  EXPECT_NE(ReadHostFile("MY OUT.DAT"), "old");
}

// Every converter answers --help with its usage and --version with its title line, on
// standard output with Linux line ends; it ends with 0 and creates nothing.
TEST(ConverterOutput, HelpAndVersion) {
  TempDir dir;
  struct Case {
    const char* Binary;
    std::string Title;
    std::string Usage;  // the first line after the title
  };
  const Case cases[] = {
      {GLYFLIST_BIN, "GLYFLIST - FontFile to DateFile. Version 1.19", "Usage: glyflist FONT_FILE DATA_FILE [HEIGHT] [/N]"},
      {GLYFFIT_BIN, "GLYFFIT - Height to Height (for fontfile). Version 2.00", "Usage: glyffit SOURCE_FONT DESTINATION_FONT HEIGHT"},
      {BYTELIST_BIN, "BYTELIST - Binary File to Date File. Version 1.2", "Usage: bytelist FILE DATA_FILE"},
      {GLYFPSF_BIN, "GLYFPSF - FontFile to and from PSF (Linux console). Version 1.0",
       "Syntax: [source_file] [destination_file] [/CP:nnn] [/PSF1|/PSF2] [/O]"},
  };
  for (const Case& c : cases) {
    ProgramResult help = RunProgram(c.Binary, {"--help"});
    EXPECT_EQ(help.Status, 0) << c.Binary;
    EXPECT_EQ(help.Output.rfind(c.Title + "\n" + c.Usage + "\n", 0), 0u) << help.Output;
    EXPECT_EQ(help.Output.find('\r'), std::string::npos) << c.Binary;
    EXPECT_EQ(help.Output.back(), '\n') << c.Binary;
    ProgramResult version = RunProgram(c.Binary, {"--version"});
    EXPECT_EQ(version.Status, 0) << c.Binary;
    EXPECT_EQ(version.Output, c.Title + "\n") << c.Binary;
  }
  EXPECT_TRUE(std::filesystem::is_empty(".")) << "a converter created a file";
}

}  // namespace
