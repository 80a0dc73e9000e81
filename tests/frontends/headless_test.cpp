/*
 * Drives the headless front end through a key script in an environment variable and checks what
 * the program sees. SetUp and TearDown save and restore the global FrontEnd, break flag,
 * environment and signal handlers around each test. Start must run after any extra environment is
 * set, because StartFrontEnd reads that environment. The end cases run in gtest death-test
 * children, and the dump file is read back afterwards from the test's temporary directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "frontends/frontend.h"
#include "host/dos.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

class HeadlessTest : public ::testing::Test {
 protected:
  // Each test starts from a reset VGA PC with an empty keyboard and no pending break, so keys left
  // by an earlier test cannot leak in.
  void SetUp() override {
    Saved = FrontEnd;
    PcReset(AdapterVga);
    DosFlushKeyboard();
    BreakRequested = 0;
    setenv("GLYFDESK_DISPLAY", "headless", 1);
  }
  // The environment variables are unset so a later test or StartFrontEnd call does not inherit a
  // script or dump path.
  void TearDown() override {
    FrontEnd = Saved;
    BreakRequested = 0;
    for (const char* name : {"GLYFDESK_DISPLAY", "GLYFDESK_KEYS", "GLYFDESK_DUMP"}) unsetenv(name);
    // The test program itself should still stop on Ctrl+C.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, SIG_DFL);
  }
  // Aborting on a failed start turns it into a crash, which inside EXPECT_EXIT shows as a wrong
  // exit code.
  static void Start(const char* keys) {
    setenv("GLYFDESK_KEYS", keys, 1);
    if (!StartFrontEnd()) std::abort();
  }
  // Holds the front end as it was before StartFrontEnd replaced the global, for TearDown to put
  // back.
  PcFrontEnd Saved;
  TempDir Dir;
};

TEST_F(HeadlessTest, KeysArriveOneAtATimeOnlyWhenTheProgramBlocks) {
  Start("F1 ab Break Enter");
  // Nothing is queued yet: a script key is handed over only when the program blocks in a read, not
  // when it only polls.
  EXPECT_FALSE(KbdKeyWaiting(nullptr));
  EXPECT_EQ(KbdReadKey(), 59 << 8);
  EXPECT_FALSE(KbdKeyWaiting(nullptr));
  // The word "ab" gives two keys, each read as scan code in the high byte and character in the low
  // byte.
  EXPECT_EQ(KbdReadKey(), 30 << 8 | 'a');
  EXPECT_EQ(KbdReadKey(), 48 << 8 | 'b');
  EXPECT_EQ(BreakRequested, 0);
  // Break reads as 0 and sets BreakRequested only at the moment it is read.
  EXPECT_EQ(KbdReadKey(), 0);
  EXPECT_EQ(BreakRequested, 1);
  EXPECT_EQ(KbdReadKey(), 28 << 8 | 13);
}

// A wait beside a child or a port takes a Break from the script, as Ctrl+C would
// reach it; other keys wait for the program's next key wait.
TEST_F(HeadlessTest, ABreakReachesAWaitBesideAChild) {
  Start("x Break y");
  FrontEnd.WaitInput(50);
  EXPECT_FALSE(KbdKeyWaiting(nullptr)) << "only a Break goes to a child";
  EXPECT_EQ(KbdReadKey(), 45 << 8 | 'x');
  FrontEnd.WaitInput(50);
  EXPECT_EQ(BreakRequested, 1);
  EXPECT_EQ(KbdReadKey(), 0);
  EXPECT_EQ(KbdReadKey(), 21 << 8 | 'y');
}

struct EndCase {
  const char* What;
  std::function<void()> Body;
  int Code;
};

// However the program ends, the dump is written with the exit status.
TEST_F(HeadlessTest, EveryEndWritesTheDump) {
  // Each body ends the child process its own way; Code is the status expected. With the one-key
  // script "x", the second read in the first case finds the script used up, giving 124. The signal
  // cases expect 128 plus the signal number: 143 for SIGTERM and 129 for SIGHUP.
  const EndCase cases[] = {
      {"script used up", [] { KbdReadKey(); KbdReadKey(); }, 124},
      {"program end", [] { DosExit(3); }, 3},
      {"run-time error", [] { RunTimeError(2); }, 2},
      {"SIGTERM", [] { raise(SIGTERM); FrontEnd.Present(); }, 143},
      {"SIGHUP while waiting", [] { KbdReadKey(); raise(SIGHUP); KbdReadKey(); }, 129},
      {"end in another directory", [] { if (chdir("sub") == 0) DosExit(0); }, 0},
  };
  // Makes the sub directory exist so the chdir case reaches DosExit(0).
  Dir.Write("sub/keep", "");
  for (const EndCase& c : cases) {
    // The old dump is removed so that a case that writes nothing cannot pass on the previous
    // case's file.
    std::remove((Dir.Path / "end.txt").c_str());
    setenv("GLYFDESK_DUMP", "end.txt", 1);
    EXPECT_EXIT(
        {
          Start("x");
          VideoPutCell(0, 0, 'Q', 0x07);
          c.Body();
        },
        ::testing::ExitedWithCode(c.Code), "")
        << c.What;
    // End.txt is read from the test directory even in the chdir case, so the dump path is resolved
    // before the directory changes.
    std::string text = Dir.Read("end.txt");
    EXPECT_EQ(text.substr(0, 1), "Q") << c.What;
    EXPECT_NE(text.find("\nexit: " + std::to_string(c.Code) + "\n"), std::string::npos) << c.What;
  }
}

TEST_F(HeadlessTest, UnknownDisplayIsRefusedWithAMessage) {
  setenv("GLYFDESK_DISPLAY", "vga", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(StartFrontEnd());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("terminal, window or headless"), std::string::npos);
}

}  // namespace
