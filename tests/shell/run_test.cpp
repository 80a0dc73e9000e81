#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fonts/fonts.h"
#include "host/dos.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// MAKEFILE.COM: creates C:RAN.TXT holding "ok" and ends.
//   mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / mov bx,ax / mov ah,40h
//   mov cx,2 / mov dx,text / int 21h / mov ah,3Eh / int 21h / mov ax,4C00h / int 21h
//   text db "ok" / name db "RAN.TXT",0
const std::string MakeFileCom = std::string(
    "\xB4\x3C\x31\xC9\xBA\x20\x01\xCD\x21\x89\xC3\xB4\x40\xB9\x02\x00\xBA\x1E\x01\xCD\x21\xB4\x3E\xCD\x21"
    "\xB8\x00\x4C\xCD\x21okRAN.TXT\0", 40);
// GRAPHICS.COM: switches to mode 13h and ends without switching back.
const std::string GraphicsCom = std::string("\xB8\x13\x00\xCD\x10\xB8\x00\x4C\xCD\x21", 10);
// TEXTMODE.COM: sets mode 3 again, which leaves the mode byte as it was.
const std::string TextModeCom = std::string("\xB8\x03\x00\xCD\x10\xB8\x00\x4C\xCD\x21", 10);

constexpr std::string_view ReturnLine = "Type EXIT to return to GLYFDESK . . .";
// The lines the layer writes before the "Type EXIT" line.
constexpr std::string_view UnseenLine = "DOSBox runs the program without a visible screen; Ctrl+C stops it.";
constexpr std::string_view NoDosBoxLine = "DOSBox is needed to run MS-DOS programs: apt-get install dosbox";

bool RowStartsWith(int row, std::string_view text) { return ScreenRowText(row).substr(0, text.size()) == text; }

// A front end whose screen is not where a child's terminal is, as the window's: the
// terminal it lends (none: -1) lies apart.
int ApartTerminal = -1;
bool SuspendApart(bool needsTerminal, ChildSeat& seat) {
  seat = ChildSeat{-1, true, false};
  if (!needsTerminal) return true;
  if (ApartTerminal < 0) return false;
  seat = ChildSeat{ApartTerminal, true, true};
  return true;
}

// A pseudo-terminal whose other side nobody reads: the terminal lent to a child.
struct PseudoTerminal {
  int Master = -1, Slave = -1;
  std::string Name;
  PseudoTerminal() {
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
    Name = ptsname(Master);
    Slave = open(Name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal() {
    if (Slave >= 0) close(Slave);
    if (Master >= 0) close(Master);
  }
};

bool DosBoxInstalled() { return std::system("command -v dosbox >/dev/null 2>&1") == 0; }

struct RunTest : ::testing::Test {
  TempDir Dir;
  uint16_t Error = 0xFFFF;  // what the last run returned
  ScopedEnv Env;
  void SetUp() override {
    TestPcStart();
    ResetShellState();
    LoadBuiltInFont(false);
    RedrawFlag = 0;
    RescanFlag = 0;
    Error = 0xFFFF;
    Env.Set("COMSPEC", nullptr);
    // These cases are DOSBox's: the emulated PC's own CPU has tests of its own.
    Env.Set("GLYFDESK_DOS", "dosbox");
  }
  // Runs a program and presses x at the "Type EXIT" line (after Ctrl+Break with
  // breakFirst); the x is left for the main loop. The line stays on the screen,
  // below the notice the layer wrote first (if any), unless a mode change cleared it.
  void Run(std::string_view path, std::string_view parameters, std::string_view notice = {}, bool lineStays = true,
           bool breakFirst = false) {
    TestKeys(breakFirst ? "Break x" : "x");
    ASSERT_EQ(TestRun([&] { Error = RunProgram(path, parameters); }), -1);
    if (!notice.empty()) {
      EXPECT_EQ(RowStartsWith(1, notice), lineStays) << ScreenRowText(1);
    }
    EXPECT_EQ(RowStartsWith(notice.empty() ? 1 : 2, ReturnLine), lineStays);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_EQ(RescanFlag, 1);
    EXPECT_FALSE(VideoCursorShown());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKeyCode(), 'x');
  }
};

TEST_F(RunTest, DosProgramsAndBatchFilesRunInDosBox) {
  if (!DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  Dir.Write("MAKEFILE.COM", MakeFileCom);
  Dir.Write("run.bat", "@echo off\r\necho batch ran> BATCH.TXT\r\n");
  Dir.Write("RUN.BTM", "@echo off\r\necho btm ran> BTM.TXT\r\n");
  struct Case {
    std::string Path, Parameters, Made, Contents;
  } cases[] = {
      {"MAKEFILE.COM", "", "RAN.TXT", "ok"},
      {DosGetEnvironment("COMSPEC"), " /C RUN.BAT", "BATCH.TXT", "batch ran\r\n"},
      {DosGetEnvironment("COMSPEC"), " /C RUN.BTM", "BTM.TXT", "btm ran\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path + c.Parameters);
    Run(c.Path, c.Parameters, UnseenLine);
    EXPECT_EQ(Error, 0);
    EXPECT_EQ(Dir.Read(c.Made), c.Contents);
    TestPcStart();
  }
}

TEST_F(RunTest, AModeLeftChangedBringsTheBuiltInFontBack) {
  if (!DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  Dir.Write("GRAPHICS.COM", GraphicsCom);
  Dir.Write("TEXTMODE.COM", TextModeCom);
  struct Case {
    const char* Program;
    bool Reloaded;
  } cases[] = {{"GRAPHICS.COM", true}, {"TEXTMODE.COM", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Program);
    const uint32_t fontSerial = Video.FontSerial;
    Run(c.Program, "", UnseenLine, !c.Reloaded);
    EXPECT_EQ(Error, 0);
    EXPECT_EQ(Video.Mode, 3);
    EXPECT_EQ(Video.FontSerial != fontSerial, c.Reloaded);
  }
}

TEST_F(RunTest, BreakEndsADosProgramThatNeverEnds) {
  if (!DosBoxInstalled()) GTEST_SKIP() << "dosbox is not installed";
  Dir.Write("FOREVER.COM", std::string("\xEB\xFE", 2));  // jmp $
  Run("FOREVER.COM", "", UnseenLine, true, true);
  EXPECT_EQ(Error, 0);
  EXPECT_EQ(BreakRequested, 0) << "the break was the child's, not GLYFDESK's";
}

TEST_F(RunTest, OnlyRealProgramsStart) {
  // Refused before DOSBox would be asked, so no DOSBox is needed.
  Dir.Write("notes.common", MakeFileCom);          // listed as NOTES~1.COM
  Dir.Write("longprogram.com", MakeFileCom);       // DOSBox would give it an alias of its own
  Dir.Write("notes.batch", "echo x> BATCH.TXT\r\n");  // listed as NOTES~1.BAT
  fs::create_directory(Dir.Path / "SUB");
  Dir.Write("SUB/INNER.COM", MakeFileCom);
  struct Case {
    std::string Path, Parameters;
    uint16_t Error;
  } cases[] = {
      {"NOTES~1.COM", "", DosAccessDenied},
      {"LONGPR~1.COM", "", DosAccessDenied},
      {DosGetEnvironment("COMSPEC"), " /C NOTES~1.BAT", DosAccessDenied},
      {"MISSING.COM", "", DosFileNotFound},
      {"SUB\\INNER.COM", "", DosPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path + c.Parameters);
    Run(c.Path, c.Parameters);
    EXPECT_EQ(Error, c.Error);
    EXPECT_FALSE(fs::exists(Dir.Path / "RAN.TXT"));
    EXPECT_FALSE(fs::exists(Dir.Path / "BATCH.TXT"));
    TestPcStart();
  }
  // A command tail that would redirect inside DOSBox is refused too.
  Dir.Write("MAKEFILE.COM", MakeFileCom);
  Run("MAKEFILE.COM", " > C:\\X.TXT");
  EXPECT_EQ(Error, DosAccessDenied);
  EXPECT_FALSE(fs::exists(Dir.Path / "X.TXT"));
}

TEST_F(RunTest, WithoutDosBoxTheScreenSaysWhatIsMissing) {
  Dir.Write("MAKEFILE.COM", MakeFileCom);
  Env.Set("PATH", Dir.Path.c_str());
  Run("MAKEFILE.COM", "", NoDosBoxLine);
  EXPECT_EQ(Error, DosFileNotFound);
  EXPECT_FALSE(fs::exists(Dir.Path / "RAN.TXT"));
}

TEST_F(RunTest, DosShellRunsTheCommandInterpreter) {
  // Arguments, and whether standard input gives anything: here it is /dev/null.
  Dir.Write("shell.sh",
            "#!/bin/sh\necho \"$#\" > args.txt\nif read line; then echo read > stdin.txt; fi\n"
            "echo made > MADE.FNT\n");
  fs::permissions(Dir.Path / "shell.sh", fs::perms::owner_exec, fs::perm_options::add);
  Env.Set("COMSPEC", (Dir.Path / "shell.sh").c_str());
  ASSERT_EQ(TestRun([&] { Error = DosShell(); }), -1) << "no key wait after the DOS shell";
  EXPECT_EQ(Error, 0);
  EXPECT_EQ(Dir.Read("args.txt"), "0\n");
  EXPECT_FALSE(fs::exists(Dir.Path / "stdin.txt"));
  EXPECT_EQ(Dir.Read("MADE.FNT"), "made\n");
  EXPECT_EQ(ScreenRowText(1).substr(0, ReturnLine.size()), ReturnLine);
  EXPECT_EQ(RedrawFlag, 1);
  EXPECT_EQ(RescanFlag, 1);
  EXPECT_FALSE(VideoCursorShown());
}

TEST_F(RunTest, AnInterpreterThatCannotStartReturnsAtOnce) {
  Dir.Write("plain.txt", "not a program");
  struct Case {
    std::string Comspec;
    uint16_t Error;
  } cases[] = {{(Dir.Path / "missing").string(), DosFileNotFound},
               {(Dir.Path / "plain.txt").string(), DosAccessDenied},
               {Dir.Path.string(), DosAccessDenied}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Comspec);
    Env.Set("COMSPEC", c.Comspec.c_str());
    RedrawFlag = RescanFlag = 0;
    ASSERT_EQ(TestRun([&] { Error = DosShell(); }), -1);
    EXPECT_EQ(Error, c.Error);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_EQ(RescanFlag, 1);
  }
}

TEST_F(RunTest, AShellWithNoTerminalIsRefusedOnTheScreen) {
  FrontEnd.Suspend = SuspendApart;
  ApartTerminal = -1;
  Dir.Write("shell.sh", "#!/bin/sh\n: > RAN.TXT\n");
  fs::permissions(Dir.Path / "shell.sh", fs::perms::owner_exec, fs::perm_options::add);
  Env.Set("COMSPEC", (Dir.Path / "shell.sh").c_str());
  TestKeys("x");
  ASSERT_EQ(TestRun([&] { Error = DosShell(); }), -1);
  EXPECT_EQ(Error, DosGeneralFailure);
  EXPECT_FALSE(fs::exists(Dir.Path / "RAN.TXT"));
  EXPECT_TRUE(RowStartsWith(1, ReturnLine));
  EXPECT_TRUE(RowStartsWith(2, "No shell can be opened: start GLYFDESK from a terminal")) << ScreenRowText(2);
  // The key that was read there only closed the message.
  EXPECT_EQ(TestKeysLeft(), 0);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(RunTest, AShellApartFromTheScreenIsNamedAndGivesItsTerminalBack) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.Slave, 0) << "no pseudo-terminal";
  termios modes;
  ASSERT_EQ(tcgetattr(terminal.Slave, &modes), 0);
  modes.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(terminal.Slave, TCSANOW, &modes), 0);
  FrontEnd.Suspend = SuspendApart;
  ApartTerminal = terminal.Slave;
  // The shell runs in that terminal and leaves it raw, as a crashed one would.
  Dir.Write("shell.sh", "#!/bin/sh\ntty > tty.txt\nstty raw -echo\n");
  fs::permissions(Dir.Path / "shell.sh", fs::perms::owner_exec, fs::perm_options::add);
  Env.Set("COMSPEC", (Dir.Path / "shell.sh").c_str());
  ASSERT_EQ(TestRun([&] { Error = DosShell(); }), -1);
  EXPECT_EQ(Error, 0);
  EXPECT_EQ(Dir.Read("tty.txt"), terminal.Name + "\n");
  EXPECT_TRUE(RowStartsWith(1, ReturnLine));
  EXPECT_EQ(ScreenRowText(2).substr(0, 80).find("The shell runs in the terminal GLYFDESK was started from (" +
                                                terminal.Name + ")."),
            0u)
      << ScreenRowText(2);
  ASSERT_EQ(tcgetattr(terminal.Slave, &modes), 0);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO)) << "the modes were not given back";
}

TEST_F(RunTest, BreakReachesAHostProgramAsCtrlC) {
  Dir.Write("shell.sh", "#!/bin/sh\nsleep 30\n: > LATE.TXT\n");
  fs::permissions(Dir.Path / "shell.sh", fs::perms::owner_exec, fs::perm_options::add);
  Env.Set("COMSPEC", (Dir.Path / "shell.sh").c_str());
  TestKeys("Break");
  ASSERT_EQ(TestRun([&] { Error = DosShell(); }), -1);
  EXPECT_EQ(Error, 0);
  EXPECT_FALSE(fs::exists(Dir.Path / "LATE.TXT")) << "the interpreter outlived the break";
  EXPECT_EQ(BreakRequested, 0) << "the break was the child's, not GLYFDESK's";
}

}  // namespace
