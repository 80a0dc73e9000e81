/*
 * Tests the shell's directory list. NameLess, ShortenPath and ZeroPad are checked as plain
 * functions. ScanDirectory is checked over a real temporary folder. DrawList, DrawHighlight and
 * DrawInfoPanel are judged by the characters and attribute bytes they leave on the test PC's
 * screen. The list (Entries), CurrentIndex, CurrentFile, CurrentDir and EntryComparator are
 * globals these functions share, so the fixture resets them before and after each test, and
 * drawing tests run DrawList before the panel or highlight and then read the index and name those
 * calls leave.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "host/dos.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// Short names for the DOS attribute bits, used both to build entries and to mask Attr in the
// checks.
constexpr uint8_t Arch = DosAttrArchive, Dir = DosAttrDirectory, ReadOnly = DosAttrReadOnly;

// Packs a DOS date into the high 16 bits and a time into the low 16, with seconds always zero;
// Stamp(1993,3,15,14,30) gives date (13<<9)|(3<<5)|15 = 6767 and time (14<<11)|(30<<5) = 29632,
// and year 2107 is the largest that fits the 7-bit year field.
uint32_t Stamp(int year, int month, int day, int hour, int minute) {
  uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
  uint32_t time = (hour << 11) | (minute << 5);
  return (date << 16) | time;
}

// Names in the list's current order, so a sort or scan can be compared with one vector.
std::vector<std::string> ListedNames() {
  std::vector<std::string> names;
  for (const DirEntry* e : Entries) names.push_back(e->Name);
  return names;
}

std::string Trimmed(std::string s) {
  // On an all-blank string find_last_not_of returns npos, and npos+1 wraps to 0, so the whole
  // string is erased and an empty row compares equal to "".
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Rows 17 to 22 of the panel's value column, blanks at the end cut off.
std::vector<std::string> PanelRows() {
  std::vector<std::string> rows;
  // Each row is read from column 18, 20 characters wide.
  for (int row = 17; row <= 22; ++row) rows.push_back(Trimmed(ScreenChars(18, row, 20)));
  return rows;
}

class DirListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestPcStart();
    ResetShellState();
    // SortEntries uses whatever comparator is set and keeps the insertion order when there is
    // none, so the fixture sets NameLess explicitly.
    EntryComparator = NameLess;
    // Every info-panel case expects this path on its first row.
    CurrentDir = "C:\\FONTS";
    // A non-empty leftover name lets the tests see that drawing replaced it, or cleared it for an
    // empty list.
    CurrentFile = "STALE";
    // The attribute bytes the tests expect, such as 0x70 and 0x74, are checked with this markup
    // mode set.
    SetMarkupMode(ColourMode);
  }
  // Resetting again keeps one test's list and globals from reaching the next.
  void TearDown() override { ResetShellState(); }
  // Replaces the whole list, in the order given and unsorted; the tests that draw rely on that
  // order.
  void SetEntries(std::initializer_list<DirEntry> list) {
    FreeEntries();
    for (const DirEntry& e : list) AddEntry(e);
  }
};

// Bytes compare as unsigned, so '!' (0x21) and '-' (0x2D) sort before '.' (0x2E), and 0x80 or 0xE9
// sorts after 'Z'. A name that is a prefix of another comes first ("SUB" before "SUB.FNT"), and
// equal names are not less.
TEST(NameLessTest, ComparesNamesAsUnsignedBytes) {
  struct Case {
    const char* A;
    const char* B;
    bool Less;
  } cases[] = {
      {"..", "A.EXE", true},      {"A.EXE", "..", false},    {"A", "AB", true},      {"AB", "A", false},
      {"A.FNT", "A.FNT", false},  {"!X.COM", "..", true},    {"-A.BAT", "..", true}, {"Z.FNT", "\x80.FNT", true},
      {"\xE9.FNT", "Z.FNT", false}, {"B.FNT", "A.FNT", false}, {"SUB", "SUB.FNT", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameLess(DirEntry{0, 0, 0, c.A}, DirEntry{0, 0, 0, c.B}), c.Less) << c.A << " < " << c.B;
}

// ".." gets no place of its own: it sorts by its bytes, after "!A.COM" and "-X.BAT" but before
// "\x82T.FNT".
TEST_F(DirListTest, SortPutsEntriesInNameOrder) {
  struct Case {
    std::vector<std::string> In;
    std::vector<std::string> Out;
  } cases[] = {
      {{}, {}},
      {{"ONE.FNT"}, {"ONE.FNT"}},
      {{"B.FNT", "A.FNT"}, {"A.FNT", "B.FNT"}},
      {{"SUB", "FONT.FNT", "A.EXE", ".."}, {"..", "A.EXE", "FONT.FNT", "SUB"}},
      {{"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}},
      {{"A", "B", "C", "D", "E", "F"}, {"A", "B", "C", "D", "E", "F"}},
      {{"..", "-X.BAT", "\x82T.FNT", "!A.COM"}, {"!A.COM", "-X.BAT", "..", "\x82T.FNT"}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty list, or the previous case's names would remain.
    FreeEntries();
    for (const std::string& n : c.In) AddEntry({0, 0, 0, n});
    SortEntries();
    EXPECT_EQ(ListedNames(), c.Out);
  }
}

// More entries than a 16-bit index reaches.
TEST_F(DirListTest, SortHandlesALongListAndMovesOnlyReferences) {
  // A fixed seed makes the 40000 names the same on every run.
  std::mt19937 random(7);
  std::vector<std::string> names;
  // 40000 is past 32767, the largest signed 16-bit value.
  for (int i = 0; i < 40000; ++i) {
    std::string n;
    // Names of 1 to 8 letters from A to D, so many repeat.
    for (int k = 0; k < 1 + static_cast<int>(random() % 8); ++k) n += static_cast<char>('A' + random() % 4);
    names.push_back(n + ".FNT");  // repeated names too
    AddEntry({0, 0, static_cast<int32_t>(i), names.back()});
  }
  // Snapshot of the record pointers, to show afterwards that sorting only reordered them.
  std::vector<DirEntry*> records = Entries;
  SortEntries();
  // Duplicate names may end in any order, but only names are compared, so the check does not
  // depend on a stable sort.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListedNames(), names);
  std::vector<DirEntry*> after = Entries;
  // Sorting both pointer lists turns the check into set equality: no record was lost, duplicated
  // or replaced by a copy.
  std::sort(records.begin(), records.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, records);
}

TEST_F(DirListTest, SortWithoutComparatorKeepsTheOrder) {
  SetEntries({{0, 0, 0, "B.FNT"}, {0, 0, 0, "A.FNT"}});
  EntryComparator = nullptr;
  SortEntries();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"B.FNT", "A.FNT"}));
}

// The cases expect whole leading folders dropped after "..." while as many trailing ones fit in
// Max as possible. "C:\\FONTS\\SUBDIR\\DEE" is exactly 19 and stays. With DEEP it is 20, and
// "...\\FONTS\\SUBDIR\\DEEP" would be 21, so it becomes "...\\SUBDIR\\DEEP" (15). A last folder
// too long by itself keeps only its tail: 3 dots plus 9 characters make 12.
TEST(ShortenPathTest, KeepsTheFoldersOwnNameVisible) {
  struct Case {
    const char* Path;
    int Max;
    const char* Out;
  } cases[] = {
      {"C:\\", 19, "C:\\"},
      {"C:\\FONTS\\SUBDIR\\DEE", 19, "C:\\FONTS\\SUBDIR\\DEE"},
      {"C:\\FONTS\\SUBDIR\\DEEP", 19, "...\\SUBDIR\\DEEP"},
      {"C:\\FONTS\\SUBDIR\\DEEPER", 19, "...\\SUBDIR\\DEEPER"},
      {"C:\\GAMES\\FONTS\\TERMINUS", 19, "...\\FONTS\\TERMINUS"},
      {"C:\\ABCDEFGHIJ\\LONGNAME.DIR", 12, "...GNAME.DIR"},  // the last folder alone is too long
      {"C:\\ABCDEFG", 8, "...CDEFG"},
      {"C:\\AB", 3, "..."},
      {"C:\\", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenPath(c.Path, c.Max), c.Out) << c.Path << " " << c.Max;
}

// A width below the digit count keeps the low-order digits (1993 at width 2 gives "93"), and width
// 0 gives an empty string.
TEST(ZeroPadTest, GivesExactlyTheWidth) {
  struct Case {
    uint32_t Value;
    int Width;
    const char* Out;
  } cases[] = {
      {1993, 2, "93"}, {2000, 2, "00"}, {5, 2, "05"}, {0, 2, "00"},
      {7, 1, "7"},     {123, 5, "00123"}, {4294967295u, 10, "4294967295"}, {42, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ZeroPad(c.Value, c.Width), c.Out) << c.Value << " " << c.Width;
}

class ScanTest : public DirListTest {
 protected:
  TempDir Temp;
  // ScanDirectory gives the host's order, so each scan is followed by a sort before names are
  // compared.
  void Scan() {
    ScanDirectory();
    SortEntries();
  }
  // Linear search by DOS name; nullptr when it is absent.
  DirEntry* Find(std::string_view name) {
    for (DirEntry* e : Entries)
      if (e->Name == name) return e;
    return nullptr;
  }
};

TEST_F(ScanTest, ListsFontsProgramsAndDirectoriesOnly) {
  Temp.Write("FONT.FNT", std::string(4096, 'x'));
  Temp.Write("A.EXE", "MZ");
  Temp.Write("README.TXT", "text");
  // A leading dot hides the file from the list even with a listed extension.
  Temp.Write(".HID.FNT", "hidden");
  fs::create_directory(Temp.Path / "SUB");
  Scan();
  // README.TXT has no listed extension and is left out, while ".." is always added.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"..", "A.EXE", "FONT.FNT", "SUB"}));
  EXPECT_EQ(Find("SUB")->Attr & Dir, Dir);
  // The rest of an entry is read when it is shown or acted on.
  DirEntry* font = Find("FONT.FNT");
  ASSERT_NE(font, nullptr);
  // The scan fills only the name and directory bit; ExamineEntry reads size, attributes and the
  // host file's identity.
  EXPECT_FALSE(font->Examined);
  ExamineEntry(*font);
  EXPECT_EQ(font->Size, 4096);
  EXPECT_EQ(font->Attr & (Dir | Arch), Arch);
  EXPECT_EQ(font->File.HostName, "FONT.FNT");
  struct stat st;
  // stat on a bare name works because the scan reads the working directory, which here is Temp.
  ASSERT_EQ(stat("FONT.FNT", &st), 0);
  EXPECT_TRUE(font->File.Device == st.st_dev && font->File.Inode == st.st_ino);
}

TEST_F(ScanTest, TakesEveryListedExtensionAndAnyDirectory) {
  for (const char* n : {"B.BAT", "B.BTM", "C.COM", "E.EXE", "F.FON", "lower.fnt", "X.FN", "X.TXT", "NOEXT"})
    Temp.Write(n, "");
  fs::create_directory(Temp.Path / "FONTS.OLD");
  fs::create_directory(Temp.Path / "DIR.FNT");
  Scan();
  // Only BAT, BTM, COM, EXE, FON and FNT files are listed, matched in any case and shown in upper
  // case; directories appear whatever their names.
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"..", "B.BAT", "B.BTM", "C.COM", "DIR.FNT", "E.EXE", "F.FON",
                                                     "FONTS.OLD", "LOWER.FNT"}));
}

TEST_F(ScanTest, ListsEveryEntry) {
  for (int i = 0; i < 2000; ++i) Temp.Write("F" + std::to_string(i) + ".FNT", "");
  Scan();
  EXPECT_EQ(Entries.size(), 2001u);
  std::vector<std::string> names = ListedNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // On a sorted list, adjacent_find finding nothing means no name came out twice.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(ScanTest, RescanAfterAChangeReplacesTheList) {
  Temp.Write("A.FNT", "");
  Temp.Write("B.FNT", "");
  Scan();
  ASSERT_EQ(Entries.size(), 3u);
  fs::remove(Temp.Path / "B.FNT");
  // The list is freed before scanning again, so the rescan rebuilds it rather than adding to the
  // old one.
  FreeEntries();
  Scan();
  EXPECT_EQ(ListedNames(), (std::vector<std::string>{"..", "A.FNT"}));
}

TEST_F(ScanTest, DirectoryThatCannotBeListedStillListsItsParent) {
  // Entered but not read (x only): "[..]" is the way out. Run as nobody, since
  // root reads every directory.
  Temp.Write("LOCKED/FONT.FNT", "");
  // Others need read and execute on Temp to reach LOCKED at all.
  fs::permissions(Temp.Path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  // Execute only: chdir into LOCKED succeeds, but listing it fails.
  fs::permissions(Temp.Path / "LOCKED", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  // The lambda's result comes back as a code: 99 when the folder could not be entered, 0 for the
  // expected list, or 1 plus the entry count otherwise.
  int listed = RunAsNobody([] {
    if (DosChangeDirectory("LOCKED") != DosOk) return 99;
    FreeEntries();
    ScanDirectory();
    return Entries.size() == 1 && Entries[0]->Name == ".." && (Entries[0]->Attr & Dir)
               ? 0
               : 1 + static_cast<int>(Entries.size());
  });
  // Read and write go back to the owner, so the folder can be removed with the rest of Temp.
  fs::permissions(Temp.Path / "LOCKED", fs::perms::owner_all);
  EXPECT_EQ(listed, 0);
}

TEST_F(ScanTest, StaleTemporaryFilesOfASaveAreRemoved) {
  // One left by a save whose process is gone, one of a save still running.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".glyfsave-" + std::to_string(gone) + "-a1b2c3";
  const std::string live = ".glyfsave-" + std::to_string(getpid()) + "-d4e5f6";
  Temp.Write(stale, "half a font");
  Temp.Write(live, "a font on its way");
  // The name lacks the hyphen after "glyfsave", so it is not one of the save's temporary files and
  // must survive.
  Temp.Write(".glyfsaver", "not ours");
  Scan();
  EXPECT_FALSE(fs::exists(Temp.Path / stale));
  EXPECT_TRUE(fs::exists(Temp.Path / live));
  EXPECT_TRUE(fs::exists(Temp.Path / ".glyfsaver"));
}

TEST_F(DirListTest, ListWindowStartsAtTheHighlightedEntry) {
  SetEntries({{Dir, 0, 0, ".."}, {Arch, 0, 1, "A.EXE"}, {Arch, 0, 2, "B.FNT"}, {Dir, 0, 0, "SUB"},
              {Arch, 0, 3, "C.FNT"}, {Arch, 0, 4, "D.FNT"}, {Arch, 0, 5, "E.FNT"}});
  DrawList();
  std::vector<std::string> rows;
  // List rows are read from column 8, 18 wide.
  for (int row = 5; row <= 11; ++row) rows.push_back(Trimmed(ScreenChars(8, row, 18)));
  EXPECT_EQ(rows, (std::vector<std::string>{"[..]", "A.EXE", "B.FNT", "[SUB]", "C.FNT", "D.FNT", ""}));
  // In "[..]", columns 8 and 11 are the brackets (0x74, red on light grey) and the dots are 0x70
  // (black on light grey).
  EXPECT_EQ(ScreenAttr(8, 5), 0x74);  // red brackets on light grey
  EXPECT_EQ(ScreenAttr(9, 5), 0x70);
  EXPECT_EQ(ScreenAttr(11, 5), 0x74);
  EXPECT_EQ(ScreenAttr(8, 6), 0x70);

  // With the last entry highlighted, it is drawn on the top row and every row below it is cleared.
  CurrentIndex = 6;
  DrawList();
  EXPECT_EQ(Trimmed(ScreenChars(8, 5, 18)), "E.FNT");
  for (int row = 6; row <= 11; ++row) EXPECT_EQ(Trimmed(ScreenChars(8, row, 18)), "") << row;
}

TEST_F(DirListTest, DirectoryAliasIsShownAsItStands) {
  SetEntries({{Arch, Stamp(1993, 3, 15, 14, 30), 0, "A.FNT"}, {Dir, 0, 0, "LONGDI~1"}, {Arch, 0, 0, "Z.FNT"}});
  DrawList();
  // An 8-character alias in brackets fills columns 8 to 17: brackets red, the name in plain grey,
  // tilde included.
  EXPECT_EQ(Trimmed(ScreenChars(8, 6, 18)), "[LONGDI~1]");
  EXPECT_EQ(ScreenAttr(8, 6), 0x74);
  for (int col = 9; col <= 16; ++col) EXPECT_EQ(ScreenAttr(col, 6), 0x70) << col;
  EXPECT_EQ(ScreenAttr(17, 6), 0x74);
  EXPECT_EQ(ScreenAttr(8, 7), 0x70);
  EXPECT_EQ(Markup.Highlight, 0);
}

TEST_F(DirListTest, SelectionPastTheEndIsBroughtBackToTheLastEntry) {
  SetEntries({{Arch, Stamp(1993, 3, 15, 14, 30), 0, "A.FNT"}, {Arch, 0, 0, "B.FNT"}});
  // The index is past the two entries.
  CurrentIndex = 9;
  DrawList();
  DrawInfoPanel();
  DrawHighlight();
  // Drawing pulls the index back to the last entry, 1, and the name and the top list row follow
  // it.
  EXPECT_EQ(CurrentIndex, 1);
  EXPECT_EQ(CurrentFile, "B.FNT");
  EXPECT_EQ(Trimmed(ScreenChars(8, 5, 18)), "B.FNT");
}

TEST_F(DirListTest, EmptyListHasNoHighlightAndShowsOnlyTheDirectory) {
  CurrentIndex = 3;
  DrawList();
  DrawInfoPanel();
  DrawHighlight();
  // An empty list takes the index to 0, with no highlighted entry and an empty name in place of
  // "STALE".
  EXPECT_EQ(CurrentIndex, 0);
  EXPECT_EQ(HighlightedEntry(), nullptr);
  EXPECT_EQ(CurrentFile, "");
  // All 18 columns of the first row keep the plain 0x70, so no bar is drawn.
  for (int col = 8; col <= 25; ++col) EXPECT_EQ(ScreenAttr(col, 5), 0x70) << col;
  EXPECT_EQ(PanelRows(), (std::vector<std::string>{"C:\\FONTS", "", "", "", "", ""}));
}

// Directories get a bar over their brackets, and files over the name plus one trailing blank.
// Letters are 0x0F (bright white on black), the blank only needs a dark background, the column
// just past the bar keeps 0x70, and the console's current attribute is left at 0x70 afterwards.
TEST_F(DirListTest, HighlightBarCoversTheShownName) {
  struct Case {
    DirEntry Entry;
    const char* Text;
  } cases[] = {
      {{Dir, 0, 0, "SUB"}, "[SUB]"},
      {{Dir, 0, 0, ".."}, "[..]"},
      {{Arch, Stamp(1993, 3, 15, 14, 30), 0, "FONT.FNT"}, "FONT.FNT "},
      {{Arch, Stamp(1993, 3, 15, 14, 30), 0, "ABCDEFGH.FON"}, "ABCDEFGH.FON "},
  };
  for (const Case& c : cases) {
    // A second entry follows, so the case's entry is the highlighted first one.
    SetEntries({c.Entry, {Arch, 0, 0, "ZZZZZZZZ.FNT"}});
    DrawList();
    DrawHighlight();
    std::string text = c.Text;
    EXPECT_EQ(CurrentFile, c.Entry.Name);
    EXPECT_EQ(ScreenChars(8, 5, static_cast<int>(text.size())), text);
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      uint8_t attr = ScreenAttr(8 + i, 5);
      if (text[i] == ' ') EXPECT_EQ(attr & 0x70, 0) << c.Text << " column " << 8 + i;
      else EXPECT_EQ(attr, 0x0F) << c.Text << " column " << 8 + i;
    }
    EXPECT_EQ(ScreenAttr(8 + static_cast<int>(text.size()), 5), 0x70) << c.Text;
    EXPECT_EQ(Console.TextAttr, 0x70);
  }
}

TEST_F(DirListTest, InfoPanelLines) {
  struct Case {
    DirEntry Entry;
    std::vector<std::string> Rows;
  } cases[] = {
      {{Arch, Stamp(1993, 3, 15, 14, 30), 4096, "FONT.FNT"},
       {"C:\\FONTS", "8x16 font", "FONT.FNT", "archive file", "4096", "15-Mar-93 14:30"}},
      // Each value stays beside its label, whatever the attributes.
      {{0, Stamp(1993, 3, 5, 9, 7), 3604, "SMALL.FON"},
       {"C:\\FONTS", "8x14 font", "SMALL.FON", "", "3604", " 5-Mar-93  9:07"}},
      // Every height from 1 to 32 rows, the remainder of 256 ignored; other sizes
      // are no font and keep the kind's label.
      {{Arch, Stamp(1993, 3, 15, 14, 30), 256 * 12 + 100, "N12.FNT"},
       {"C:\\FONTS", "8x12 font", "N12.FNT", "archive file", "3172", "15-Mar-93 14:30"}},
      {{Arch, Stamp(1993, 3, 15, 14, 30), 20 + 256 * 32, "N32.FON"},
       {"C:\\FONTS", "8x32 font", "N32.FON", "archive file", "8212", "15-Mar-93 14:30"}},
      {{Arch, Stamp(1993, 3, 15, 14, 30), 20 + 255, "N0.FON"},
       {"C:\\FONTS", "\"Bajtek\" font", "N0.FON", "archive file", "275", "15-Mar-93 14:30"}},
      {{Arch, Stamp(1993, 3, 15, 14, 30), 256 * 33, "N33.FNT"},
       {"C:\\FONTS", "\"MS-DOS\" font", "N33.FNT", "archive file", "8448", "15-Mar-93 14:30"}},
      {{Arch | ReadOnly, Stamp(2000, 1, 1, 0, 5), 12, "GO.BAT"},
       {"C:\\FONTS", "MS-DOS batch", "GO.BAT", "read-only, archive", "12", " 1-Jan-00  0:05"}},
      {{Dir | ReadOnly, Stamp(2107, 12, 31, 23, 59), 0, "FONTS.OLD"},
       {"C:\\FONTS", "?", "FONTS.OLD", "read-only, directory", "0", "31-Dec-07 23:59"}},
      {{Dir | Arch | ReadOnly, Stamp(2107, 12, 31, 23, 59), 0, "FONTS.OLD"},
       {"C:\\FONTS", "?", "FONTS.OLD", "read-only, archiv...", "0", "31-Dec-07 23:59"}},
      {{Dir, Stamp(1980, 1, 1, 0, 0), 0, ".."}, {"C:\\FONTS", "?", "..", "directory", "0", " 1-Jan-80  0:00"}},
      {{Arch, Stamp(1999, 13, 9, 10, 0), 1, "X.BTM"},
       {"C:\\FONTS", "4DOS batch", "X.BTM", "archive file", "1", " 9-\?\?\?-99 10:00"}},
      {{Arch, Stamp(1999, 0, 9, 10, 0), 1, "X.COM"},
       {"C:\\FONTS", "COM", "X.COM", "archive file", "1", " 9-\?\?\?-99 10:00"}},
      {{Arch, Stamp(2024, 6, 30, 12, 0), static_cast<int32_t>(0x80000000u), "BIG.EXE"},
       {"C:\\FONTS", "EXE", "BIG.EXE", "archive file", "2147483648", "30-Jun-24 12:00"}},
  };
  for (const Case& c : cases) {
    SetEntries({c.Entry});
    DrawList();
    DrawInfoPanel();
    EXPECT_EQ(PanelRows(), c.Rows) << c.Entry.Name;
    EXPECT_EQ(ScreenAttr(18, 17), 0x70);
    // Column 38 must keep the plain 0x07, since the panel ends before it.
    EXPECT_EQ(ScreenAttr(38, 17), 0x07) << "the panel stays inside its window";
  }
}

TEST_F(DirListTest, InfoPanelShortensALongDirectory) {
  SetEntries({{Arch, Stamp(1993, 3, 15, 14, 30), 1, "A.FNT"}});
  CurrentDir = "C:\\FONTS\\SUBDIR\\DEEPER";
  DrawInfoPanel();
  // This matches ShortenPath of the same path with a width of 19.
  EXPECT_EQ(PanelRows()[0], "...\\SUBDIR\\DEEPER");
}

TEST_F(DirListTest, InfoPanelShowsTheHostNameOfAnAlias) {
  struct Case {
    DirEntry Entry;
    // The host name appears only when it differs from the DOS name by more than case or code page
    // 437 spelling: "CAF\x90.FNT" is "café.fnt" in upper case, 0x90 being É there. The text fits
    // columns 4 to 36 (30 characters plus "..." for a long name), column 37 stays blank beside the
    // 0xBA box edge, and characters code page 437 lacks or control codes become '?'.
    const char* Row;  // row 23 of the panel, from column 4
  } cases[] = {
      {{Arch, 0, 1, "LONGFO~1.FNT", {1, 1, Arch, "longfontname 1.fnt"}}, "longfontname 1.fnt"},
      {{Dir, 0, 0, "MYFONT~1", {1, 2, Dir, "My Fonts"}}, "My Fonts"},
      {{Arch, 0, 1, "SMALL.FNT", {1, 3, Arch, "small.fnt"}}, ""},  // no alias
      {{Arch, 0, 1, "CAF\x90.FNT", {1, 4, Arch, "café.fnt"}}, ""},
      {{Dir, 0, 0, "..", {1, 5, Dir, ".."}}, ""},
      {{Arch, 0, 1, "DOWNLO~1.FNT", {1, 6, Arch, "downloaded-font-001-8x16-regular.fnt"}},
       "downloaded-font-001-8x16-regul..."},
      {{Arch, 0, 1, "_\xA2" "D_~1.FNT", {1, 7, Arch, "łódź.fnt"}}, "?\xA2" "d?.fnt"},  // what code page 437 lacks
      // control codes are shown, not obeyed
      {{Arch, 0, 1, "ABC~1.FNT", {1, 8, Arch, "a\nb\rc\bd\a.fnt"}}, "a?b?c?d?.fnt"},
  };
  // Drawn once first, so the box edge at column 38 is on screen for every case.
  DrawMainScreen();
  for (const Case& c : cases) {
    SetEntries({c.Entry});
    DrawList();
    DrawInfoPanel();
    EXPECT_EQ(Trimmed(ScreenChars(4, 23, 34)), c.Row) << c.Entry.Name;
    EXPECT_EQ(ScreenChars(37, 23, 2), " \xBA") << "the row stays inside the box";
    EXPECT_EQ(PanelRows()[2], c.Entry.Name);
  }
  // With no entry, or another one highlighted, the row is cleared.
  FreeEntries();
  DrawInfoPanel();
  EXPECT_EQ(Trimmed(ScreenChars(4, 23, 34)), "");
}

}  // namespace
