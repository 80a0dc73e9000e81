// The writer of whole files where it rewrites an existing file in place (a file with
// other hard links, a writable file in a folder that takes no new file): only the
// file the user was asked about is written, and a writer killed half-way leaves the
// old content aside, which the next sweep puts back and tells.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/replace.h"
#include "support/testpc.h"

namespace {

namespace fs = std::filesystem;

// Three chunks of the writer's copies each, so that a kill can come between them.
const std::string Old(160 * 1024, 'o'), New(200 * 1024, 'n');
const timespec OldDate = {1009843200, 0};  // 2002

// Where the target stands: beside another hard link in a folder the writer may
// write, or in a folder that takes no new file, where permissions bind only the user
// nobody (root runs CI) and the old content waits in the temporary folder.
struct Place {
  const char* Name;
  const char* Folder;
  bool AsNobody;
  const char* RollBackFolder;
};
const Place Places[] = {
    {"a hard-linked file", "FONTS", false, "FONTS"},
    {"a file in a folder that takes no new file", "LOCKED", true, "TMP"},
};

struct ChildEnd {
  bool Killed;  // killed at the write asked for
  int Code;     // else its exit status (-1: ended by a signal)
};
// The exit status of a child that may not be traced here (a seccomp filter, Yama).
constexpr int Untraceable = 101;

std::string FdPath(pid_t pid, uint64_t fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string();
}

// Runs prepare and then act in a child process (as the user nobody where asked; a
// user other than root stays itself); meanwhile runs here between the two. The child
// is killed as it enters its nth write (0: none) to a file whose path passes into().
ChildEnd RunChild(bool asNobody, const std::function<int()>& prepare, const std::function<void()>& meanwhile,
                  const std::function<int()>& act, const std::function<bool(const std::string&)>& into, int nth) {
  constexpr uid_t Nobody = 65534;
  const pid_t child = fork();
  if (child < 0) return {false, -1};
  if (child == 0) {
    if (asNobody && geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) _exit(100);
    if (const int code = prepare(); code != 0) _exit(code);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(Untraceable);
    raise(SIGSTOP);
    _exit(act());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  meanwhile();
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int writes = 0, signal = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, signal);
    signal = 0;
    if (waitpid(child, &status, 0) != child) return {false, -1};
    if (WIFEXITED(status)) return {false, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) return {false, -1};
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY ||
        (info.entry.nr != SYS_write && info.entry.nr != SYS_pwrite64) || !into(FdPath(child, info.entry.args[0])) ||
        ++writes != nth)
      continue;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return {true, 0};
  }
}

// A fresh folder tree, the working directory while it stands: FONTS and LOCKED hold
// DST.FNT (the old content, dated 2002) and its hard link LINK.FNT, OUT a file
// elsewhere, TMP is the temporary folder. nobody reaches every folder and may write
// the files; only LOCKED takes no new file.
struct Tree {
  TempDir Dir;
  ScopedEnv Env;
  DosReplacement Replacement;
  Tree() {
    const fs::perms file = fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(Dir.Path, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (const char* folder : {"FONTS", "LOCKED", "OUT", "TMP"}) {
      fs::create_directory(Dir.Path / folder);
      fs::permissions(Dir.Path / folder, fs::perms::all);
    }
    Env.Set("TMPDIR", (Dir.Path / "TMP").c_str());
    for (const char* folder : {"FONTS", "LOCKED"}) {
      const fs::path target = Dir.Path / folder / "DST.FNT";
      Dir.Write(std::string(folder) + "/DST.FNT", Old);
      fs::permissions(target, file);
      const timespec times[2] = {OldDate, OldDate};
      utimensat(AT_FDCWD, target.c_str(), times, 0);
      fs::create_hard_link(target, Dir.Path / folder / "LINK.FNT");
    }
    // nobody's own file, whose date nobody may set.
    if (geteuid() == 0) lchown((Dir.Path / "LOCKED" / "DST.FNT").c_str(), 65534, 65534);
    Dir.Write("OUT/VICTIM.FNT", "victim");
    fs::permissions(Dir.Path / "OUT" / "VICTIM.FNT", file);
    Lock(true);
  }
  void Lock(bool locked) {
    fs::permissions(Dir.Path / "LOCKED", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    locked ? fs::perm_options::remove : fs::perm_options::add);
  }
  // In the child: the question answered Y, the new content written beside the target
  // or in the temporary folder; 0, or the errno.
  std::function<int()> Prepare(const Place& place) {
    return [this, &place] {
      const std::string name = std::string(place.Folder) + "\\DST.FNT";
      bool exists = false;
      DosFileIdentity found;
      int error = DosCheckReplace(name, exists, found);
      if (error == 0) error = DosBeginReplace(name, Replacement, found);
      if (error == 0) error = WriteReplacement(Replacement, New.data(), New.size());
      return error;
    };
  }
  std::function<int()> Finish() {
    return [this] { return DosFinishReplace(Replacement); };
  }
  // What a file holds: "old", "new", "a mix" of the two, else its bytes ("" also
  // for no file), so that a failure says it in a word.
  std::string Holds(const fs::path& relative) const {
    const std::string bytes = fs::exists(Dir.Path / relative) ? Dir.Read(relative.string()) : std::string();
    if (bytes == Old || bytes == New) return bytes == Old ? "old" : "new";
    return bytes.size() > 100 ? "a mix" : bytes;
  }
  // The writer's own files left in a folder.
  std::vector<std::string> Leftovers(const char* folder) const {
    std::vector<std::string> left;
    for (const std::string& name : SortedNames(Dir.Path / folder))
      if (name.starts_with(".glyf")) left.push_back(name);
    return left;
  }
};

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool NoWrite(const std::string&) { return false; }

// body's result, in a child process as the user nobody where asked, else here.
int RunAs(bool asNobody, const std::function<int()>& body) { return asNobody ? RunAsNobody(body) : body(); }

// The sweeps of a start in folder: 0 when they tell of the files expected, else 1.
int SweepsTell(const fs::path& folder, const std::vector<std::string>& expected) {
  const fs::path was = fs::current_path();
  fs::current_path(folder);
  RemoveStaleTemporaryFiles();
  RemoveStaleSaveFiles();
  fs::current_path(was);
  return TakeRolledBackFiles() == expected ? 0 : 1;
}

TEST(InPlace, AnotherFileInTheTargetsPlaceIsNotWritten) {
  struct Swap {
    const char* What;
    std::function<void(const Tree&, const fs::path&)> Apply;
    int Result[2];         // the writer's, by place
    const char* Holds[2];  // what the name then holds, by place
  };
  const Swap swaps[] = {
      {"a symbolic link to a file elsewhere",
       [](const Tree& tree, const fs::path& target) {
         fs::remove(target);
         fs::create_symlink(tree.Dir.Path / "OUT" / "VICTIM.FNT", target);
       },
       {ESTALE, ESTALE},
       {"victim", "victim"}},
      {"another file renamed onto it",
       [](const Tree& tree, const fs::path& target) {
         tree.Dir.Write("OUT/OTHER.FNT", "other");
         fs::permissions(tree.Dir.Path / "OUT" / "OTHER.FNT", fs::perms::others_write, fs::perm_options::add);
         fs::rename(tree.Dir.Path / "OUT" / "OTHER.FNT", target);
       },
       {ESTALE, ESTALE},
       {"other", "other"}},
      // Nothing took its place: the name gets the new content where the folder takes it.
      {"removed", [](const Tree&, const fs::path& target) { fs::remove(target); }, {0, ENOENT}, {"new", ""}},
  };
  for (const Swap& swap : swaps)
    for (int p = 0; p < 2; ++p) {
      const Place& place = Places[p];
      SCOPED_TRACE(std::string(place.Name) + ", " + swap.What + " while the new content was written");
      Tree tree;
      const fs::path target = tree.Dir.Path / place.Folder / "DST.FNT";
      const ChildEnd end = RunChild(
          place.AsNobody, tree.Prepare(place),
          [&] {
            tree.Lock(false);
            swap.Apply(tree, target);
            tree.Lock(true);
          },
          tree.Finish(), NoWrite, 0);
      if (end.Code == Untraceable) GTEST_SKIP() << "no process may be traced here";
      ASSERT_FALSE(end.Killed);
      EXPECT_EQ(end.Code, swap.Result[p]);
      EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "DST.FNT"), swap.Holds[p]);
      EXPECT_EQ(tree.Holds("OUT/VICTIM.FNT"), "victim");
      EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "LINK.FNT"), "old");
      EXPECT_EQ(tree.Leftovers(place.Folder), std::vector<std::string>{});
      EXPECT_EQ(tree.Leftovers("TMP"), std::vector<std::string>{});
    }
}

TEST(InPlace, AKilledRewriteIsRolledBackByTheNextSweep) {
  struct Kill {
    const char* When;
    bool IntoTarget;  // at a write to the target, else to the writer's temporary file
    int Write;        // the one the kill comes at: those before it went through
    bool RolledBack;  // the target was touched, and the sweep puts its old content back
  };
  const Kill kills[] = {
      {"while the old content is copied aside", false, 4, false},
      {"while the target is rewritten", true, 2, true},
  };
  for (const Kill& kill : kills)
    for (const Place& place : Places) {
      SCOPED_TRACE(std::string(place.Name) + ", killed " + kill.When);
      Tree tree;
      const fs::path folder = tree.Dir.Path / place.Folder, target = folder / "DST.FNT";
      const ino_t inode = InodeOf(target);
      const std::string targetPath = fs::canonical(target).string();
      const ChildEnd end = RunChild(
          place.AsNobody, tree.Prepare(place), [] {}, tree.Finish(),
          [&](const std::string& path) {
            return kill.IntoTarget ? path == targetPath : path.find("/.glyfsave-") != std::string::npos;
          },
          kill.Write);
      if (end.Code == Untraceable) GTEST_SKIP() << "no process may be traced here";
      ASSERT_TRUE(end.Killed) << "the writer ended first, with " << end.Code;
      EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "DST.FNT"), kill.IntoTarget ? "a mix" : "old");
      EXPECT_NE(tree.Leftovers(place.RollBackFolder), std::vector<std::string>{});

      // The sweeps of a start in that folder, by the user who wrote, naming the file
      // as seen from where they found its old content.
      const std::string told = place.RollBackFolder == std::string_view("TMP") ? targetPath : "DST.FNT";
      const std::vector<std::string> expected =
          kill.RolledBack ? std::vector<std::string>{told} : std::vector<std::string>{};
      EXPECT_EQ(RunAs(place.AsNobody, [&] { return SweepsTell(folder, expected); }), 0) << "the sweeps told otherwise";
      EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "DST.FNT"), "old");
      EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "LINK.FNT"), "old");
      EXPECT_EQ(InodeOf(target), inode);
      struct stat st {};
      ASSERT_EQ(stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, OldDate.tv_sec);
      EXPECT_EQ(tree.Leftovers(place.Folder), std::vector<std::string>{});
      EXPECT_EQ(tree.Leftovers("TMP"), std::vector<std::string>{});
    }
}

TEST(InPlace, AnotherUsersRollBackIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root is another user than nobody here";
  const Place& place = Places[1];
  Tree tree;
  const fs::path folder = tree.Dir.Path / place.Folder, target = folder / "DST.FNT";
  const std::string targetPath = fs::canonical(target).string();
  const ChildEnd end = RunChild(place.AsNobody, tree.Prepare(place), [] {}, tree.Finish(),
                                [&](const std::string& path) { return path == targetPath; }, 2);
  if (end.Code == Untraceable) GTEST_SKIP() << "no process may be traced here";
  ASSERT_TRUE(end.Killed);
  EXPECT_EQ(SweepsTell(folder, {}), 0);
  EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "DST.FNT"), "a mix");
  EXPECT_EQ(tree.Leftovers("TMP").size(), 1u);
  EXPECT_EQ(RunAs(true, [&] { return SweepsTell(folder, {targetPath}); }), 0);
  EXPECT_EQ(tree.Holds(fs::path(place.Folder) / "DST.FNT"), "old");
}

TEST(InPlace, TheNextRunRollsBackAKilledRewriteAndSaysSo) {
  struct Run {
    const Place& Where;
    const char* Keys;   // from the start in the tree's root
    const char* Named;  // the end of the message's first row
  };
  // The old content waits beside the file until its folder is listed, or in the
  // temporary folder until the start.
  const Run runs[] = {
      {Places[0], "Down Enter", " Writing DST.FNT was cut short;"},
      {Places[1], "", "\\LOCKED\\DST.FNT was cut short;"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.Where.Name);
    // The program runs as nobody here, which a build in a private folder keeps out.
    if (run.Where.AsNobody && geteuid() == 0 &&
        RunAsNobody([] { return access(GLYFDESK_BIN, X_OK) == 0 ? 0 : 1; }) != 0)
      GTEST_SKIP() << "nobody cannot reach the program where it was built (a private folder)";
    Tree tree;
    const fs::path target = tree.Dir.Path / run.Where.Folder / "DST.FNT";
    const std::string targetPath = fs::canonical(target).string();
    const ChildEnd end = RunChild(run.Where.AsNobody, tree.Prepare(run.Where), [] {}, tree.Finish(),
                                  [&](const std::string& path) { return path == targetPath; }, 2);
    if (end.Code == Untraceable) GTEST_SKIP() << "no process may be traced here";
    ASSERT_TRUE(end.Killed);
    // Where nobody may write it too.
    const std::string dump = (tree.Dir.Path / "TMP" / "screen.txt").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (run.Where.AsNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(97);
      setenv("GLYFDESK_DISPLAY", "headless", 1);
      setenv("GLYFDESK_KEYS", run.Keys, 1);
      setenv("GLYFDESK_DUMP", dump.c_str(), 1);
      execl(GLYFDESK_BIN, GLYFDESK_BIN, static_cast<char*>(nullptr));
      _exit(98);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 124) << "not waiting at a message";
    const std::string screen = tree.Dir.Read("TMP/screen.txt");
    EXPECT_NE(screen.find(run.Named), std::string::npos) << screen.substr(0, 2100);
    EXPECT_NE(screen.find(" its old content is back."), std::string::npos);
    EXPECT_EQ(tree.Holds(fs::path(run.Where.Folder) / "DST.FNT"), "old");
    EXPECT_EQ(tree.Leftovers(run.Where.RollBackFolder), std::vector<std::string>{});
  }
}

}  // namespace
