#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <vector>

#include "fileops/fileops.h"
#include "host/dos.h"
#include "list/entries.h"
#include "replace_answers.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// The copy runs from FONTS, a folder below the test's own, so that ".." stays inside it.
struct CopyTest : ::testing::Test {
  TempDir Dir;
  fs::path Fonts;
  // A name of its own, so that a copy sent to the root by mistake is seen and meets no other file.
  std::string Source = "G" + std::to_string(getpid() % 10000000) + ".FNT";
  void SetUp() override {
    Fresh();
    ResetShellState();
    RedrawFlag = 0;
    RescanFlag = 0;
    Fonts = Dir.Path / "FONTS";
    fs::create_directory(Fonts);
    fs::current_path(Fonts);
  }
  // A fresh PC and console in the markup mode the main screen leaves.
  void Fresh() {
    TestPcStart();
    Markup = MarkupState{0, ColourMode};
  }
  void TearDown() override {
    FreeEntries();
    std::error_code ec;
    fs::remove(fs::path("/") / Source, ec);
  }
  void Write(const fs::path& file, std::string_view bytes) { Dir.Write(fs::relative(file, Dir.Path).string(), bytes); }
  std::string Read(const fs::path& file) { return Dir.Read(fs::relative(file, Dir.Path).string()); }
  // Types the answer and Enter, then one key for a message box; -1 when the copy returned.
  int Copy(std::string_view name, std::string_view answer, std::string_view more = "x") {
    TestKeys(std::string(answer) + " Enter " + std::string(more));
    return TestRun([&] { CopyFile(name); });
  }
  bool ErrorShown() { return ScreenRowText(11).find(" Error !!!") != std::string::npos; }
};

TEST_F(CopyTest, AnswersAreCompletedWithTheSourceName) {
  struct Case {
    std::string Answer;
    fs::path Target;     // where the copy lands; empty: refused with the error box
    std::string ToRow;   // the end of the target path in the progress box
  };
  const std::string hostFolder = (Dir.Path / "x").string();
  std::vector<Case> cases = {
      {"NEW.FNT", Fonts / "NEW.FNT", "\\FONTS\\NEW.FNT"},
      {"new.fnt", Fonts / "NEW.FNT", "\\FONTS\\NEW.FNT"},
      {"..\\OLD.FNT", Dir.Path / "OLD.FNT", "\\OLD.FNT"},
      {"..\\", Dir.Path / Source, "\\" + Source},
      // A bare name is a folder's, missing here; an extension alone is the source
      // itself: both refused, and nothing lands in the root.
      {"NEWNAME", {}, {}},
      {".FNT", {}, {}},
      {"CON", {}, {}},
      {hostFolder.substr(0, hostFolder.size() - 1) + "COPY.FNT", Dir.Path / "COPY.FNT", "\\COPY.FNT"},  // "/" as "\"
      {"A:", {}, {}},
      {"D:\\BACKUP\\", {}, {}},
      // Typed in code page 437, never read as UTF-8 (where these two would be one letter).
      {"\u251C\u00EB.FNT", Fonts / "\u251C\u00EB.FNT", "\\FONTS\\\u251C\u00EB.FNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    Write(Fonts / Source, "glyphs");
    const bool refused = c.Target.empty();
    EXPECT_EQ(Copy(Source, c.Answer, refused ? "x" : ""), -1);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_EQ(RescanFlag, 1);
    if (refused) {
      EXPECT_TRUE(ErrorShown());
    } else {
      EXPECT_FALSE(ErrorShown());
      EXPECT_EQ(Read(c.Target), "glyphs");
      const std::string to = ScreenRowText(12);
      EXPECT_NE(to.find(c.ToRow + " "), std::string::npos) << to;
      fs::remove(c.Target);
    }
    EXPECT_EQ(SortedNames(Fonts), std::vector<std::string>{Source});
    EXPECT_FALSE(fs::exists(fs::path("/") / Source)) << "a copy in the root";
    Fresh();
  }
}

TEST_F(CopyTest, BlocksTurnTheSpinnerAndTheDateGoesAlong) {
  struct Case {
    size_t Size;
    uint8_t LastSpinner;  // one turn per pass, the empty last pass included
  } cases[] = {{0, 179}, {4096, '/'}, {10000, '\\'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    std::string bytes(c.Size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    Write(Fonts / "SRC.FNT", bytes);
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(Fonts / "SRC.FNT", when);
    DosSetVerify(false);
    ASSERT_EQ(Copy("SRC.FNT", "DST.FNT", ""), -1);
    EXPECT_EQ(Read(Fonts / "DST.FNT"), bytes);
    EXPECT_EQ(ScreenChars(13, 14, 10), std::string("Copying: ") + static_cast<char>(c.LastSpinner));
    EXPECT_EQ(ScreenAttr(22, 14), 0x0F);  // white on black
    EXPECT_EQ(ScreenAttr(12, 8), 0x74);   // the box in the red left on from the answer
    EXPECT_EQ(ScreenChars(13, 9, 13), "Copying file:");
    EXPECT_EQ(ScreenChars(13, 11, 2), "to");
    // MS-DOS keeps times to two seconds.
    const auto apart = fs::last_write_time(Fonts / "DST.FNT") - fs::last_write_time(Fonts / "SRC.FNT");
    EXPECT_LT(std::chrono::abs(apart), std::chrono::seconds(2));
    EXPECT_GT(std::chrono::abs(fs::file_time_type::clock::now() - fs::last_write_time(Fonts / "DST.FNT")),
              std::chrono::hours(24));
    EXPECT_TRUE(DosGetVerify()) << "the copy switches the verify flag on";
    fs::remove(Fonts / "DST.FNT");
    Fresh();
  }
}

TEST_F(CopyTest, EmptyAnswerAndDirectoryCopyNothing) {
  Write(Fonts / "A.FNT", "a");
  EXPECT_EQ(Copy("A.FNT", "", ""), -1);
  EXPECT_EQ(RedrawFlag, 1) << "the dialog drew over the main screen";
  EXPECT_EQ(SortedNames(Fonts), std::vector<std::string>{"A.FNT"});

  RedrawFlag = RescanFlag = 0;
  fs::create_directory(Fonts / "SUB");
  AddEntry({DosAttrDirectory, 0, 0, "SUB"});
  TestKeys("x");
  EXPECT_EQ(TestRun([] { CopyFile("SUB"); }), -1);
  EXPECT_EQ(TestKeysLeft(), 1) << "no dialog";
  EXPECT_EQ(RedrawFlag, 0);
  EXPECT_EQ(RescanFlag, 0);
}

TEST_F(CopyTest, ReadOnlyOrMissingSources) {
  Write(Fonts / "RO.FNT", "kept");
  fs::permissions(Fonts / "RO.FNT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(Copy("RO.FNT", "COPY.FNT", ""), -1);
  EXPECT_EQ(Read(Fonts / "COPY.FNT"), "kept") << "a read-only source is read, never written";

  // A source gone meanwhile ends in the error box, not in a run-time error stop.
  EXPECT_EQ(Copy("GONE.FNT", "NEW.FNT"), -1);
  EXPECT_TRUE(ErrorShown());
  EXPECT_FALSE(fs::exists(Fonts / "NEW.FNT"));
}

TEST_F(CopyTest, TheSourceItselfIsRefusedUntouched) {
  Write(Fonts / "FOO.FNT", "original");
  fs::create_hard_link(Fonts / "FOO.FNT", Fonts / "HARD.FNT");
  fs::create_symlink("FOO.FNT", Fonts / "SYM.FNT");
  Write(Fonts / "mylongname.fnt", "long one");
  struct Case {
    std::string Source, Answer;
  } cases[] = {{"FOO.FNT", "FOO.FNT"},      {"FOO.FNT", "foo.fnt"},    {"FOO.FNT", ".\\FOO.FNT"},
               {"FOO.FNT", "..\\FONTS\\"},  {"FOO.FNT", "HARD.FNT"},   {"FOO.FNT", "SYM.FNT"},
               {"SYM.FNT", "FOO.FNT"},      {"MYLONG~1.FNT", "mylongname.fnt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Source + " to " + c.Answer);
    EXPECT_EQ(Copy(c.Source, c.Answer), -1);
    EXPECT_TRUE(ErrorShown());
    EXPECT_EQ(Read(Fonts / "FOO.FNT"), "original");
    EXPECT_EQ(Read(Fonts / "mylongname.fnt"), "long one");
    EXPECT_TRUE(fs::is_symlink(Fonts / "SYM.FNT"));
    Fresh();
  }
  EXPECT_EQ(SortedNames(Fonts), (std::vector<std::string>{"FOO.FNT", "HARD.FNT", "SYM.FNT", "mylongname.fnt"}));
}

TEST_F(CopyTest, AFullDiskLosesNothing) {
  std::string bytes(10000, 'g');
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct Case {
    const char* What;
    const char* Existing;  // what the target held before, or null
  } cases[] = {{"new target", nullptr}, {"existing target", "old contents"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Write(Fonts / "BIG.FNT", bytes);
    if (c.Existing != nullptr) Write(Fonts / "OUT.FNT", c.Existing);
    rlimit limited{5000, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int code = Copy("BIG.FNT", "OUT.FNT", c.Existing != nullptr ? "Y x" : "x");
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(ErrorShown());
    if (c.Existing != nullptr) {
      EXPECT_EQ(Read(Fonts / "OUT.FNT"), c.Existing);
      EXPECT_EQ(SortedNames(Fonts), (std::vector<std::string>{"BIG.FNT", "OUT.FNT"}));
    } else {
      EXPECT_EQ(SortedNames(Fonts), std::vector<std::string>{"BIG.FNT"}) << "no truncated copy left";
    }
    fs::remove(Fonts / "OUT.FNT");
    Fresh();
  }
}

TEST_F(CopyTest, AFailedReadLosesNothing) {
  // Reading a process's memory at address 0 fails with an I/O error.
  std::error_code ec;
  if (!fs::is_regular_file("/proc/self/mem", ec)) GTEST_SKIP() << "no /proc/self/mem to fail a read";
  for (const char* existing : {static_cast<const char*>(nullptr), "old contents"}) {
    SCOPED_TRACE(existing != nullptr ? "existing target" : "new target");
    if (existing != nullptr) Write(Fonts / "OUT.FNT", existing);
    EXPECT_EQ(Copy("C:\\PROC\\SELF\\MEM", "OUT.FNT", existing != nullptr ? "Y x" : "x"), -1);
    EXPECT_TRUE(ErrorShown());
    if (existing != nullptr)
      EXPECT_EQ(Read(Fonts / "OUT.FNT"), existing);
    else
      EXPECT_FALSE(fs::exists(Fonts / "OUT.FNT"));
    EXPECT_LE(SortedNames(Fonts).size(), 1u) << "no stray file beside the target";
    Fresh();
  }
}

TEST_F(CopyTest, ReplacingKeepsPermissionsAndRefusesReadOnlyTargets) {
  Write(Fonts / "SRC.FNT", "new");
  Write(Fonts / "OUT.FNT", "old");
  fs::permissions(Fonts / "OUT.FNT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Copy("SRC.FNT", "OUT.FNT", "Y"), -1);
  EXPECT_EQ(Read(Fonts / "OUT.FNT"), "new");
  EXPECT_EQ(fs::status(Fonts / "OUT.FNT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::permissions(Fonts / "OUT.FNT", fs::perms::owner_read);
  EXPECT_EQ(Copy("SRC.FNT", "OUT.FNT"), -1);
  EXPECT_TRUE(ErrorShown()) << "a read-only target is not replaced, also for root";
  EXPECT_TRUE(ScreenHas(12, " Read-only file.")) << "without a question first";
  fs::permissions(Fonts / "OUT.FNT", fs::perms::owner_all);
  EXPECT_EQ(Read(Fonts / "OUT.FNT"), "new");
  EXPECT_EQ(SortedNames(Fonts), (std::vector<std::string>{"OUT.FNT", "SRC.FNT"}));
}

TEST_F(CopyTest, ReplacingAFileAsksFirst) {
  for (const ReplaceAnswer& c : ReplaceAnswers) {
    SCOPED_TRACE(c.Keys);
    Write(Fonts / "SRC.FNT", "new");
    Write(Fonts / "OUT.FNT", "old");
    EXPECT_EQ(Copy("SRC.FNT", "OUT.FNT", c.Keys), -1);
    EXPECT_EQ(Read(Fonts / "OUT.FNT"), c.Replaced ? "new" : "old");
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(SortedNames(Fonts), (std::vector<std::string>{"OUT.FNT", "SRC.FNT"}));
    Fresh();
  }
  // The question save-as, print and create ask, with the target's own name.
  EXPECT_EQ(Copy("SRC.FNT", "..\\FONTS\\out.fnt", ""), 124);
  EXPECT_TRUE(ScreenHas(9, " Press Y if file OUT.FNT"));
  EXPECT_TRUE(ScreenHas(10, "   must be replaced, or"));
}

TEST_F(CopyTest, AnAnswerNamingAFolderCopiesIntoIt) {
  fs::create_directory(Fonts / "SUB");
  fs::create_directory(Fonts / "OLD.SET");
  fs::create_directory(Fonts / "longfoldername");
  fs::create_directory(Dir.Path / "BACKUP");
  // The source has a name of its own, which TearDown removes from the root, where a
  // folder's name once sent the copy.
  struct Case {
    std::string Answer;
    fs::path Target;
  } cases[] = {
      {"SUB", Fonts / "SUB" / Source},
      {"sub", Fonts / "SUB" / Source},
      {".\\SUB", Fonts / "SUB" / Source},
      {"OLD.SET", Fonts / "OLD.SET" / Source},
      {"LONGFO~1", Fonts / "longfoldername" / Source},
      {"..\\BACKUP", Dir.Path / "BACKUP" / Source},
      {"..", Dir.Path / Source},
      // The documented completion stays for the rest.
      {"SUB\\", Fonts / "SUB" / Source},
      {"SUB\\COPY.FNT", Fonts / "SUB" / "COPY.FNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    Write(Fonts / Source, "glyphs");
    EXPECT_EQ(Copy(Source, c.Answer, ""), -1);
    EXPECT_FALSE(ErrorShown());
    EXPECT_EQ(Read(c.Target), "glyphs");
    fs::remove(c.Target);
    Fresh();
  }
  // The folder itself is the source's folder: the source is not copied onto itself.
  EXPECT_EQ(Copy(Source, "."), -1);
  EXPECT_TRUE(ScreenHas(12, " Same file as the source."));
  EXPECT_EQ(Read(Fonts / Source), "glyphs");
}

TEST_F(CopyTest, TheErrorBoxSaysWhy) {
  Write(Fonts / "SRC.FNT", "source");
  Write(Fonts / "RO.FNT", "kept");
  fs::permissions(Fonts / "RO.FNT", fs::perms::owner_read);
  fs::create_symlink(Dir.Path / "gone" / "X.FNT", Fonts / "DANGLE.FNT");
  struct Case {
    const char* Answer;
    const char* Why;
  } cases[] = {
      {"SRC.FNT", "Same file as the source."},
      {"RO.FNT", "Read-only file."},
      {"DANGLE.FNT", "Broken symbolic link."},
      {"NODIR\\X.FNT", "No such file or folder."},
      {"NUL.FNT", "A device, not a file."},
      // Names MS-DOS would refuse, also where the host would take them.
      {"NEW.FNT-1", "Not a valid MS-DOS name."},
      {"NEW.FONT", "Not a valid MS-DOS name."},
      {"A.B.FNT", "Not a valid MS-DOS name."},
      {"A+B.FNT", "Not a valid MS-DOS name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    EXPECT_EQ(Copy("SRC.FNT", c.Answer), -1);
    EXPECT_TRUE(ErrorShown());
    EXPECT_TRUE(ScreenHas(12, std::string(" ") + c.Why)) << ScreenRowText(12);
    EXPECT_EQ(SortedNames(Fonts), (std::vector<std::string>{"DANGLE.FNT", "RO.FNT", "SRC.FNT"}));
    EXPECT_TRUE(fs::is_symlink(Fonts / "DANGLE.FNT"));
    Fresh();
  }
  EXPECT_FALSE(fs::exists(Dir.Path / "gone")) << "nothing written where the link leads";
  EXPECT_EQ(Read(Fonts / "RO.FNT"), "kept");
}

TEST_F(CopyTest, ASourceThatIsNoFileIsRefused) {
  // A device reads without end: the copy would fill the disk.
  fs::create_symlink("/dev/zero", Fonts / "Z.FNT");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited{1 << 20, saved.rlim_max};  // a bound, should the device be read
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::signal(SIGXFSZ, SIG_IGN);
  const int code = Copy("Z.FNT", "OUT.FNT");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(code, -1);
  EXPECT_TRUE(ErrorShown());
  EXPECT_TRUE(ScreenHas(12, " The source cannot be read."));
  EXPECT_EQ(SortedNames(Fonts), std::vector<std::string>{"Z.FNT"});
}

TEST_F(CopyTest, AHardLinkedTargetStaysOneFile) {
  Write(Fonts / "SRC.FNT", "the new font");
  Write(Fonts / "OUT.FNT", "old");
  fs::create_hard_link(Fonts / "OUT.FNT", Fonts / "LINK.FNT");
  struct stat before {}, after {};
  ASSERT_EQ(stat((Fonts / "OUT.FNT").c_str(), &before), 0);
  EXPECT_EQ(Copy("SRC.FNT", "OUT.FNT", "Y"), -1);
  EXPECT_FALSE(ErrorShown());
  ASSERT_EQ(stat((Fonts / "OUT.FNT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(Read(Fonts / "LINK.FNT"), "the new font");
  EXPECT_EQ(SortedNames(Fonts), (std::vector<std::string>{"LINK.FNT", "OUT.FNT", "SRC.FNT"}));
}

TEST_F(CopyTest, AFolderThatTakesNoNewFile) {
  // The user nobody, whom permissions bind, may read FONTS and write LOCKED\OUT.FNT,
  // but not the folder LOCKED.
  Write(Fonts / "SRC.FNT", "the new font");
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(Fonts / "SRC.FNT", when);
  fs::create_directory(Fonts / "LOCKED");
  Write(Fonts / "LOCKED" / "OUT.FNT", "old");
  // Another user's file that anyone may write: its date cannot be set, its content can.
  Write(Fonts / "LOCKED" / "OTHER.FNT", "old");
  fs::permissions(Fonts / "LOCKED" / "OTHER.FNT", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                       ~fs::perms::others_exec);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((Fonts / "LOCKED" / "OUT.FNT").c_str(), 65534, 65534), 0);
  }
  const fs::perms readable = fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Dir.Path, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(Fonts, fs::perms::owner_all | readable);
  fs::permissions(Fonts / "SRC.FNT", fs::perms::others_read, fs::perm_options::add);
  fs::permissions(Fonts / "LOCKED", fs::perms::owner_read | fs::perms::owner_exec | readable);
  const int result = RunAsNobody([this] {
    Fresh();
    // The writable file is written in place, with the source's date.
    if (Copy("SRC.FNT", "LOCKED\\OUT.FNT", "Y") != -1 || ErrorShown()) return 1;
    Fresh();
    if (Copy("SRC.FNT", "LOCKED\\OTHER.FNT", "Y") != -1 || ErrorShown()) return 3;
    // A new name there is refused, and the box says why.
    Fresh();
    return Copy("SRC.FNT", "LOCKED\\NEW.FNT") == -1 && ScreenHas(12, " Folder not writable.") ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Read(Fonts / "LOCKED" / "OUT.FNT"), "the new font");
  EXPECT_EQ(Read(Fonts / "LOCKED" / "OTHER.FNT"), "the new font");
  const auto apart = fs::last_write_time(Fonts / "LOCKED" / "OUT.FNT") - when;
  EXPECT_LT(std::chrono::abs(apart), std::chrono::seconds(2));
  EXPECT_EQ(SortedNames(Fonts / "LOCKED"), (std::vector<std::string>{"OTHER.FNT", "OUT.FNT"}));
}

TEST_F(CopyTest, AnAnswerIsTakenWholeOrRefused) {
  // The answer field holds two rows of 57 cells, less the one the cursor moves on to.
  Write(Fonts / "SRC.FNT", "source");
  const fs::path folder = Fonts / std::string(50, 'd') / std::string(49, 'e');
  fs::create_directories(folder);
  const std::string fits = std::string(50, 'd') + "\\" + std::string(49, 'e') + "\\LONGCOPY.FNT";
  ASSERT_EQ(fits.size(), 113u);
  EXPECT_EQ(Copy("SRC.FNT", fits, ""), -1);
  EXPECT_FALSE(ErrorShown());
  EXPECT_EQ(Read(folder / "LONGCOPY.FNT"), "source");

  Fresh();
  EXPECT_EQ(Copy("SRC.FNT", fits + "X"), -1);
  EXPECT_TRUE(ScreenHas(11, " The name is too long: at most 113 characters."));
  EXPECT_EQ(SortedNames(folder), std::vector<std::string>{"LONGCOPY.FNT"});
}

}  // namespace
