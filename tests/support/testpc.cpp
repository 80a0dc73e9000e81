/*
 * Implements the scripted front end declared in testpc.h, plus host helpers for tests. TestPcStart
 * resets the PC and installs TestPresent, TestWaitInput, TestStop and TestBeep as FrontEnd, so
 * each wait for input takes the next key from Script, and a program end or an untimed wait on an
 * empty script throws ProgramEnded, which TestRun catches. Script, WhenKeysRunOut and Beeps are
 * shared by these hooks and cleared by every TestPcStart, so a test calls TestPcStart before
 * TestKeys or TestThen. The screen readers turn 1-based coordinates into the 0-based cells of
 * VideoGetCell.
 */
#include "support/testpc.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

#include "host/cp437.h"
#include "host/keyscript.h"
#include "host/screendump.h"
#include "list/entries.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

namespace {

// Keys queued by TestKeys, taken from the front by TestWaitInput, one per untimed or timed wait.
std::deque<ScriptKey> Script;
// Set by TestThen; std::exchange clears it before the call, so it runs at most once even if it
// queues no keys.
std::function<void()> WhenKeysRunOut;
int Beeps = 0;

void TestPresent() {}

// A zero timeout is a poll and takes nothing. On an empty script the pending TestThen change runs
// first and may queue keys; a positive timeout then simply returns, and any negative one ends the
// program with 124.
void TestWaitInput(int timeoutMs) {
  if (timeoutMs == 0) return;
  if (Script.empty() && WhenKeysRunOut) std::exchange(WhenKeysRunOut, nullptr)();
  // A timed wait (beside a child program) just runs out.
  if (Script.empty() && timeoutMs > 0) return;
  if (Script.empty()) throw ProgramEnded{124};
  ScriptKey k = Script.front();
  Script.pop_front();
  // A mouse entry goes to the mouse queue and pushes no key; a break entry requests the break and
  // still pushes its character and scan code.
  if (k.Mouse) return MousePushEvent(k.Event);
  if (k.Break) KbdRequestBreak();
  KbdPushKey(k.Char, k.Scan);
}

// Throwing instead of exiting unwinds to TestRun with the program's exit code.
void TestStop(int code) { throw ProgramEnded{code}; }

void TestBeep(unsigned, unsigned) { ++Beeps; }

}  // namespace

void TestPcStart(AdapterKind kind) {
  PcReset(kind);
  FrontEnd = PcFrontEnd{TestPresent, TestWaitInput, TestStop, TestBeep, PcNoSuspend, PcNoResume};
  Script.clear();
  WhenKeysRunOut = nullptr;
  Beeps = 0;
  BreakRequested = 0;
  DosFlushKeyboard();
  MouseSetEvents(false);
  StartConsole();
  Markup = MarkupState{0, IntensityMode};
}

// FreeEntries runs before CurrentIndex is zeroed, so no index is left pointing into a freed list.
void ResetShellState() {
  RedrawFlag = 1;
  RescanFlag = 1;
  ExitFlag = 0;
  NoShadowFlag = 1;
  LastKey = 0;
  CurrentFile.clear();
  CurrentDir.clear();
  AdapterClass = ClassVga;
  MatrixWidth = 8;
  MatrixHeight = 16;
  FreeEntries();
  CurrentIndex = 0;
  EntryComparator = nullptr;
}

void TestKeys(std::string_view script) {
  for (const ScriptKey& k : ParseKeyScript(script)) Script.push_back(k);
}

int TestKeysLeft() { return static_cast<int>(Script.size()); }

void TestThen(std::function<void()> change) { WhenKeysRunOut = std::move(change); }

std::string ScreenRowText(int row) {
  std::string out;
  // Row 1 reads cells (0..ScreenColumns-1, 0); each code is mapped through Cp437Unicode and
  // appended as UTF-8.
  for (int col = 0; col < ScreenColumns; ++col) AppendUtf8(out, Cp437Unicode[VideoGetCell(col, row - 1).Char]);
  return out;
}

std::string ScreenChars(int column, int row, int count) {
  std::string out;
  // Unlike ScreenRowText this gives raw codes: ScreenChars(10, 5, 5) reads 0-based cells 9..13 of
  // row 4.
  for (int i = 0; i < count; ++i) out += static_cast<char>(VideoGetCell(column - 1 + i, row - 1).Char);
  return out;
}

bool ScreenHas(int row, std::string_view text) { return ScreenRowText(row).find(text) != std::string::npos; }

// Each row is searched on its own, so text that wraps over two rows is not found.
bool ScreenShows(std::string_view text) {
  for (int row = 1; row <= ScreenRows; ++row)
    if (ScreenHas(row, text)) return true;
  return false;
}

uint8_t ScreenAttr(int column, int row) { return VideoGetCell(column - 1, row - 1).Attr; }

int BeepCount() { return Beeps; }

void ExpectMatchesGolden(const std::string& path, const std::string& text) {
  std::string file = std::string(TEST_SOURCE_DIR) + "/" + path;
  // Only the presence of the variable is checked; any value rewrites the golden file and skips the
  // comparison.
  if (std::getenv("GLYF_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(file, std::ios::binary) << text;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << file;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "differs from " << file;
}

std::string FileLargerThanItHolds() {
  for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling", "/sys/power/state"}) {
    std::error_code ec;
    // On error file_size gives a value other than 4096, so the ec check is a second guard; the
    // first candidate that reads back non-empty and under 4096 bytes wins.
    if (std::filesystem::file_size(candidate, ec) != 4096 || ec) continue;
    std::ifstream in(candidate, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (in && !content.str().empty() && content.str().size() < 4096) return candidate;
  }
  return {};
}

int RunAsNobody(const std::function<int()>& body) {
  constexpr uid_t Nobody = 65534;
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    // As root the group is dropped before the user, since after setuid the child could no longer
    // change its group; failure exits with 100.
    if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  // -1 also covers a failed waitpid and a child killed by a signal.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> SortedNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "glyftest.XXXXXX").string();
  // mkdtemp fills in the XXXXXX of tmpl's own buffer; on failure the whole test binary aborts.
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) std::abort();
  Path = made;
  Previous = std::filesystem::current_path();
  std::filesystem::current_path(Path);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing, even when the tree is partly gone.
  std::filesystem::current_path(Previous, ec);
  // Tests make files read-only; give permissions back so the tree can go.
  for (auto& e : std::filesystem::recursive_directory_iterator(Path, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(Path, ec);
}

void TempDir::Write(const std::string& name, std::string_view bytes) const {
  std::filesystem::path p = Path / name;
  // Parent directories are created, so a name such as "sub/A.FNT" works.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(Path / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ScopedEnv::Set(const std::string& name, const char* value) {
  const char* old = std::getenv(name.c_str());
  // The old value is saved before the change, nullopt when it was unset.
  Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv() {
  // Restoring in reverse order means a variable set twice ends with the value it had before the
  // first Set.
  for (auto it = Saved.rbegin(); it != Saved.rend(); ++it)
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
}
