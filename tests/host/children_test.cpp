// Children and ports never hold GLYFDESK: a child's whole process group ends when
// asked and at the end, its scratch folder goes, and a port that takes nothing
// yields to Ctrl+Break.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/children.h"
#include "host/dos.h"
#include "host/ports.h"
#include "support/testpc.h"

namespace {

namespace fs = std::filesystem;

// Processes of the group that still run (zombies left to an init that does not reap
// them count as ended).
int LiveInGroup(pid_t group) {
  int live = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...; comm may hold blanks, so read after its ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) continue;
    if (pgrp == group && state != 'Z' && state != 'X') ++live;
  }
  return live;
}

// Starts sh -c script as the leader of a group of its own, as GLYFDESK starts children.
pid_t StartGroup(const char* script) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);
  return pid;
}

// Waits until a file holds something: what a child writes once it runs.
bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    if (fs::file_size(path, ec) > 0 && !ec) return true;
    usleep(10'000);
  }
  return false;
}

struct ChildrenTest : ::testing::Test {
  TempDir Dir;
  void SetUp() override { TestPcStart(); }
};

TEST_F(ChildrenTest, StoppingAChildEndsWhatItStarted) {
  // The child ignores the polite request; what it started in the background does not.
  const pid_t pid = StartGroup("trap '' TERM HUP; sleep 30 & echo started > started.txt; sleep 30");
  ASSERT_TRUE(WaitForFile(Dir.Path / "started.txt"));
  ChildNote(pid);
  ChildStop(pid, 100);
  EXPECT_EQ(LiveInGroup(pid), 0);
}

TEST_F(ChildrenTest, TheEndTakesChildrenAndTheirFolder) {
  const pid_t pid = StartGroup("sleep 30 & sleep 30");
  ChildNote(pid);
  // DOSBox's folder, with what a DOS program may have left on D: below it.
  const fs::path folder = Dir.Path / "glyfdosbox.test";
  fs::create_directories(folder / "SUB" / "DEEPER");
  Dir.Write("glyfdosbox.test/dosbox.conf", "[autoexec]\n");
  Dir.Write("glyfdosbox.test/SUB/DEEPER/OUT.TXT", "x");
  ChildNoteFolder(folder.c_str());
  ChildrenEndAll();
  EXPECT_EQ(LiveInGroup(pid), 0);
  EXPECT_FALSE(fs::exists(folder));
}

// Ends that leave through exit (a run-time error stop, the program's own end) take
// the children along.
TEST_F(ChildrenTest, ARunTimeErrorStopEndsTheChildren) {
  EXPECT_EXIT(
      {
        const pid_t pid = StartGroup("sleep 30 & sleep 30");
        Dir.Write("group.txt", std::to_string(pid));
        ChildNote(pid);
        FrontEnd.Stop = [](int) {};  // the program's own, not the test's that unwinds
        RunTimeError(2);
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(LiveInGroup(std::stoi(Dir.Read("group.txt"))), 0);
}

struct PortTest : ::testing::Test {
  TempDir Dir;
  ScopedEnv Env;
  // More than a pipe holds, so that a reader that takes nothing holds the writer.
  const std::string Data = std::string(256 * 1024, 'x');
  void SetUp() override { TestPcStart(); }
};

TEST_F(PortTest, ACommandSucceedsByItsExitStatusAlone) {
  struct Case {
    const char* Command;
    uint16_t Result;
    const char* Text;
  } cases[] = {
      {"|true", 0, ""},  // never reads: whether it ends before the data goes is no matter
      {"|head -c 10 > /dev/null", 0, ""},
      {"|cat>/dev/null; exit 4", 29, "LPT1 \x1A |cat>/dev/null; exit 4: exit status 4; set GLYFDESK_LPT1"},
      {"|kill -9 $$", 29, "LPT1 \x1A |kill -9 $$: ended by signal 9; set GLYFDESK_LPT1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Command);
    Env.Set("GLYFDESK_LPT1", c.Command);
    for (int run = 0; run < 10; ++run) {
      const PortResult result = PortWrite(PortLpt1, Data);
      ASSERT_EQ(result.Error, c.Result) << "run " << run;
      if (result.Error != 0) {
        EXPECT_EQ(PortFailureText(PortLpt1, result), c.Text);
      }
    }
  }
}

// Processes running the given command line (words joined by blanks).
int LiveRunning(const std::string& commandLine) {
  int live = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(line.begin(), line.end(), '\0', ' ');
    std::string state;
    std::ifstream stat(entry.path() / "stat");
    std::getline(stat, state);
    const size_t close = state.rfind(')');
    if (line == commandLine + " " && close != std::string::npos && state[close + 2] != 'Z') ++live;
  }
  return live;
}

TEST_F(PortTest, BreakStopsAPortThatTakesNothing) {
  ASSERT_EQ(mkfifo((Dir.Path / "fifo").c_str(), 0600), 0);
  // A reader that holds the named pipe open and never reads.
  const int reader = open((Dir.Path / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct Case {
    std::string Setting;
    std::string Data;
  } cases[] = {
      {"|sleep 29.5", Data},                      // never reads
      {"|cat > /dev/null; sleep 29.5", "x"},      // reads, never ends
      {(Dir.Path / "fifo").string(), Data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Setting);
    Env.Set("GLYFDESK_COM1", c.Setting.c_str());
    // Ctrl+Break a few waits in, once the command runs; the keys before it go too.
    TestKeys("x x x x Break");
    const PortResult result = PortWrite(PortCom1, c.Data);
    EXPECT_EQ(result.Error, PortStopped);
    EXPECT_EQ(PortFailureText(PortCom1, result), "Printing stopped.");
    EXPECT_EQ(BreakRequested, 0) << "the break stopped the printing, not the program";
    EXPECT_EQ(TestKeysLeft(), 0);
    EXPECT_FALSE(KbdKeyWaiting(nullptr));
    // A grandchild dies of the group's signal when it is next scheduled, which on a
    // busy machine may come a moment after the port's wait has returned.
    int live = LiveRunning("sleep 29.5");
    for (int waited = 0; live != 0 && waited < 2000; waited += 10) {
      usleep(10'000);
      live = LiveRunning("sleep 29.5");
    }
    EXPECT_EQ(live, 0) << "the command's group lives on";
  }
  close(reader);
}

TEST_F(PortTest, AReaderThatGoesAwayIsAnErrorNotAnEnd) {
  const fs::path fifo = Dir.Path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader takes a little and leaves while the rest still waits to be written.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
    usleep(200'000);
    char some[16];
    n = read(fd, some, sizeof some);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  Env.Set("GLYFDESK_LPT2", fifo.c_str());
  const PortResult result = PortWrite(PortLpt2, Data);
  EXPECT_NE(result.Error, 0);
  const std::string text = PortFailureText(PortLpt2, result);
  EXPECT_TRUE(text.starts_with("LPT2 \x1A ")) << text;
  EXPECT_TRUE(text.ends_with(": the reader stopped; set GLYFDESK_LPT2")) << text;
  waitpid(reader, nullptr, 0);
}

}  // namespace
