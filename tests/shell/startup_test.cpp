#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "fontdata/font_tables.h"
#include "host/screendump.h"
#include "loopstart.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

// Runs the whole program with the given words and keys; returns its exit code
// (124 when it waited with no keys left).
int RunGlyfDesk(std::vector<const char*> words, std::string_view keys, AdapterKind kind = AdapterVga) {
  FreshStart(keys, kind);
  int code = -1;
  int ended = TestRun([&] { code = GlyfDeskMain(static_cast<int>(words.size()), words.data()); });
  return ended >= 0 ? ended : code;
}

// A font of the given height whose glyph g has every row equal to g.
std::string PatternFont(int height) {
  std::string font(256 * height, '\0');
  for (int g = 0; g < 256; ++g) std::memset(&font[g * height], g, height);
  return font;
}

TEST(StartUp, RefusesMonochromeAndCgaAfterAKey) {
  for (AdapterKind kind : {AdapterCga, AdapterMono}) {
    TempDir dir;
    EXPECT_EQ(RunGlyfDesk({"-v"}, "x", kind), 0);
    EXPECT_EQ(ScreenChars(16, 11, 27), "I need an EGA, VGA or MCGA!");
    EXPECT_EQ(TestKeysLeft(), 0);
  }
}

TEST(StartUp, MatrixFollowsTheAdapter) {
  TempDir dir;
  EXPECT_EQ(RunGlyfDesk({}, "F10", AdapterEga), 0);
  EXPECT_EQ(MatrixHeight, 14);
  EXPECT_EQ(RunGlyfDesk({}, "F10", AdapterMcga), 0);
  EXPECT_EQ(MatrixHeight, 16);
}

TEST(MainScreen, MatchesTheLayout) {
  TestPcStart();
  DrawMainScreen();
  ExpectMatchesGolden("shell/golden/mainscreen.txt", ScreenDumpText());
  EXPECT_EQ(Markup.Mode, ColourMode);
  EXPECT_EQ(Console.WindowLeft, 1);
  EXPECT_EQ(Console.WindowBottom, 25);
}

TEST(MainLoop, MovementKeysStayInsideTheList) {
  TempDir dir;
  dir.Write("A.FNT", "");
  dir.Write("B.FNT", "");
  dir.Write("C.FNT", "");
  std::filesystem::create_directory(dir.Path / "sub");
  // The list: .., A.FNT, B.FNT, C.FNT, SUB
  const std::pair<const char*, const char*> cases[] = {
      {"", ".."},           {"Down", "A.FNT"},     {"Up", ".."},
      {"End", "SUB"},       {"End Down", "SUB"},   {"End Up Home", ".."},
      {"Down Down Up", "A.FNT"}, {"Esc PgUp Left Right Down", "A.FNT"},
      // A page down from the top ends on the last entry, a page up on the first.
      {"PgDn", "SUB"},      {"PgDn Down", "SUB"},  {"Down PgUp Up", ".."},
  };
  for (auto [keys, file] : cases) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(RunGlyfDesk({}, std::string(keys) + " F10"), 0);
    EXPECT_EQ(CurrentFile, file);
  }
}

TEST(MainLoop, OnlyF10Ends) {
  TempDir dir;
  EXPECT_EQ(RunGlyfDesk({}, "Esc PgUp Enter q"), 124);
  EXPECT_EQ(RunGlyfDesk({}, "F10"), 0);
  // Shutdown leaves a blank grey-on-black screen and the cursor shown again.
  EXPECT_EQ(ScreenAttr(40, 12), 0x07);
  EXPECT_TRUE(VideoCursorShown());
}

TEST(MainLoop, FailedBuiltInFontMessageIsClearedAway) {
  TempDir dir;
  EXPECT_EQ(RunGlyfDesk({}, "F2 Esc", AdapterEgaOld), 124);
  EXPECT_EQ(TestKeysLeft(), 0) << "the message waited for a key";
  EXPECT_EQ(ScreenChars(42, 11, 10), " F5 - Copy");
  EXPECT_EQ(ScreenChars(14, 13, 1), " ");
}

TEST(MainLoop, EnterMovesThroughDirectories) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path / "SUB" / "DEEPER");
  // SUB is the second entry; inside it DEEPER is the second entry again.
  EXPECT_EQ(RunGlyfDesk({}, "Down Enter Down Enter"), 124);
  EXPECT_EQ(std::filesystem::current_path(), dir.Path / "SUB" / "DEEPER");
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_NE(CurrentDir.find("\\SUB\\DEEPER"), std::string::npos);
  std::filesystem::current_path(dir.Path);
  EXPECT_EQ(RunGlyfDesk({}, "Down Enter Enter"), 124);  // ".." comes first in SUB
  EXPECT_EQ(std::filesystem::current_path(), dir.Path);
}

TEST(MainLoop, DirectoryThatCannotBeEnteredIsReported) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path / "GONE");
  // The directory vanishes between the scan and the Enter.
  HideChangesFromTheFolderTime(dir.Path);
  int code = StartMainLoop("Down");
  EXPECT_EQ(code, 124);
  std::filesystem::remove(dir.Path / "GONE");
  HideChangesFromTheFolderTime(dir.Path);
  TestKeys("Enter");
  code = TestRun([] { MainLoop(); });
  EXPECT_EQ(code, 124);
  EXPECT_TRUE(ScreenShows("File GONE is gone; the list is read again."));
  TestKeys("x");
  EXPECT_EQ(TestRun([] { MainLoop(); }), 124);
  EXPECT_EQ(std::filesystem::current_path(), dir.Path);
  EXPECT_EQ(CurrentFile, "..");  // the list was rebuilt without the vanished entry
}

TEST(MainLoop, RemovedCurrentDirectoryMovesToTheNearestParent) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path / "A" / "B");
  std::filesystem::current_path(dir.Path / "A" / "B");
  EXPECT_EQ(StartMainLoop(""), 124);  // a turn that lists B, then the wait for a key
  std::filesystem::remove_all(dir.Path / "A");
  TestKeys("");  // the next turn finds B gone
  EXPECT_EQ(TestRun([] { MainLoop(); }), 124);
  EXPECT_EQ(std::filesystem::current_path(), dir.Path);
  EXPECT_NE(ScreenRowText(11).find("Directory gone, now in C:\\"), std::string::npos) << ScreenRowText(11);
  TestKeys("x");  // the message goes, and the parent is listed
  EXPECT_EQ(TestRun([] { MainLoop(); }), 124);
  EXPECT_EQ(CurrentFile, "..");
  EXPECT_EQ(CurrentDir.find("\\A"), std::string::npos) << CurrentDir;
}

// Started where no directory is any more: the program itself, so that nothing
// before it saw the directory. The kernel keeps where the process stood; the shell's
// PWD may name it, be missing, or name another place.
TEST(StartUp, InAVanishedDirectoryMovesToTheNearestParent) {
  TempDir dir;
  std::string here;
  ASSERT_EQ(DosCurrentDirectory(0, here), DosOk);
  const std::string gone = (dir.Path / "A" / "B").string();
  for (const char* pwd : {gone.c_str(), static_cast<const char*>(nullptr), "/usr"}) {
    SCOPED_TRACE(pwd == nullptr ? "no PWD" : pwd);
    std::filesystem::create_directories(dir.Path / "A" / "B");
    const std::string dump = (dir.Path / "screen.txt").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(gone.c_str()) != 0 || rmdir("../B") != 0 || rmdir("../../A") != 0) _exit(99);
      if (pwd != nullptr) setenv("PWD", pwd, 1);
      else unsetenv("PWD");
      setenv("GLYFDESK_DISPLAY", "headless", 1);
      setenv("GLYFDESK_KEYS", "", 1);
      setenv("GLYFDESK_DUMP", dump.c_str(), 1);
      execl(GLYFDESK_BIN, GLYFDESK_BIN, static_cast<char*>(nullptr));
      _exit(98);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 124);
    const std::string screen = dir.Read("screen.txt");
    EXPECT_NE(screen.find("Directory gone, now in C:\\" + here + "."), std::string::npos) << screen.substr(0, 2100);
  }
}

TEST(CommandLine, OptionLettersAndFileNames) {
  TempDir dir;
  std::string font8 = PatternFont(8);
  dir.Write("MYFONT.FNT", font8);
  dir.Write("OTHER.FON", std::string(20, '\0') + PatternFont(14));
  auto glyphRow = [](int glyph, int row) { return Video.CharGen[glyph * MaxGlyphRows + row]; };

  // A name without a dot gets .FNT; an 8-row font shows in the top of 16-row cells,
  // blank beneath.
  EXPECT_EQ(RunGlyfDesk({"myfont", "-l"}, ""), 0);
  EXPECT_EQ(glyphRow('A', 0), 'A');
  EXPECT_EQ(glyphRow('A', 8), 0);
  EXPECT_EQ(Video.CharHeight, 16);

  for (const char* run : {"-l", "/L", "\\L", "-z"}) {
    EXPECT_EQ(RunGlyfDesk({"myfont", run}, ""), 0) << run;
    EXPECT_EQ(glyphRow('B', 3), 'B') << run;
  }

  // A file name applies only to the options after it.
  EXPECT_EQ(RunGlyfDesk({"-l", "myfont"}, "F10"), 0);
  EXPECT_EQ(glyphRow('A', 0), BuiltInTable16['A' * 16]);

  // A name in any letter case is taken in upper case, so its extension is a font kind.
  for (const char* name : {"other.fon", "Other.Fon", "OTHER.FON"}) {
    EXPECT_EQ(RunGlyfDesk({"-l"}, ""), 0);  // the built-in font back first
    EXPECT_EQ(RunGlyfDesk({name, "-L"}, ""), 0) << name;
    EXPECT_EQ(glyphRow('C', 13), 'C') << name;
  }
}

TEST(CommandLine, LowerCaseNamesReachTheViewerAndTheEditor) {
  TempDir dir;
  dir.Write("myfont.fnt", PatternFont(16));
  // With no key left the action waits: its header shows the font it opened.
  for (const char* option : {"-v", "-e"}) {
    EXPECT_EQ(RunGlyfDesk({"myfont.fnt", option}, ""), 124) << option;
    EXPECT_NE(ScreenRowText(1).find("\\MYFONT.FNT"), std::string::npos) << option << ": " << ScreenRowText(1);
  }
}

// A size no font has is refused alike by the viewer, the editor and the loader.
TEST(CommandLine, ViewEditAndLoadRefuseTheSameSize) {
  TempDir dir;
  dir.Write("H272.FNT", std::string(256 * 33, 'x'));
  for (const char* option : {"-V", "-E", "-L"}) {
    EXPECT_EQ(RunGlyfDesk({"h272", option}, ""), 124) << option;
    EXPECT_NE(ScreenRowText(11).find("Incorrect size of file H272.FNT!"), std::string::npos)
        << option << ": " << ScreenRowText(11);
    EXPECT_EQ(RunGlyfDesk({"h272", option}, "Esc"), 0) << option;
  }
}

TEST(CommandLine, LettersOfARunActInOrder) {
  TempDir dir;
  dir.Write("MYFONT.FNT", PatternFont(16));
  auto genA = [] { return Video.CharGen['A' * MaxGlyphRows + 5]; };
  // The viewer's letter reloads the built-in font before it opens.
  EXPECT_EQ(RunGlyfDesk({"myfont", "-LV"}, "Esc"), 0);
  EXPECT_EQ(genA(), BuiltInTable16['A' * 16 + 5]);
  EXPECT_EQ(TestKeysLeft(), 0);
  EXPECT_EQ(RunGlyfDesk({"myfont", "-VL"}, "Esc"), 0);
  EXPECT_EQ(genA(), 'A');
}

TEST(CommandLine, AFullStopInTheDirectoryPartKeepsTheNameBare) {
  TempDir dir;
  dir.Write("MYFONT.FNT", PatternFont(16));
  std::filesystem::create_directory(dir.Path / "SUB");
  std::filesystem::current_path(dir.Path / "SUB");
  EXPECT_EQ(RunGlyfDesk({"..\\myfont", "-l"}, ""), 0);
  EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + 5], BuiltInTable16['A' * 16 + 5]);
  EXPECT_EQ(RunGlyfDesk({"..\\myfont.FNT", "-l"}, ""), 0);
  EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + 5], 'A');
  std::filesystem::current_path(dir.Path);
}

TEST(CommandLine, UnknownLetterShowsItAndEnds) {
  TempDir dir;
  EXPECT_EQ(RunGlyfDesk({"-x"}, "Enter"), 0);
  EXPECT_EQ(ScreenChars(15, 11, 3), " x ");
  EXPECT_EQ(TestKeysLeft(), 0);
  EXPECT_EQ(ExitFlag, 1);
  EXPECT_EQ(NoShadowFlag, 0);
  // Two unknown letters: two message boxes, one key each.
  EXPECT_EQ(RunGlyfDesk({"-qw"}, "a b"), 0);
  EXPECT_EQ(ScreenChars(15, 11, 3), " w ");
}

TEST(CommandLine, WithoutOptionLettersTheShellStarts) {
  TempDir dir;
  for (std::vector<const char*> words : {std::vector<const char*>{"-"}, {"myfont", "other.fon"}, {"", " "}}) {
    EXPECT_EQ(RunGlyfDesk(words, ""), 124);
    EXPECT_EQ(ExitFlag, 0);
    EXPECT_EQ(NoShadowFlag, 1);
  }
}

TEST(CommandLine, AnExistingHostPathIsAFileName) {
  TempDir dir;
  dir.Write("MYFONT.FNT", PatternFont(8));
  std::string path = (dir.Path / "MYFONT.FNT").string();
  EXPECT_EQ(RunGlyfDesk({path.c_str(), "-l"}, ""), 0);
  EXPECT_EQ(Video.CharGen['Q' * MaxGlyphRows], 'Q');
  // The host name in another letter case reaches the file as MS-DOS would.
  std::string typed = (dir.Path / "myfont.FNT").string();
  EXPECT_EQ(RunGlyfDesk({typed.c_str(), "-l"}, ""), 0);
  EXPECT_EQ(Video.CharGen['Q' * MaxGlyphRows], 'Q');
  // A path that reaches nothing stays a run of option letters, so the program ends
  // after them instead of starting the shell.
  std::string missing = (dir.Path / "nothing").string();
  // Esc closes what a letter opens: a message box, the help, the create dialog ("t").
  std::string escapes;
  for (char c : missing) escapes += c == '/' ? "" : "Esc ";
  EXPECT_EQ(RunGlyfDesk({missing.c_str()}, escapes), 0);
  EXPECT_EQ(ExitFlag, 1);
}

TEST(CommandLine, HelpOptionShowsTheSyntaxWithShadow) {
  TempDir dir;
  EXPECT_EQ(RunGlyfDesk({"-?"}, "Esc"), 0);
  EXPECT_NE(ScreenRowText(6).find("Syntax: GLYFDESK [font] [option]"), std::string::npos);
  EXPECT_EQ(ScreenChars(10, 19, 1), "\xB1");  // the shadow of command-line mode
}

// Fonts inside another file, named FILE#N or FILE@OFFSET:H on the command line, in a
// ROM of noise with the 8x14 table at 0x0456 and the 8x16 one at 0x2345.
TEST(CommandLine, FontsInsideAFile) {
  TempDir dir;
  std::string rom(0x4000, '\0');
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<char>(i * 2654435761u >> 13);
  rom.replace(0x0456, BuiltInTable14.size(), std::string(BuiltInTable14.begin(), BuiltInTable14.end()));
  rom.replace(0x2345, BuiltInTable16.size(), std::string(BuiltInTable16.begin(), BuiltInTable16.end()));
  dir.Write("VIDEO.BIN", rom);
  const std::string absolute = (dir.Path / "video.bin").string() + "@0x2345:16";
  // The viewer shows the font's name and its glyphs.
  for (const char* name : {"video.bin#2", absolute.c_str()}) {
    EXPECT_EQ(RunGlyfDesk({name, "-V"}, "Up"), 124) << name;
    EXPECT_NE(ScreenRowText(1).find(name == absolute ? "VIDEO.BIN@0x2345:16" : "VIDEO.BIN#2"), std::string::npos)
        << name << ": " << ScreenRowText(1);
    EXPECT_NE(ScreenRowText(5).find("Matrix: 8x16"), std::string::npos) << name << ": " << ScreenRowText(5);
    EXPECT_NE(ScreenRowText(6).find("1(01)h"), std::string::npos) << name << ": " << ScreenRowText(6);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", BuiltInTable16[16 + 2]);
    EXPECT_EQ(ScreenChars(11, 7, 2), hex) << name;  // the third row of glyph 1
  }
  // Loaded into the generator.
  EXPECT_EQ(RunGlyfDesk({"video.bin#1", "-L"}, ""), 0);
  EXPECT_EQ(Video.CharGen['A' * MaxGlyphRows + 13], BuiltInTable14['A' * 14 + 13]);
  // A font not there is said to be missing.
  EXPECT_EQ(RunGlyfDesk({"video.bin#3", "-V"}, ""), 124);
  EXPECT_TRUE(ScreenShows("It holds 2 fonts, no font 3.")) << ScreenRowText(12);
  // F2 in the editor asks a name: the file the font is in is never written.
  EXPECT_EQ(RunGlyfDesk({"video.bin@0x0456:14", "-E"}, "F2 OUT.FNT Enter Esc"), 0);
  EXPECT_EQ(dir.Read("OUT.FNT"), std::string(BuiltInTable14.begin(), BuiltInTable14.end()));
  EXPECT_EQ(dir.Read("VIDEO.BIN"), rom);
}

}  // namespace
