// Changes from outside between keys: where the highlight goes when its file goes, and
// a list that follows the folder name by name ends as a new listing of it would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "loopstart.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"

namespace {

namespace fs = std::filesystem;

// How the next key learns of a change: from the layer's watch of the folder, or only
// from the folder's time (no watch, as on a network file system).
enum Seen { ByTheWatch, ByTheFolderTime };

void SetFolderTime(const fs::path& dir, time_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  utimensat(AT_FDCWD, dir.c_str(), times, 0);
}

struct OutsideTest : ::testing::Test {
  TempDir Dir;
  time_t FolderTime = 978307200;  // 1 Jan 2001, then a second later for each change
  void TearDown() override { FreeEntries(); }
  void Write(const std::string& name) { Dir.Write(name, std::string(4096, '\0')); }
  void Remove(const std::string& name) { fs::remove(Dir.Path / name); }
  // The main loop started over the folder with the keys, as the user sees it; with
  // the watch dropped, only a folder time long past (settled) tells a change.
  // A folder is watched from its second listing on, so the watch's cases list it once
  // before, as a folder the user works in has been.
  void Show(std::string_view keys, Seen seen) {
    if (seen == ByTheFolderTime) SetFolderTime(Dir.Path, ++FolderTime);
    if (seen == ByTheWatch) ASSERT_EQ(StartMainLoop(""), 124);
    ASSERT_EQ(StartMainLoop(keys), 124);
  }
  // The next turn of the loop after a change, with the keys given then.
  void Next(std::string_view keys, Seen seen) {
    if (seen == ByTheFolderTime) {
      DosNamesChanged();
      SetFolderTime(Dir.Path, ++FolderTime);
    }
    TestKeys(keys);
    ASSERT_EQ(TestRun([] { MainLoop(); }), 124);
  }
};

// The folder's churning names sort between the highlight and the fonts after it.
std::string Churn(int n) { return "AAAA" + ZeroPad(static_cast<uint32_t>(n), 4) + ".FNT"; }

TEST_F(OutsideTest, AFileThatGoesHandsTheHighlightToTheEntryThatFollowedIt) {
  struct Case {
    const char* What;
    const char* Keys;  // from the top of the list: "..", AAAA0001.FNT, B.FNT .. E.FNT
    std::function<void(OutsideTest&)> Change;
    const char* Highlighted;
  } cases[] = {
      {"it goes and a new name comes between it and its follower", "Down",
       [](OutsideTest& t) {
         t.Remove(Churn(1));
         t.Write(Churn(2));
       },
       "B.FNT"},
      {"its follower went too", "Down",
       [](OutsideTest& t) {
         t.Remove(Churn(1));
         t.Remove("B.FNT");
         t.Write(Churn(2));
       },
       "C.FNT"},
      {"the last entry goes and a name comes after it", "End",
       [](OutsideTest& t) {
         t.Remove("E.FNT");
         t.Write("F.FNT");
       },
       "D.FNT"},
      {"others come and go before it", "Down Down Down",
       [](OutsideTest& t) {
         t.Remove(Churn(1));
         t.Write(Churn(2));
       },
       "C.FNT"},
      {"it goes and comes back", "Down Down",
       [](OutsideTest& t) {
         t.Remove("B.FNT");
         t.Write("B.FNT");
       },
       "B.FNT"},
      {"another file is renamed onto it", "Down Down",
       [](OutsideTest& t) {
         t.Write("NEW.TMP");
         fs::rename(t.Dir.Path / "NEW.TMP", t.Dir.Path / "B.FNT");
       },
       "B.FNT"},
      {"it is renamed", "Down Down", [](OutsideTest& t) { fs::rename(t.Dir.Path / "B.FNT", t.Dir.Path / "BB.FNT"); },
       "C.FNT"},
      {"everything shown goes", "Down Down",
       [](OutsideTest& t) {
         for (const char* name : {"AAAA0001.FNT", "B.FNT", "C.FNT", "D.FNT", "E.FNT"}) t.Remove(name);
         t.Write("BA.FNT");
         t.Write("BZ.FNT");
       },
       ".."},  // the nearest before it (a folder's ".." is always there)
  };
  for (const Seen seen : {ByTheWatch, ByTheFolderTime})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (seen == ByTheWatch ? ", seen by the watch" : ", seen in the folder's time"));
      for (const auto& e : fs::directory_iterator(Dir.Path)) fs::remove_all(e.path());
      for (const char* name : {"AAAA0001.FNT", "B.FNT", "C.FNT", "D.FNT", "E.FNT"}) Write(name);
      Show(c.Keys, seen);
      c.Change(*this);
      Next("", seen);
      EXPECT_EQ(CurrentFile, c.Highlighted);
      std::vector<std::string> names;
      for (const DirEntry* e : Entries) names.push_back(e->Name);
      EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    }
}

// As reported: another program makes and removes AAAA####.FNT all the time, a few of
// them there at once, newer ones numbered higher. Between two keys all that were
// shown went and newer ones came, so the file the highlight was on is always gone:
// 30 Down keys still walk through the fonts to the last one.
TEST_F(OutsideTest, ThirtyDownKeysInAChurningFolderEndOnTheLastFont) {
  const std::vector<std::string> fonts = {"B.FNT", "C.FNT", "D.FNT", "E.FNT", "F.FNT", "G.FNT", "H.FNT", "I.FNT"};
  for (const Seen seen : {ByTheWatch, ByTheFolderTime}) {
    SCOPED_TRACE(seen == ByTheWatch ? "seen by the watch" : "seen in the folder's time");
    for (const auto& e : fs::directory_iterator(Dir.Path)) fs::remove_all(e.path());
    for (const std::string& font : fonts) Write(font);
    int next = 1;
    for (int k = 0; k < 3; ++k) Write(Churn(next++));
    Show("", seen);
    for (int key = 0; key < 30; ++key) {
      for (int k = 0; k < 3; ++k) {
        Remove(Churn(next - 3));
        Write(Churn(next++));
      }
      Next("Down", seen);
    }
    Next("", seen);
    EXPECT_EQ(CurrentFile, fonts.back());
  }
}

using Listing = std::vector<std::tuple<std::string, std::string, bool>>;  // name, host name, directory

Listing Listed() {
  Listing listing;
  for (const DirEntry* e : Entries)
    listing.emplace_back(e->Name, e->File.HostName, (e->Attr & DosAttrDirectory) != 0);
  return listing;
}

// The folder: "..", B.FNT, C.FNT, D.EXE, LONGFI~1.FNT (longfilename1.fnt), SUB, and
// NOTES.TXT, which is not listed. Whatever comes and goes, the list the watch keeps
// up to date is the list a new reading gives, aliases and all. A change that leaves
// every other name as it was is followed record by record; one that changes other
// names (an alias, a name spelt like another) has the folder read again.
TEST_F(OutsideTest, AListThatFollowsTheFolderIsTheListANewReadingGives) {
  struct Case {
    const char* What;
    std::function<void(OutsideTest&)> Change;
    bool RecordByRecord;
  } cases[] = {
      {"a font comes", [](OutsideTest& t) { t.Write("E.FNT"); }, true},
      {"a font in lower case comes", [](OutsideTest& t) { t.Write("e.fnt"); }, true},
      {"a font in mixed case comes", [](OutsideTest& t) { t.Write("Mixed.Fnt"); }, true},
      {"a directory comes", [](OutsideTest& t) { fs::create_directory(t.Dir.Path / "NEWDIR"); }, true},
      {"a directory with a font's extension comes", [](OutsideTest& t) { fs::create_directory(t.Dir.Path / "DIR.FNT"); },
       true},
      {"a link to a directory comes", [](OutsideTest& t) { fs::create_directory_symlink("SUB", t.Dir.Path / "LINK"); },
       true},
      {"a link that leads nowhere comes", [](OutsideTest& t) { fs::create_symlink("NOWHERE", t.Dir.Path / "DANGLE.FNT"); },
       true},
      {"a file that is not listed comes", [](OutsideTest& t) { t.Write("README.TXT"); }, true},
      {"a font goes", [](OutsideTest& t) { t.Remove("C.FNT"); }, true},
      {"a directory goes", [](OutsideTest& t) { fs::remove(t.Dir.Path / "SUB"); }, true},
      {"a font is renamed", [](OutsideTest& t) { fs::rename(t.Dir.Path / "C.FNT", t.Dir.Path / "CC.FNT"); }, true},
      {"a font comes and goes", [](OutsideTest& t) {
         t.Write("GHOST.FNT");
         t.Remove("GHOST.FNT");
       },
       true},
      {"many fonts come",
       [](OutsideTest& t) {
         for (int i = 99; i >= 0; --i) t.Write("N" + std::to_string(i) + ".FNT");
       },
       true},
      {"a font goes and another file comes under its name",
       [](OutsideTest& t) {
         t.Remove("C.FNT");
         t.Dir.Write("C.FNT", "other");
       },
       true},
      {"the name a link that came leads to comes",
       [](OutsideTest& t) {
         fs::create_symlink("TARGET.TXT", t.Dir.Path / "LINK.FNT");
         t.Next("", ByTheWatch);
         t.Write("TARGET.TXT");
       },
       false},
      {"a long name comes", [](OutsideTest& t) { t.Write("a long font name.fnt"); }, false},
      {"a long name takes the alias of another", [](OutsideTest& t) { t.Write("longfilename0.fnt"); }, false},
      {"a long name goes", [](OutsideTest& t) { t.Remove("longfilename1.fnt"); }, false},
      {"a file named like an alias comes", [](OutsideTest& t) { t.Write("LONGFI~1.FNT"); }, false},
      {"a spelling of a listed name in lower case comes", [](OutsideTest& t) { t.Write("b.fnt"); }, false},
      {"the spelling that owned a name goes, another stays",
       [](OutsideTest& t) {
         t.Write("b.fnt");
         t.Remove("B.FNT");
       },
       false},
      {"a hidden font comes", [](OutsideTest& t) { t.Write(".HIDDEN.FNT"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (const auto& e : fs::directory_iterator(Dir.Path)) fs::remove_all(e.path());
    for (const char* name : {"B.FNT", "C.FNT", "D.EXE", "longfilename1.fnt", "NOTES.TXT"}) Write(name);
    fs::create_directory(Dir.Path / "SUB");
    Show("", ByTheWatch);
    const DirEntry* parent = Entries.front();
    c.Change(*this);
    Next("", ByTheWatch);
    EXPECT_EQ(Entries.front() == parent, c.RecordByRecord) << "the records that stay are the ones shown";
    const Listing followed = Listed();
    FreeEntries();
    DosNamesChanged();
    ScanDirectory();
    SortEntries();
    EXPECT_EQ(followed, Listed());
  }
}

// Names that share 8.3 names and aliases, made, removed and renamed onto each other
// in any order between keys (a fixed sequence): after every key the list is the list
// a new reading gives.
TEST_F(OutsideTest, AnyChangesLeaveTheListAsANewReadingGivesIt) {
  const std::vector<std::string> pool = {"A.FNT",   "a.fnt",         "Ab.Fnt",       "AB.FNT",       "ab.fnt",
                                         "C.FNT",   "c.fnt",         "D.EXE",        "X.TXT",        "long name.fnt",
                                         "longname.fnt", "LONGNA~1.FNT", "LONGNA~2.FNT", ".hid.fnt", "E.FON"};
  std::mt19937 random(11);
  auto any = [&](size_t count) { return static_cast<size_t>(random() % count); };
  Show("", ByTheWatch);
  for (int key = 0; key < 150; ++key) {
    SCOPED_TRACE("key " + std::to_string(key));
    for (size_t change = 1 + any(4); change > 0; --change) {
      const fs::path name = Dir.Path / pool[any(pool.size())], other = Dir.Path / pool[any(pool.size())];
      std::error_code refused;  // a directory onto a file, or the other way round
      switch (any(4)) {
        case 0: Write(name.filename()); break;
        case 1: fs::remove_all(name, refused); break;
        case 2: fs::rename(name, other, refused); break;
        default: fs::create_directory(name, refused); break;
      }
    }
    Next(any(2) == 0 ? "Down" : "Up", ByTheWatch);
    const Listing followed = Listed();
    std::vector<DirEntry*> list;
    list.swap(Entries);
    DosNamesChanged();
    ScanDirectory();
    SortEntries();
    EXPECT_EQ(followed, Listed());
    FreeEntries();
    Entries.swap(list);
  }
}

// A file that goes and comes back under its name is another file: its record is read
// afresh, and actions on it act on the file now there.
TEST_F(OutsideTest, AFileThatCameBackUnderItsNameIsReadAfresh) {
  Write("A.FNT");
  Dir.Write("B.FNT", std::string(3584, '\0'));
  Show("Down Down", ByTheWatch);
  ASSERT_TRUE(ScreenShows("8x14 font"));
  Remove("B.FNT");
  Write("B.FNT");
  Next("", ByTheWatch);
  EXPECT_EQ(CurrentFile, "B.FNT");
  EXPECT_TRUE(ScreenShows("8x16 font"));
  EXPECT_EQ(Entries[CurrentIndex]->Size, 4096);
}

}  // namespace
