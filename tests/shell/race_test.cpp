// The list and the files it names. An entry keeps the identity of its host file; an
// outside change between the list and an action never makes the action touch another
// file; the list follows the folder and keeps its highlight on the same file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "fileops/fileops.h"
#include "fonts/fonts.h"
#include "fonts/fontsave.h"
#include "loopstart.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"

namespace {

namespace fs = std::filesystem;

// 8x16 fonts that tell apart which file was read or written.
std::string Font(char fill) { return std::string(256 * 16, fill); }
const std::string Listed = Font('\x11'), Intruder = Font('\x22'), Sibling = Font('\x33');

std::string Holds(const fs::path& path);

// What shows that a host file was touched: read (its access time was set back, so
// that any read moves it), written, renamed onto, or removed.
struct Seen {
  ino_t Inode;
  timespec Access, Modified, Changed;
  bool operator==(const Seen& o) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return Inode == o.Inode && same(Access, o.Access) && same(Modified, o.Modified) && same(Changed, o.Changed);
  }
};

// Every file of the folder but the listed one (that inode, holding the listed font);
// each one's access time first set before its modification time, where a relatime
// mount moves it on the next read.
std::map<std::string, Seen> SeenFiles(const fs::path& dir, ino_t listed) {
  std::map<std::string, Seen> seen;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0 || (st.st_ino == listed && Holds(entry.path()) == "the listed font"))
      continue;
    const timespec times[2] = {{978307200, 0}, {1009843200, 0}};  // read in 2001, written in 2002
    utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    lstat(entry.path().c_str(), &st);
    seen[entry.path().filename().string()] = {st.st_ino, st.st_atim, st.st_mtim, st.st_ctim};
  }
  return seen;
}

std::map<std::string, Seen> StillSeen(const fs::path& dir, const std::map<std::string, Seen>& before) {
  std::map<std::string, Seen> now;
  for (const auto& [name, was] : before) {
    struct stat st;
    if (lstat((dir / name).c_str(), &st) == 0) now[name] = {st.st_ino, st.st_atim, st.st_mtim, st.st_ctim};
  }
  return now;
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int RunKeys(std::string_view keys, const std::function<void()>& body) {
  TestKeys(keys);
  return TestRun(body);
}

// Which of the fonts a file holds, so that a failure names it.
std::string Holds(const fs::path& path) {
  if (!fs::exists(path)) return "nothing";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  return bytes == Listed ? "the listed font" : bytes == Intruder ? "the intruder" : bytes == Sibling ? "the sibling" : "other bytes";
}

// A file's inode number and birth time in nanoseconds (0 where none is kept).
std::pair<ino_t, int64_t> InodeAndBirth(const fs::path& path) {
  struct statx x {};
  statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &x);
  const int64_t born = (x.stx_mask & STATX_BTIME) ? x.stx_btime.tv_sec * 1000000000LL + x.stx_btime.tv_nsec : 0;
  return {x.stx_ino, born};
}

ino_t InodeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A folder of two long-named fonts, LONGFI~1.FNT (longfilename1.fnt) highlighted in
// the main loop.
struct ListedFileTest : ::testing::Test {
  TempDir Dir;
  void SetUp() override {
    Dir.Write("longfilename1.fnt", Listed);
    Dir.Write("longfilename2.fnt", Sibling);
  }
  void ShowList() {
    ASSERT_EQ(StartMainLoop("Down"), 124);
    ASSERT_EQ(CurrentFile, "LONGFI~1.FNT");
  }
  int Loop(std::string_view keys) {
    TestKeys(keys);
    return TestRun([] { MainLoop(); });
  }
};

struct Change {
  const char* What;
  std::function<void(const fs::path&)> Apply;
};
const Change Changes[] = {
    {"a new file takes its alias", [](const fs::path& d) { WriteFile(d / "longfilename0.fnt", Intruder); }},
    {"another file is renamed onto it",
     [](const fs::path& d) {
       WriteFile(d / "intruder.tmp", Intruder);
       fs::rename(d / "intruder.tmp", d / "longfilename1.fnt");
     }},
    {"it is renamed and its sibling takes its alias",
     [](const fs::path& d) { fs::rename(d / "longfilename1.fnt", d / "z renamed.fnt"); }},
    {"it is removed", [](const fs::path& d) { fs::remove(d / "longfilename1.fnt"); }},
    // Most disks give the new file the removed one's inode number. Kernels that stamp
    // a birth time by the clock tick may give it the same birth time too, if made
    // within one tick: then the new file waits for the next tick, as any later one
    // does. A disk that keeps no birth time cannot tell such a file; there it is made
    // while the old one still stands.
    {"it is removed and a new file takes its name",
     [](const fs::path& d) {
       const fs::path path = d / "longfilename1.fnt";
       const auto was = InodeAndBirth(path);
       for (int tick = 0; tick < 50 && InodeAndBirth(path) == was; ++tick) {
         if (tick > 0) usleep(2000);
         fs::remove(path);
         WriteFile(path, Intruder);
       }
       if (InodeAndBirth(path) == was) {
         WriteFile(d / "intruder.tmp", Intruder);
         fs::rename(d / "intruder.tmp", path);
       }
     }},
};

struct Action {
  const char* What;
  std::function<int()> Run;  // the exit code of TestRun
};

// In the main loop the key acts on the list as it was shown; the other actions are
// started on the highlighted name and meet the change after their dialogs.
const Action Actions[] = {
    {"Enter", [] { return RunKeys("Enter", [] { MainLoop(); }); }},
    {"F3", [] { return RunKeys("F3", [] { MainLoop(); }); }},
    {"F4", [] { return RunKeys("F4", [] { MainLoop(); }); }},
    {"F5", [] { return RunKeys("F5", [] { MainLoop(); }); }},
    {"F8", [] { return RunKeys("F8", [] { MainLoop(); }); }},
    {"delete after Y", [] { return RunKeys("Y", [] { DeleteFile("LONGFI~1.FNT"); }); }},
    {"copy after the name", [] { return RunKeys("COPY.FNT Enter", [] { CopyFile("LONGFI~1.FNT"); }); }},
    {"print to a file",
     [] {
       return RunKeys("Down Down Down Down Down Enter OUT.LST Enter PgDn Enter Esc",
                          [] { PrintDialog("LONGFI~1.FNT"); });
     }},
    {"create a loader from the typed alias",
     [] {
       return RunKeys("PgUp Enter LONGFI~1.FNT Enter LOAD.COM Enter", [] { CreateDialog(); });
     }},
    {"edit and save", [] { return RunKeys("Space F2 Esc Y", [] { EditFont("LONGFI~1.FNT"); }); }},
};

TEST_F(ListedFileTest, AnOutsideChangeNeverMakesAnActionTouchAnotherFile) {
  for (const Change& change : Changes) {
    for (const Action& action : Actions) {
      SCOPED_TRACE(std::string(action.What) + " when " + change.What);
      fs::remove_all(Dir.Path);
      fs::create_directory(Dir.Path);
      fs::current_path(Dir.Path);
      SetUp();
      const ino_t listed = InodeOf(Dir.Path / "longfilename1.fnt");
      // Hidden from the folder's time, as a change within one clock tick is: only the
      // actions' own checks stand.
      HideChangesFromTheFolderTime(Dir.Path);
      ShowList();
      change.Apply(Dir.Path);
      const std::map<std::string, Seen> before = SeenFiles(Dir.Path, listed);
      HideChangesFromTheFolderTime(Dir.Path);
      const auto generator = Video.CharGen;
      action.Run();
      EXPECT_EQ(StillSeen(Dir.Path, before), before) << "another file was touched";
      // The generator holds the built-in font or the listed one.
      EXPECT_TRUE(Video.CharGen == generator || Video.CharGen['A' * MaxGlyphRows] == Listed[0])
          << "another font was loaded";
      // Whatever was written came from the listed font.
      if (fs::exists(Dir.Path / "COPY.FNT")) {
        EXPECT_EQ(Holds(Dir.Path / "COPY.FNT"), "the listed font");
      }
      if (fs::exists(Dir.Path / "LOAD.COM")) {
        EXPECT_EQ(Dir.Read("LOAD.COM").find(Intruder), std::string::npos);
      }
    }
  }
}

// As reported: with LONGFI~1.FNT (longfilename1.fnt) highlighted, another program
// creates longfilename0.fnt, which takes the alias. Seen in the folder's time, the
// list is read again before the key acts and the highlight stays on the file; unseen,
// the action refuses. Either way the new file stays as it was.
TEST_F(ListedFileTest, ANewFileThatTakesTheAliasIsLeftAlone) {
  struct Case {
    const char* Keys;
    bool Seen;
    const char* Shows;
  } cases[] = {
      {"F8", true, "Press Y if file LONGFI~2.FNT"},
      {"F8", false, "LONGFI~1.FNT now names another file; the list is read again."},
      {"F8 Y", true, nullptr},
      {"F8 Y", false, nullptr},
      {"F4 Space F2 Esc", true, nullptr},
      {"F4 Space F2 Esc", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Keys) + (c.Seen ? ", seen" : ", unseen"));
    fs::remove_all(Dir.Path);
    fs::create_directory(Dir.Path);
    fs::current_path(Dir.Path);
    SetUp();
    HideChangesFromTheFolderTime(Dir.Path);
    ShowList();
    Dir.Write("longfilename0.fnt", Intruder);
    if (!c.Seen) HideChangesFromTheFolderTime(Dir.Path);
    Loop(c.Keys);
    if (c.Shows != nullptr) {
      EXPECT_TRUE(ScreenShows(c.Shows));
    }
    EXPECT_EQ(Holds(Dir.Path / "longfilename0.fnt"), "the intruder");
    EXPECT_EQ(Holds(Dir.Path / "longfilename2.fnt"), "the sibling");
    const char* listed = !c.Seen || std::string_view(c.Keys) == "F8" ? "the listed font"
                         : c.Keys[1] == '8'                         ? "nothing"
                                                                    : "other bytes";  // the edit, saved where it was read
    EXPECT_EQ(Holds(Dir.Path / "longfilename1.fnt"), listed);
  }
}

// The alias changes while the editor is open: F2 writes to the file it read.
TEST_F(ListedFileTest, TheEditorSavesToTheFileItRead) {
  ShowList();
  TestKeys("Space");
  ASSERT_EQ(TestRun([] { EditFont("LONGFI~1.FNT"); }), 124);  // editing, a pixel set
  Dir.Write("longfilename0.fnt", Intruder);
  TestKeys("");
  EXPECT_EQ(TestRun([] { SaveFontKey(); }), -1);
  EXPECT_EQ(Holds(Dir.Path / "longfilename0.fnt"), "the intruder");
  std::string saved = Listed;
  saved[0] = static_cast<char>(saved[0] ^ 0x80);
  EXPECT_TRUE(Dir.Read("longfilename1.fnt") == saved);
}

// Between the question whether to replace a file, or the editor's reading of its
// file, and the write, another file takes that name, or a link to another file
// does: the write is refused and neither file is touched.
TEST_F(ListedFileTest, AWriteStopsWhenAnotherFileTookThePlaceMeanwhile) {
  struct Case {
    const char* What;
    const char* Before;  // keys up to the question, or into the editor
    const char* After;   // the answer, or the editor's save
    const char* Place;
    std::function<void()> Action;
  } cases[] = {
      {"copy", "OLD.FNT Enter", "Y", "old.fnt", [] { CopyFile("LONGFI~1.FNT"); }},
      {"the editor's F2", "Space", "F2", "longfilename1.fnt", [] { EditFont("LONGFI~1.FNT"); }},
  };
  for (const Case& c : cases)
    for (const bool link : {false, true}) {
      SCOPED_TRACE(std::string(c.What) + (link ? ", a link" : ", a new file"));
      fs::remove_all(Dir.Path);
      fs::create_directory(Dir.Path);
      fs::current_path(Dir.Path);
      SetUp();
      Dir.Write("old.fnt", Sibling);
      ShowList();
      const fs::path place = Dir.Path / c.Place;
      const std::string was = Holds(place);
      TestKeys(c.Before);
      // The file the user chose moves aside, and its name goes to the intruder.
      TestThen([&] {
        fs::rename(place, Dir.Path / "aside.fnt");
        if (link) fs::create_symlink("intruder.fnt", place);
        WriteFile(link ? Dir.Path / "intruder.fnt" : place, Intruder);
        TestKeys(c.After);
      });
      EXPECT_EQ(TestRun(c.Action), 124);  // the message box waits
      EXPECT_TRUE(ScreenShows("Another file took its place meanwhile."));
      EXPECT_EQ(Holds(place), "the intruder");
      EXPECT_EQ(Holds(Dir.Path / "aside.fnt"), was);
    }
}

// Changes seen in the folder's time: on the next key the list is read again and the
// highlight stays on its file, under a new alias too, or goes to the next entry when
// the file is gone.
TEST_F(ListedFileTest, TheListFollowsTheFolder) {
  ShowList();
  Dir.Write("longfilename0.fnt", Intruder);
  ASSERT_EQ(Loop(""), 124);
  EXPECT_EQ(CurrentFile, "LONGFI~2.FNT");
  EXPECT_TRUE(ScreenHas(23, "longfilename1.fnt"));
  EXPECT_EQ(Entries.size(), 4u);
  fs::remove(Dir.Path / "longfilename1.fnt");
  ASSERT_EQ(Loop(""), 124);
  EXPECT_EQ(CurrentFile, "LONGFI~2.FNT");  // longfilename2.fnt, which came next
  EXPECT_TRUE(ScreenHas(23, "longfilename2.fnt"));
  // Moving keys act on the list as shown, then the change shows.
  Dir.Write("A.FNT", Sibling);
  ASSERT_EQ(Loop("Up"), 124);
  EXPECT_EQ(CurrentFile, "LONGFI~1.FNT");
  EXPECT_TRUE(ScreenHas(23, "longfilename0.fnt"));
  EXPECT_EQ(Entries.size(), 4u);
}

// Every entry of a folder is listed and reached, however many there are.
TEST_F(ListedFileTest, EveryEntryIsListedAndReached) {
  for (int i = 0; i < 600; ++i) Dir.Write("font " + std::to_string(1000 + i) + ".fnt", Font(static_cast<char>(i)));
  ASSERT_EQ(StartMainLoop("End"), 124);
  EXPECT_EQ(Entries.size(), 603u);  // "..", the two fonts of every test and 600 more
  EXPECT_EQ(CurrentIndex, 602u);
  EXPECT_NE(ScreenRowText(23).find(".fnt"), std::string::npos) << ScreenRowText(23);
}

}  // namespace
