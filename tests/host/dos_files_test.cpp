// File services: handles, read/write/seek, errors, attributes, dates, limits and
// program end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

class DosFiles : public ::testing::Test {
 protected:
  // Relative DOS names in these tests land in this folder, as the later Temp.Read and SortedNames
  // checks show.
  TempDir Temp;
  // A number can be listed twice, as in HandleTableRunsFull after a handle is reused; its second
  // close then fails, and TearDown ignores the result.
  std::vector<DosHandle> Open;
  void TearDown() override {
    for (DosHandle h : Open) DosClose(h);
  }
  // A failed create is reported with its name but does not stop the test; the handle, whatever
  // DosCreate left in it, is still recorded.
  DosHandle Create(std::string_view name) {
    DosHandle h = 0;
    EXPECT_EQ(DosCreate(name, 0, h), DosOk) << name;
    Open.push_back(h);
    return h;
  }
  // Mode 0444 takes away every write bit, so opens for writing and creates over this file are
  // expected to be refused with DosAccessDenied.
  void MakeReadOnly(const std::string& name) const {
    Temp.Write(name, "locked");
    chmod((Temp.Path / name).c_str(), 0444);
  }
  // The stat result is not checked, so call this only for a file the test has just seen created.
  timespec Mtime(const std::string& name) const {
    struct stat st;
    stat((Temp.Path / name).c_str(), &st);
    return st.st_mtim;
  }
};

TEST_F(DosFiles, ReadWriteSeekAndTruncate) {
  DosHandle h = Create("DATA.BIN");
  uint32_t done = 0, position = 0;
  ASSERT_EQ(DosWrite(h, "0123456789", 10, done), DosOk);
  EXPECT_EQ(done, 10u);
  ASSERT_EQ(DosSeek(h, 0, DosSeekEnd, position), DosOk);
  EXPECT_EQ(position, 10u);
  ASSERT_EQ(DosSeek(h, 4, DosSeekStart, position), DosOk);
  EXPECT_EQ(position, 4u);
  char buffer[16] = {};
  ASSERT_EQ(DosRead(h, buffer, 16, done), DosOk);  // fewer bytes at the end of the file
  EXPECT_EQ(std::string(buffer, done), "456789");
  ASSERT_EQ(DosRead(h, buffer, 16, done), DosOk);
  EXPECT_EQ(done, 0u);
  // After the two reads the position is 10, the end of the file; 10 - 4 gives 6.
  ASSERT_EQ(DosSeek(h, -4, DosSeekCurrent, position), DosOk);
  EXPECT_EQ(position, 6u);
  ASSERT_EQ(DosWrite(h, "", 0, done), DosOk);  // a write of nothing cuts the file here
  EXPECT_EQ(Temp.Read("DATA.BIN"), "012345");
  // A position before the start is refused and the position stays.
  EXPECT_NE(DosSeek(h, -7, DosSeekEnd, position), DosOk);
  ASSERT_EQ(DosSeek(h, 0, DosSeekCurrent, position), DosOk);
  EXPECT_EQ(position, 6u);
  // Origin 3 is not one of the three named origins; it is refused as an unknown function rather
  // than treated as a bad position.
  EXPECT_EQ(DosSeek(h, 0, 3, position), DosInvalidFunction);
}

TEST_F(DosFiles, CreateKeepsTheNameOrReusesTheFileThatAnswers) {
  Create("NEW.FNT");
  Create("mixed.Fnt");
  Create("BARE.");  // a name with an empty extension has none
  EXPECT_EQ(SortedNames(Temp.Path), (std::vector<std::string>{"BARE", "NEW.FNT", "mixed.Fnt"}));
  Temp.Write("old.fnt", "old contents");
  Temp.Write("Long Name.fnt", "long contents");
  // Both names answer existing files, one in another letter case and one as an alias; the host
  // names are kept and both files are emptied.
  Create("OLD.FNT");
  Create("longna~1.fnt");
  EXPECT_EQ(SortedNames(Temp.Path),
            (std::vector<std::string>{"BARE", "Long Name.fnt", "NEW.FNT", "mixed.Fnt", "old.fnt"}));
  EXPECT_EQ(Temp.Read("old.fnt"), "");
  EXPECT_EQ(Temp.Read("Long Name.fnt"), "");
}

TEST_F(DosFiles, CreateWithTheReadOnlyAttributeStillWritesThroughItsHandle) {
  DosHandle h = 0;
  ASSERT_EQ(DosCreate("RO.FNT", DosAttrReadOnly, h), DosOk);
  uint32_t done = 0;
  EXPECT_EQ(DosWrite(h, "abc", 3, done), DosOk);
  EXPECT_EQ(done, 3u);
  ASSERT_EQ(DosClose(h), DosOk);
  EXPECT_EQ(Temp.Read("RO.FNT"), "abc");
  // The attribute given at create does not limit the creating handle; it holds once the file is
  // opened again.
  EXPECT_EQ(DosOpen("RO.FNT", DosReadWriteAccess, h), DosAccessDenied);
}

TEST_F(DosFiles, FailuresCarryDosErrorCodes) {
  Temp.Write("plain.fnt", "x");
  MakeReadOnly("locked.fnt");
  std::filesystem::create_directory(Temp.Path / "SUB");
  ASSERT_EQ(mkfifo((Temp.Path / "PIPE.FNT").c_str(), 0644), 0);
  // The socket path is relative, so it is bound in the process's current directory, which the
  // listing at the end shows to be Temp.
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "SOCK.FNT");
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  DosHandle h = 0;
  uint32_t done = 0;
  char byte = 0;
  // Each Call captures h, done and byte by reference, so all cases share one set of output
  // variables.
  struct Case {
    const char* What;
    std::function<uint16_t()> Call;
    uint16_t Expected;
  };
  const Case cases[] = {
      {"open missing file", [&] { return DosOpen("MISSING.FNT", 2, h); }, DosFileNotFound},
      {"open in missing dir", [&] { return DosOpen("NODIR\\PLAIN.FNT", 2, h); }, DosPathNotFound},
      {"open on drive D", [&] { return DosOpen("D:\\PLAIN.FNT", 2, h); }, DosPathNotFound},
      {"open directory", [&] { return DosOpen("SUB", 0, h); }, DosAccessDenied},
      {"open read-only for read/write", [&] { return DosOpen("LOCKED.FNT", 2, h); }, DosAccessDenied},
      {"open read-only for writing", [&] { return DosOpen("LOCKED.FNT", 1, h); }, DosAccessDenied},
      {"open named pipe", [&] { return DosOpen("PIPE.FNT", 0, h); }, DosAccessDenied},
      {"open named pipe for writing", [&] { return DosOpen("PIPE.FNT", 1, h); }, DosAccessDenied},
      {"open socket", [&] { return DosOpen("SOCK.FNT", 2, h); }, DosAccessDenied},
      {"open bad access mode", [&] { return DosOpen("PLAIN.FNT", 3, h); }, 12},
      {"create over read-only", [&] { return DosCreate("LOCKED.FNT", 0, h); }, DosAccessDenied},
      {"create over directory", [&] { return DosCreate("SUB", 0, h); }, DosAccessDenied},
      {"create in missing dir", [&] { return DosCreate("NODIR\\NEW.FNT", 0, h); }, DosPathNotFound},
      {"create wildcard name", [&] { return DosCreate("*.FNT", 0, h); }, DosPathNotFound},
      // A name ending in a separator names a folder: no file is made, none is emptied.
      {"create new name ending in a separator", [&] { return DosCreate("NEWDIR\\", 0, h); }, DosPathNotFound},
      {"create over a file, ending in a separator", [&] { return DosCreate("PLAIN.FNT/", 0, h); }, DosPathNotFound},
      // Only regular files are created: a pipe or socket would hang or swallow the data.
      {"create over named pipe", [&] { return DosCreate("PIPE.FNT", 0, h); }, DosAccessDenied},
      {"create over socket", [&] { return DosCreate("SOCK.FNT", 0, h); }, DosAccessDenied},
      {"create over device", [&] { return DosCreate("C:\\DEV\\NULL", 0, h); }, DosAccessDenied},
      // Names MS-DOS refuses to make.
      {"create name with blank", [&] { return DosCreate("MY FONT.FNT", 0, h); }, DosPathNotFound},
      {"create name with refused characters", [&] { return DosCreate("A\"<>|B.FNT", 0, h); }, DosPathNotFound},
      {"create name with control code", [&] { return DosCreate("A\x01.FNT", 0, h); }, DosPathNotFound},
      {"create name with plus", [&] { return DosCreate("A+B.FNT", 0, h); }, DosPathNotFound},
      {"create device name", [&] { return DosCreate("NUL.FNT", 0, h); }, DosAccessDenied},
      {"create serial port name", [&] { return DosCreate("com1.fnt", 0, h); }, DosAccessDenied},
      {"delete read-only", [&] { return DosDelete("LOCKED.FNT"); }, DosAccessDenied},
      {"delete directory", [&] { return DosDelete("SUB"); }, DosAccessDenied},
      {"delete missing", [&] { return DosDelete("MISSING.FNT"); }, DosFileNotFound},
      {"delete in missing dir", [&] { return DosDelete("NODIR\\X"); }, DosPathNotFound},
      {"read bad handle", [&] { return DosRead(99, &byte, 1, done); }, DosInvalidHandle},
      {"write standard handle", [&] { return DosWrite(1, &byte, 1, done); }, DosInvalidHandle},
      {"close never opened", [&] { return DosClose(300); }, DosInvalidHandle},
  };
  // Every case is expected to fail, so none leaves a handle that TearDown would need to close.
  for (const Case& c : cases) EXPECT_EQ(c.Call(), c.Expected) << c.What;
  // Closing the socket does not unlink its path, so SOCK.FNT is still in the listing below.
  close(listener);
  // Nothing of the refused operations reached the files.
  EXPECT_EQ(Temp.Read("locked.fnt"), "locked");
  EXPECT_EQ(Temp.Read("plain.fnt"), "x");
  EXPECT_TRUE(std::filesystem::is_directory(Temp.Path / "SUB"));
  EXPECT_EQ(SortedNames(Temp.Path), (std::vector<std::string>{"PIPE.FNT", "SOCK.FNT", "SUB", "locked.fnt", "plain.fnt"}));
  EXPECT_TRUE(std::filesystem::is_fifo(Temp.Path / "PIPE.FNT"));
  // Reading a read-only file is allowed; the file stays read-only afterwards.
  ASSERT_EQ(DosOpen("LOCKED.FNT", DosReadOnlyAccess, h), DosOk);
  // Even a zero-length write, which on a writable handle cuts the file (see
  // ReadWriteSeekAndTruncate), is refused on a read-only handle.
  EXPECT_EQ(DosWrite(h, "x", 1, done), DosAccessDenied);
  EXPECT_EQ(DosWrite(h, "", 0, done), DosAccessDenied);
  EXPECT_EQ(Temp.Read("locked.fnt"), "locked");
  EXPECT_EQ(Temp.Read("plain.fnt"), "x");
  EXPECT_EQ(DosClose(h), DosOk);
  EXPECT_EQ(DosClose(h), DosInvalidHandle);
  ASSERT_EQ(DosDelete("plain.fnt"), DosOk);
  EXPECT_FALSE(std::filesystem::exists(Temp.Path / "plain.fnt"));
}

// Opens the same file until the table refuses; the 250 handles are recorded so TearDown closes
// them.
TEST_F(DosFiles, HandleTableRunsFull) {
  Temp.Write("a.fnt", "keep");
  std::vector<DosHandle> handles;
  DosHandle h = 0;
  uint16_t rc;
  while ((rc = DosOpen("A.FNT", 2, h)) == DosOk) {
    handles.push_back(h);
    Open.push_back(h);
  }
  EXPECT_EQ(rc, DosTooManyOpenFiles);
  EXPECT_EQ(handles.size(), 250u);
  // A create that finds the table full must fail before it empties the file, so a.fnt keeps its
  // contents.
  EXPECT_EQ(DosCreate("A.FNT", 0, h), DosTooManyOpenFiles);
  EXPECT_EQ(Temp.Read("a.fnt"), "keep");
  // The smallest number handed out is 5, so DosOpen never gives handles 0 to 4.
  EXPECT_EQ(*std::min_element(handles.begin(), handles.end()), 5);
  ASSERT_EQ(DosClose(handles[10]), DosOk);
  ASSERT_EQ(DosOpen("A.FNT", 2, h), DosOk);
  // The freed slot is the first free one, so the next open gets exactly the closed number back.
  EXPECT_EQ(h, handles[10]);
}

TEST_F(DosFiles, SetDateSurvivesLaterWritesAndClose) {
  DosHandle h = Create("COPY.FNT");
  // The time packs seconds in two-second steps: 20 s is stored as 10.
  const uint16_t date = DosPackDate(1993, 3, 15), time = DosPackTime(14, 30, 20);
  ASSERT_EQ(DosSetFileTime(h, date, time), DosOk);
  uint32_t done = 0;
  ASSERT_EQ(DosWrite(h, "late", 4, done), DosOk);
  ASSERT_EQ(DosClose(h), DosOk);
  // The handle is closed already; clearing Open keeps TearDown from closing it again.
  Open.clear();
  // 732205820 is 15 Mar 1993 14:30:20 UTC, the packed date and time read as a calendar instant;
  // the later write and the close did not replace it.
  EXPECT_EQ(Mtime("COPY.FNT").tv_sec, 732205820);
  ASSERT_EQ(DosOpen("COPY.FNT", 2, h), DosOk);
  Open.push_back(h);
  uint16_t gotDate = 0, gotTime = 0;
  ASSERT_EQ(DosGetFileTime(h, gotDate, gotTime), DosOk);
  EXPECT_EQ(gotDate, date);
  EXPECT_EQ(gotTime, time);
}

// The date field holds years since 1980 in seven bits, so dates clamp to the range 1980 to 2107.
TEST_F(DosFiles, FileDatesStayWithin1980To2107) {
  struct Case {
    time_t When;
    uint16_t Date, Time;
  };
  // Before 1980 the value clamps to 1 Jan 1980 0:00; after 2107 it clamps to 31 Dec 2107 23:59:58,
  // seconds field 29. At 0:00:05, 5 / 2 gives 2.
  const Case cases[] = {
      {0, (0 << 9) | (1 << 5) | 1, 0},                                         // 1970
      {315532800, (0 << 9) | (1 << 5) | 1, 0},                                 // 1 Jan 1980 0:00
      {946684805, (20 << 9) | (1 << 5) | 1, 2},                                // 1 Jan 2000 0:00:05
      {4354819198, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 31 Dec 2107 23:59:58
      {4417977600, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},  // 2110
  };
  Temp.Write("dated.fnt", "");
  DosHandle h = 0;
  ASSERT_EQ(DosOpen("DATED.FNT", 0, h), DosOk);
  Open.push_back(h);
  for (const Case& c : cases) {
    // Access time is left as it is (UTIME_OMIT); only the modification time is set to c.When.
    timespec times[2] = {{0, UTIME_OMIT}, {c.When, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (Temp.Path / "dated.fnt").c_str(), times, 0), 0);
    uint16_t date = 0, time = 0;
    // The handle was opened once before the loop, yet each read sees the newly set time, so
    // DosGetFileTime reads the file's current time, not one taken at open.
    ASSERT_EQ(DosGetFileTime(h, date, time), DosOk);
    EXPECT_EQ(date, c.Date) << c.When;
    EXPECT_EQ(time, c.Time) << c.When;
  }
}

// Date bits: year - 1980 from bit 9, month from bit 5, day in the low five; time bits: hours from
// bit 11, minutes from bit 5, seconds / 2 below.
TEST(DosPacking, DatesAndTimesPackAsMsDosPacksThem) {
  EXPECT_EQ(DosPackDate(1993, 3, 15), (13 << 9) | (3 << 5) | 15);
  // Out-of-range years clamp: 1979 becomes 1 Jan 1980 and 2108 becomes 31 Dec 2107.
  EXPECT_EQ(DosPackDate(1979, 6, 6), DosPackDate(1980, 1, 1));
  EXPECT_EQ(DosPackDate(2108, 1, 1), DosPackDate(2107, 12, 31));
  // 21 seconds packs as 10: the odd second is dropped, not rounded.
  EXPECT_EQ(DosPackTime(14, 30, 21), (14 << 11) | (30 << 5) | 10);
  EXPECT_EQ(DosPackTime(23, 59, 59), (23 << 11) | (59 << 5) | 29);
}

// With a 1000-byte size limit, the write that crosses it reports DosOk and the bytes it managed,
// not an error. A write at the limit gives DosOk with 0 bytes.
TEST_F(DosFiles, FileSizeLimitGivesAShortWrite) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  DosHandle h = Create("BIG.BIN");
  rlimit limited = saved;
  limited.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string block(4096, 'x');
  uint32_t done = 0, second = 0;
  uint16_t rc = DosWrite(h, block.data(), 4096, done);
  uint16_t rc2 = DosWrite(h, block.data(), 10, second);
  // The limit is restored right after the two writes and before any check, so it never outlives
  // them.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(rc, DosOk);
  EXPECT_EQ(done, 1000u);
  EXPECT_EQ(rc2, DosOk);
  EXPECT_EQ(second, 0u);
  EXPECT_EQ(Temp.Read("BIG.BIN").size(), 1000u);
}

// The verify flag is shared state: it starts false, and this test sets it back to false, so the
// first check holds in any later run.
TEST_F(DosFiles, VerifiedWritesStillCloseCleanly) {
  EXPECT_FALSE(DosGetVerify());
  DosSetVerify(true);
  EXPECT_TRUE(DosGetVerify());
  DosHandle h = Create("SAFE.BIN");
  uint32_t done = 0;
  ASSERT_EQ(DosWrite(h, "abc", 3, done), DosOk);
  EXPECT_EQ(DosClose(h), DosOk);
  Open.clear();
  DosSetVerify(false);
  EXPECT_EQ(Temp.Read("SAFE.BIN"), "abc");
}

// An alias and a C:-prefixed absolute host path reach the same file, shown by equal device and
// inode; a different file differs.
TEST_F(DosFiles, IdentityFindsTheSameFileUnderTwoSpellings) {
  Temp.Write("Some Font.fnt", "x");
  Temp.Write("other.fnt", "y");
  DosHandle h = 0;
  ASSERT_EQ(DosOpen("SOMEFO~1.FNT", 2, h), DosOk);
  Open.push_back(h);
  DosFileIdentity opened, some, other;
  ASSERT_EQ(DosHandleIdentity(h, opened), DosOk);
  ASSERT_EQ(DosNameIdentity("C:" + (Temp.Path / "Some Font.fnt").string(), some), DosOk);
  ASSERT_EQ(DosNameIdentity("OTHER.FNT", other), DosOk);
  EXPECT_TRUE(opened.Device == some.Device && opened.Inode == some.Inode);
  EXPECT_FALSE(opened.Device == other.Device && opened.Inode == other.Inode);
  // A name also tells the file's own name and kind.
  EXPECT_EQ(some.HostName, "Some Font.fnt");
  EXPECT_EQ(other.HostName, "other.fnt");
  EXPECT_EQ(other.Kind, DosAttrArchive);
  DosFileIdentity up;
  ASSERT_EQ(DosNameIdentity("..", up), DosOk);
  EXPECT_EQ(up.HostName, "..");
  EXPECT_EQ(up.Kind, DosAttrDirectory);
  EXPECT_EQ(DosNameIdentity("MISSING.FNT", other), DosFileNotFound);
  EXPECT_EQ(DosHandleIdentity(77, other), DosInvalidHandle);
}

// COMSPEC falls back to SHELL, then to /bin/sh; any other unset variable gives an empty string.
// Set with nullptr removes the variable, as the fallbacks show.
TEST(DosEnvironment, ComspecFallsBackToTheUsersShell) {
  ScopedEnv env;
  env.Set("COMSPEC", "C:\\COMMAND.COM");
  env.Set("SHELL", "/bin/zsh");
  EXPECT_EQ(DosGetEnvironment("COMSPEC"), "C:\\COMMAND.COM");
  env.Set("COMSPEC", nullptr);
  EXPECT_EQ(DosGetEnvironment("COMSPEC"), "/bin/zsh");
  env.Set("SHELL", nullptr);
  EXPECT_EQ(DosGetEnvironment("COMSPEC"), "/bin/sh");
  env.Set("GLYF_UNSET_VARIABLE", nullptr);
  EXPECT_EQ(DosGetEnvironment("GLYF_UNSET_VARIABLE"), "");
}

// Runs body in a child process with the front end that does nothing on stop;
// gives back what it wrote to standard output and its exit status.
std::pair<std::string, int> RunChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {"", -1};
  // Flushing before fork keeps the parent's buffered output from being copied into the child and
  // written twice.
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    // Stop is replaced so the child does no front-end work when the program ends.
    FrontEnd.Stop = [](int) {};
    body();
    // Reached only if body returns without ending the process; status 99 marks that case, and
    // _exit skips the usual exit handlers and stdio flushing.
    _exit(99);
  }
  // The parent closes its write end so that read sees end of file once the child's copies close at
  // exit.
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and reports -1.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(DosProgramEnd, RunTimeErrorReportsAndEnds) {
  // The code is shown as three decimal digits and the address as four uppercase hex digits per
  // half, ending with CRLF; the exit status is the error code.
  auto [out, status] = RunChild([] { RunTimeError(2, 0x1A2B, 0x00ff); });
  EXPECT_EQ(out, "Runtime error 002 at 1A2B:00FF.\r\n");
  EXPECT_EQ(status, 2);
  // Without an address, 0000:0000 is printed.
  std::tie(out, status) = RunChild([] { RunTimeError(101); });
  EXPECT_EQ(out, "Runtime error 101 at 0000:0000.\r\n");
  EXPECT_EQ(status, 101);
}

// stdout goes to a pipe here, so fputs output sits in the stdio buffer; it arrives only because
// DosExit flushes before ending with code 5.
TEST(DosProgramEnd, ExitFlushesOutputAndPassesTheCode) {
  auto [out, status] = RunChild([] {
    std::fputs(" All done ...\r\n", stdout);
    DosExit(5);
  });
  EXPECT_EQ(out, " All done ...\r\n");
  EXPECT_EQ(status, 5);
}

// The child inherits the current directory, so LEFT.FNT lands in this fixture's Temp.
TEST_F(DosFiles, ProgramEndClosesOpenFilesKeepingTheirDate) {
  auto [out, status] = RunChild([] {
    DosHandle h = 0;
    uint32_t done = 0;
    DosCreate("LEFT.FNT", 0, h);
    DosSetFileTime(h, DosPackDate(1993, 3, 15), DosPackTime(14, 30, 20));
    DosWrite(h, "data", 4, done);
    // The handle is left open; DosExit closes it, and the date set before the write is still the
    // file's time afterwards.
    DosExit(0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Temp.Read("LEFT.FNT"), "data");
  EXPECT_EQ(Mtime("LEFT.FNT").tv_sec, 732205820);
}

}  // namespace
