#pragma once
// A scripted front end for unit tests: keys come from a script with the syntax of
// GLYFDESK_KEYS, and a program end (or a wait with the script used up) unwinds to
// the test as a ProgramEnded exception instead of ending the test process.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/pc.h"

struct ProgramEnded {
  int Code;
};

// A fresh PC and console: PcReset, StartConsole, markup reset, keyboard empty.
void TestPcStart(AdapterKind kind = AdapterVga);
// The shared state of state/state.h as the program starts with it: the flags, a VGA
// with its 8x16 matrix, no names, and an empty directory list (its records freed, no
// order chosen).
void ResetShellState();
// Keys handed out one at a time, whenever the program waits for a key.
void TestKeys(std::string_view script);
int TestKeysLeft();
// Runs change once when the keys have run out, in the program's wait for the next
// key (an outside change while a question waits); it may give more keys.
void TestThen(std::function<void()> change);
// Runs body; returns the exit code when it ended the program (through DosExit,
// RunTimeError or a wait with no keys left: 124), or -1 when it returned.
template <typename F>
int TestRun(F body) {
  try {
    body();
  } catch (const ProgramEnded& e) {
    return e.Code;
  }
  return -1;
}

// Screen contents, 1-based coordinates. ScreenRowText gives the row as code page 437
// shown in Unicode (UTF-8); ScreenChars the raw codes of a stretch of a row.
std::string ScreenRowText(int row);
std::string ScreenChars(int column, int row, int count);
// Whether text stands in the given row, or in any row of the screen.
bool ScreenHas(int row, std::string_view text);
bool ScreenShows(std::string_view text);
uint8_t ScreenAttr(int column, int row);
// Compares text with the file tests/<path>; with GLYF_UPDATE_GOLDEN=1 in the
// environment the file is rewritten from text instead (check the result by eye).
void ExpectMatchesGolden(const std::string& path, const std::string& text);
// The whole screen in the dump format: ScreenDumpText() of host/screendump.h.
int BeepCount();

// A readable host file whose size says 4096 bytes while it holds fewer (a sysfs
// attribute), standing in for a file that shrinks while it is read; empty when the
// machine has none.
std::string FileLargerThanItHolds();

// Runs body in a child process as the user nobody, since permissions do not bind
// root (as CI runs the tests); a user other than root runs it as itself. Returns
// what body returned (keep it below 100), 100 when the child could not become
// nobody, or -1 when the child did not end normally.
int RunAsNobody(const std::function<int()>& body);

// The names of the entries of a host directory, sorted.
std::vector<std::string> SortedNames(const std::filesystem::path& dir);

// A temporary directory that becomes the working directory for the test's lifetime.
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path Path;
  std::filesystem::path Previous;
  void Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;
};

// Sets or clears environment variables for one test and puts them back afterwards.
struct ScopedEnv {
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
  void Set(const std::string& name, const char* value);
  ~ScopedEnv();
};
