// Names as DOS programs see host files: 8.3 names, aliases, resolution, the current
// directory and the directory search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/dos.h"
#include "support/testpc.h"

namespace {

struct Found {
  std::string Name;
  uint8_t Attr;
};

std::vector<Found> FindAll(std::string_view pattern, uint8_t mask) {
  std::vector<Found> out;
  DosSearch s;
  for (uint16_t rc = DosFindFirst(pattern, mask, s); rc == DosOk; rc = DosFindNext(s)) out.push_back({s.Name, s.Attr});
  return out;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
  std::vector<std::string> out;
  for (const Found& f : found) out.push_back(f.Name);
  return out;
}

// DOS name -> host name for every entry of the current directory.
std::map<std::string, std::string> AliasMap() {
  std::map<std::string, std::string> out;
  DosSearch s;
  for (uint16_t rc = DosFindFirst("*.*", 0x37, s); rc == DosOk; rc = DosFindNext(s)) {
    if (s.Name == "." || s.Name == "..") continue;
    std::string host;
    EXPECT_EQ(DosHostPath(s.Name, host), DosOk) << s.Name;
    out[s.Name] = std::filesystem::path(host).filename().string();
  }
  return out;
}

std::string ReadThrough(std::string_view name) {
  DosHandle h;
  uint16_t rc = DosOpen(name, DosReadOnlyAccess, h);
  if (rc != DosOk) return "error " + std::to_string(rc);
  char buffer[256];
  uint32_t done = 0;
  DosRead(h, buffer, sizeof buffer, done);
  DosClose(h);
  return std::string(buffer, done);
}

std::string CurrentDirectory() {
  std::string dir;
  EXPECT_EQ(DosCurrentDirectory(0, dir), DosOk);
  return dir;
}

class DosNames : public ::testing::Test {
 protected:
  TempDir Temp;
};

TEST_F(DosNames, HostNamesGetShortNamesAndAliases) {
  const char* hostNames[] = {"readme.txt", "LongFileName.fnt", "My Font.fnt",  "a.b.c.txt", ".profile",
                             "café.fnt",   "x+y.fnt",          "data.jpeg",    "ABC.FNT",   "abc.fnt",
                             "Abc.Fnt",    "Aaaaaaaaaa.fnt",   "aaaaaa~1.fnt", "NOEXT",     "trail."};
  for (const char* name : hostNames) Temp.Write(name, name);
  std::map<std::string, std::string> expected = {
      {"README.TXT", "readme.txt"},
      {"LONGFI~1.FNT", "LongFileName.fnt"},
      {"MYFONT~1.FNT", "My Font.fnt"},
      {"ABC~1.TXT", "a.b.c.txt"},
      {"PROFIL~1", ".profile"},
      {"CAF\x90.FNT", "café.fnt"},  // code page 437 holds É
      {"X_Y~1.FNT", "x+y.fnt"},
      {"DATA~1.JPE", "data.jpeg"},
      {"ABC.FNT", "ABC.FNT"},
      {"ABC~1.FNT", "Abc.Fnt"},
      {"ABC~2.FNT", "abc.fnt"},
      {"AAAAAA~1.FNT", "aaaaaa~1.fnt"},
      // sorts first, but a valid 8.3 name claims its name before any alias is made
      {"AAAAAA~2.FNT", "Aaaaaaaaaa.fnt"},
      {"NOEXT", "NOEXT"},
      {"TRAIL~1", "trail."},
  };
  EXPECT_EQ(AliasMap(), expected);
  // Every alias reaches its own file, in any letter case.
  for (const auto& [dos, host] : expected) {
    EXPECT_EQ(ReadThrough(dos), host) << dos;
    std::string lower = dos;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ReadThrough(lower), host) << lower;
  }
}

TEST_F(DosNames, SpellingsOfOneNameAnswerInUpperLowerThenHostOrder) {
  for (const char* name : {"Def.fnt", "def.fnt", "Ghi Long.fnt", "ghi long.fnt", "JKL LONG.FNT", "Jkl Long.fnt"})
    Temp.Write(name, name);
  std::map<std::string, std::string> aliases = AliasMap();
  EXPECT_EQ(aliases["DEF.FNT"], "def.fnt");
  EXPECT_EQ(aliases["DEF~1.FNT"], "Def.fnt");
  const std::pair<const char*, const char*> typed[] = {
      {"DEF.FNT", "def.fnt"},           {"Def.fnt", "def.fnt"},  // an 8.3 name is its DOS name
      {"GHI LONG.FNT", "ghi long.fnt"}, {"Ghi Long.fnt", "Ghi Long.fnt"}, {"gHI lONG.fnt", "ghi long.fnt"},
      {"jkl long.fnt", "JKL LONG.FNT"}, {"Jkl Long.fnt", "Jkl Long.fnt"},
  };
  for (auto [name, host] : typed) EXPECT_EQ(ReadThrough(name), host) << name;
}

// A name about to be created that no stat answers is new, unless the folder's
// listing is at hand: then another letter case still finds its file, in ASCII and in
// code page 437. A name spelt as the host spells it, and an alias, always answer.
TEST_F(DosNames, ANewNameMeetsOtherSpellingsOnlyInAKeptListing) {
  for (const char* name : {"Mixed.fnt", "LongMixed.fnt", "\xc3\x89t\xc3\xa9.fnt", "longfilename.fnt"})
    Temp.Write(name, name);
  std::filesystem::last_write_time(Temp.Path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  struct Case {
    const char* Typed;
    const char* Host;  // empty: a new name
  };
  auto check = [](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      std::string hostPath;
      bool exists = true;
      ASSERT_EQ(DosCreateTarget(c.Typed, hostPath, exists), DosOk) << c.Typed;
      std::string host = std::filesystem::path(hostPath).filename().string();
      if (*c.Host == '\0') {
        EXPECT_FALSE(exists) << c.Typed << " answered by " << host;
        EXPECT_FALSE(std::filesystem::exists(hostPath)) << c.Typed;
      } else {
        EXPECT_TRUE(exists) << c.Typed;
        EXPECT_EQ(host, c.Host) << c.Typed;
      }
    }
  };
  // Nothing listed yet; the alias comes last, as it lists the folder.
  check({{"MIXED.FNT", ""}, {"LONGMIXED.FNT", ""}, {"NEW.FNT", ""}, {"Mixed.fnt", "Mixed.fnt"},
         {"LONGFI~1.FNT", "longfilename.fnt"}});
  check({{"MIXED.FNT", "Mixed.fnt"}, {"LONGMIXED.FNT", "LongMixed.fnt"},
         {"\x90T\x90.FNT", "\xc3\x89t\xc3\xa9.fnt"},  // ETE with acute accents, in code page 437
         {"NEW.FNT", ""}});
}

// The folder gives search (x) permission but no listing to others, and the names are
// read as nobody: what needs a listing is not found.
TEST_F(DosNames, NamesSpeltOnTheHostNeedNoListing) {
  for (const char* name : {"small.fnt", "BIG.FNT", "Mixed.fnt", "long name.fnt", "Long Mixed.fnt"})
    Temp.Write(name, name);
  std::filesystem::permissions(Temp.Path, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec);
  struct Case {
    const char* Typed;
    const char* Read;
  };
  static const Case cases[] = {
      {"small.fnt", "small.fnt"},   {"SMALL.FNT", "small.fnt"},         {"Small.Fnt", "small.fnt"},
      {"big.fnt", "BIG.FNT"},       {"long name.fnt", "long name.fnt"}, {"LONG NAME.FNT", "long name.fnt"},
      {"Long Mixed.fnt", "Long Mixed.fnt"},
      // another spelling, an alias: only a listing can tell
      {"MIXED.FNT", "error 2"},     {"LONGNA~1.FNT", "error 2"},        {"LONG MIXED.FNT", "error 2"},
  };
  int failed = RunAsNobody([] {
    int wrong = 0;
    for (const Case& c : cases) wrong += ReadThrough(c.Typed) != c.Read;
    return wrong;
  });
  EXPECT_EQ(failed, 0);
  // As root the same names read through the listing.
  for (const Case& c : cases)
    if (std::string_view(c.Read) != "error 2") {
      EXPECT_EQ(ReadThrough(c.Typed), c.Read) << c.Typed;
    }
  EXPECT_EQ(ReadThrough("MIXED.FNT"), "Mixed.fnt");
}

// A search in a folder whose stamp is unchanged walks the kept listing: after the
// first search the folder is made unreadable to others, and nobody searches again.
TEST_F(DosNames, AnUnchangedFolderIsNotListedAgain) {
  using std::chrono::minutes;
  auto setTime = [&](std::filesystem::file_time_type::duration ago) {
    std::filesystem::last_write_time(Temp.Path, std::filesystem::file_time_type::clock::now() - ago);
  };
  auto searchAsNobody = [] {
    return RunAsNobody([] { return static_cast<int>(FindAll("*.FNT", 0).size()); });
  };
  Temp.Write("long name.fnt", "");
  Temp.Write("A.FNT", "");
  std::filesystem::permissions(Temp.Path, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec);
  setTime(minutes(60));
  EXPECT_EQ(FindAll("*.FNT", 0).size(), 2u);
  EXPECT_EQ(searchAsNobody(), 2) << "listed again";
  // A change of the folder's time: listed afresh, which nobody cannot.
  setTime(minutes(30));
  EXPECT_EQ(searchAsNobody(), 0);
  // Listed when the folder had only just changed: a change in the same clock tick
  // would not show in its time, so the listing holds only for a moment.
  setTime(minutes(0));
  EXPECT_EQ(FindAll("*.FNT", 0).size(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(searchAsNobody(), 0);
}

// Ending a watch costs the kernel milliseconds when the program ends, so a folder
// listed once (a start and F10) is not watched; listed again, it is, and tells what
// came and went.
TEST_F(DosNames, AFolderIsWatchedFromItsSecondListing) {
  Temp.Write("A.FNT", "");
  std::filesystem::create_directory(Temp.Path / "OTHER");
  std::vector<DosListedName> names, came, went;
  // Another folder listed last, whatever inode number this one reuses.
  ASSERT_EQ(DosChangeDirectory("OTHER"), DosOk);
  ASSERT_EQ(DosListCurrentDirectory(0x31, names), DosOk);
  ASSERT_EQ(DosChangeDirectory(".."), DosOk);
  ASSERT_EQ(DosListCurrentDirectory(0x31, names), DosOk);
  EXPECT_EQ(DosCurrentDirectoryChanges(came, went), DosDirUnwatched);
  ASSERT_EQ(DosListCurrentDirectory(0x31, names), DosOk);
  Temp.Write("B.FNT", "");
  ASSERT_EQ(DosCurrentDirectoryChanges(came, went), DosDirChanged);
  ASSERT_EQ(came.size(), 1u);
  EXPECT_EQ(came[0].Name, "B.FNT");
  EXPECT_TRUE(went.empty());
  // A folder of thousands of names costs more to read again than the watch's end:
  // watched from its first listing.
  std::filesystem::create_directory(Temp.Path / "MANY");
  ASSERT_EQ(DosChangeDirectory("MANY"), DosOk);
  auto folderBytes = [] {
    struct stat st {};
    return stat(".", &st) == 0 ? st.st_size : off_t{0};
  };
  for (int i = 0; folderBytes() < 65536 && i < 20000; ++i) Temp.Write("MANY/F" + std::to_string(i) + ".FNT", "");
  ASSERT_GE(folderBytes(), 65536);
  ASSERT_EQ(DosListCurrentDirectory(0x31, names), DosOk);
  Temp.Write("MANY/NEW.FNT", "");
  EXPECT_EQ(DosCurrentDirectoryChanges(came, went), DosDirChanged);
}

TEST_F(DosNames, AliasNumbersGrowAndShortenTheBasis) {
  for (int i = 0; i < 11; ++i) Temp.Write("LongFileName" + std::to_string(i) + ".fnt", std::to_string(i));
  std::vector<std::string> names = Names(FindAll("*.FNT", 0));
  std::vector<std::string> expected;
  for (int i = 1; i <= 9; ++i) expected.push_back("LONGFI~" + std::to_string(i) + ".FNT");
  expected.push_back("LONGF~10.FNT");
  expected.push_back("LONGF~11.FNT");
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  // Host order decides the numbers: LongFileName0 < LongFileName1 < LongFileName10 < ...
  EXPECT_EQ(ReadThrough("LONGFI~1.FNT"), "0");
  EXPECT_EQ(ReadThrough("LONGFI~3.FNT"), "10");
  EXPECT_EQ(ReadThrough("LONGF~11.FNT"), "9");
  // The same directory content always gives the same aliases.
  EXPECT_EQ(AliasMap(), AliasMap());
}

TEST_F(DosNames, ManyNamesOfOneBasisGetUniqueAliases) {
  // 1,200 names sharing their first letters: the number grows to four digits and
  // the basis gives way to it.
  constexpr int Count = 1200;
  for (int i = 0; i < Count; ++i) Temp.Write("longfontname " + std::to_string(100000 + i) + ".fnt", std::to_string(i));
  std::vector<std::string> names = Names(FindAll("*.FNT", 0));
  ASSERT_EQ(names.size(), static_cast<size_t>(Count));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  auto has = [&](const std::string& n) { return std::binary_search(names.begin(), names.end(), n); };
  for (const char* alias : {"LONGFO~1.FNT", "LONGFO~9.FNT", "LONGF~10.FNT", "LONGF~99.FNT", "LONG~100.FNT",
                            "LONG~999.FNT", "LON~1000.FNT", "LON~1200.FNT"})
    EXPECT_TRUE(has(alias)) << alias;
  EXPECT_FALSE(has("LON~1201.FNT"));
  // Host order decides the numbers.
  EXPECT_EQ(ReadThrough("LONGFO~1.FNT"), "0");
  EXPECT_EQ(ReadThrough("LONG~100.FNT"), "99");
  EXPECT_EQ(ReadThrough("LON~1200.FNT"), "1199");
}

TEST_F(DosNames, CodePage437AndUtf8NamesStandForEachOther) {
  // Host names as the layer shows them.
  struct Shown {
    const char* Host;
    const char* Dos;
  };
  const Shown shown[] = {
      {"café.fnt", "CAF\x90.FNT"},       // é has the capital É (90h)
      {"ÄRGER.FNT", "\x8ERGER.FNT"},     // upper case already
      {"naïve.fnt", "NA\x8BVE.FNT"},      // ï has no capital in the code page: it stays
      {"ñu.fon", "\xA5U.FON"},
      {"αx.fnt", "\xE0X.FNT"},           // Greek alpha (E0h)
      {"łódź.fnt", "_\xA2" "D_~1.FNT"},  // ł and ź are not in the code page
      {"bad\xFF.fnt", "BAD_~1.FNT"},      // not UTF-8 at all
  };
  for (const Shown& c : shown) Temp.Write(c.Host, c.Host);
  std::map<std::string, std::string> expected;
  for (const Shown& c : shown) expected[c.Dos] = c.Host;
  EXPECT_EQ(AliasMap(), expected);
  for (const Shown& c : shown) EXPECT_EQ(ReadThrough(c.Dos), c.Host) << c.Host;
  // What the code page lacks is no wildcard that a typed name could match.
  EXPECT_EQ(ReadThrough("?\xA2" "D?.FNT"), "error 2");
  EXPECT_EQ(ReadThrough("BAD?.FNT"), "error 2");

  // Names given in code page 437 are created in UTF-8, and list back as given.
  struct Created {
    const char* Dos;
    const char* Host;
  };
  const Created created[] = {
      {"\x90T\x90.FNT", "ÉTÉ.FNT"},
      {"CR\x88ME.FON", "CRêME.FON"},
      {"\xE1\xE2.FNT", "ßΓ.FNT"},
  };
  for (const Created& c : created) {
    DosHandle h;
    ASSERT_EQ(DosCreate(c.Dos, 0, h), DosOk) << c.Host;
    DosClose(h);
    EXPECT_TRUE(std::filesystem::exists(Temp.Path / c.Host)) << c.Host;
    EXPECT_EQ(Names(FindAll(c.Dos, 0)), std::vector<std::string>{c.Dos}) << c.Host;
  }

  // Host text entering a program (a command line) becomes code page 437 where it can.
  const std::pair<const char*, const char*> words[] = {
      {"/tmp/café.fnt", "\\tmp\\caf\x82.fnt"},
      {"łódź.fnt", "łódź.fnt"},  // kept as typed: it still reaches the host name
  };
  for (auto [host, dos] : words) EXPECT_EQ(DosNameFromHost(host), dos) << host;
  EXPECT_EQ(ReadThrough(DosNameFromHost("łódź.fnt")), "łódź.fnt");
  EXPECT_EQ(ReadThrough(DosNameFromHost("CAFÉ.FNT")), "café.fnt");
}

TEST_F(DosNames, CurrentDirectoryNameFollowsSearchesAndWrites) {
  std::filesystem::create_directories(Temp.Path / "Long Directory b");
  ASSERT_EQ(DosChangeDirectory("LONGDI~1"), DosOk);
  std::string top = CurrentDirectory();
  ASSERT_EQ(top.substr(top.size() - 9), "\\LONGDI~1");
  top.resize(top.size() - 9);
  // A sibling that sorts first takes ~1 from this directory: a new search sees it.
  std::filesystem::create_directories(Temp.Path / "Long Directory a");
  DosSearch s;
  DosFindFirst("*.*", 0x10, s);
  EXPECT_EQ(CurrentDirectory(), top + "\\LONGDI~2");
  // A write through the layer beside it does too.
  std::filesystem::remove(Temp.Path / "Long Directory a");
  DosHandle h;
  ASSERT_EQ(DosCreate("..\\NEW.FNT", 0, h), DosOk);
  DosClose(h);
  EXPECT_EQ(CurrentDirectory(), top + "\\LONGDI~1");
}

TEST_F(DosNames, PathsResolveComponentByComponent) {
  Temp.Write("Long Directory/inner file.txt", "inner");
  Temp.Write("Long Directory/Sub/x.fnt", "x");
  Temp.Write("top.fnt", "top");
  Temp.Write("plain", "plain");
  std::string here = "C:\\" + CurrentDirectory();
  struct Case {
    std::string Name;
    std::string Expected;
  };
  const Case cases[] = {
      {"LONGDI~1\\INNERF~1.TXT", "inner"},
      {"longdi~1\\innerf~1.txt", "inner"},
      {"Long Directory/inner file.txt", "inner"},  // host names as typed
      {"LONG DIRECTORY\\INNER FILE.TXT", "inner"},
      {"LONGDI~1\\\\SUB\\X.FNT", "x"},  // a doubled backslash is passed over
      {"LONGDI~1\\.\\SUB\\..\\..\\TOP.FNT", "top"},
      {"C:TOP.FNT", "top"},
      {"c:" + here.substr(2) + "\\TOP.FNT", "top"},
      {Temp.Path.string() + "/top.fnt", "top"},
      {"PLAIN.", "plain"},
      {"TOP.", "error 2"},
      {"MISSING.FNT", "error 2"},
      {"MISSING\\TOP.FNT", "error 3"},
      {"TOP.FNT\\X.FNT", "error 3"},  // a file as a directory part
      {"D:\\TOP.FNT", "error 3"},
      {"A:TOP.FNT", "error 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadThrough(c.Name), c.Expected) << c.Name;
}

TEST_F(DosNames, HostPathKeepsAMissingLastComponentAsGiven) {
  std::filesystem::create_directory(Temp.Path / "Long Directory");
  std::string host;
  ASSERT_EQ(DosHostPath("longdi~1\\New.Fnt", host), DosOk);
  EXPECT_EQ(host, (Temp.Path / "Long Directory" / "New.Fnt").string());
  EXPECT_EQ(DosHostPath("NOWHERE\\New.Fnt", host), DosPathNotFound);
  ASSERT_EQ(DosHostPath("C:\\", host), DosOk);
  EXPECT_EQ(host, "/");
  EXPECT_EQ(DosNameFromHost("/tmp/a/b.fnt"), "\\tmp\\a\\b.fnt");
}

TEST_F(DosNames, CurrentDirectoryIsShownInDosNames) {
  std::string top = CurrentDirectory();
  EXPECT_NE(top.find("GLYFTE~"), std::string::npos) << top;
  std::filesystem::create_directories(Temp.Path / "Long Directory" / "sub");
  ASSERT_EQ(DosChangeDirectory("longdi~1\\SUB"), DosOk);
  EXPECT_EQ(CurrentDirectory(), top + "\\LONGDI~1\\SUB");
  ASSERT_EQ(DosChangeDirectory(".."), DosOk);
  EXPECT_EQ(CurrentDirectory(), top + "\\LONGDI~1");
  EXPECT_EQ(DosChangeDirectory("NOWHERE"), DosPathNotFound);
  Temp.Write("file.txt", "");
  EXPECT_EQ(DosChangeDirectory("..\\FILE.TXT"), DosPathNotFound);

  std::string drive3;
  EXPECT_EQ(DosCurrentDirectory(3, drive3), DosOk);
  EXPECT_EQ(drive3, top + "\\LONGDI~1");
  EXPECT_EQ(DosCurrentDirectory(1, drive3), DosInvalidDrive);
  EXPECT_EQ(DosCurrentDirectory(4, drive3), DosInvalidDrive);
  EXPECT_EQ(DosCurrentDrive(), 2);

  ASSERT_EQ(DosChangeDirectory("\\"), DosOk);
  EXPECT_EQ(CurrentDirectory(), "");
}

class DosSearchTest : public DosNames {
 protected:
  void SetUp() override {
    Temp.Write("plain.fnt", "12345");
    Temp.Write("locked.fnt", "");
    chmod((Temp.Path / "locked.fnt").c_str(), 0444);
    Temp.Write(".hidden.fnt", "");
    Temp.Write("noext", "");
    Temp.Write("FONTS.OLD/inner.fnt", "");
    Temp.Write(".git/config", "");
  }
};

TEST_F(DosSearchTest, MaskDecidesWhichEntriesShow) {
  auto attrs = [](const std::vector<Found>& found) {
    std::map<std::string, int> out;
    for (const Found& f : found) out[f.Name] = f.Attr;
    return out;
  };
  // The shell's scan: no hidden entries, directories with "." and ".." first.
  std::vector<Found> listing = FindAll("*.*", 0x31);
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing[0].Name, ".");
  EXPECT_EQ(listing[1].Name, "..");
  EXPECT_EQ(
      attrs(listing),
      (std::map<std::string, int>{
          {".", 0x10}, {"..", 0x10}, {"FONTS.OLD", 0x10}, {"LOCKED.FNT", 0x21}, {"NOEXT", 0x20}, {"PLAIN.FNT", 0x20}}));
  EXPECT_EQ(attrs(FindAll("*.*", 0)),
            (std::map<std::string, int>{{"LOCKED.FNT", 0x21}, {"NOEXT", 0x20}, {"PLAIN.FNT", 0x20}}));
  EXPECT_EQ(
      attrs(FindAll("*.*", 0x02)),
      (std::map<std::string, int>{{"HIDDEN~1.FNT", 0x22}, {"LOCKED.FNT", 0x21}, {"NOEXT", 0x20}, {"PLAIN.FNT", 0x20}}));
  // A hidden directory needs both bits.
  EXPECT_EQ(attrs(FindAll("*.*", 0x10)).count("GIT~1"), 0u);
  EXPECT_EQ(attrs(FindAll("*.*", 0x12)).at("GIT~1"), 0x12);
}

// The shell's list reads names without a stat of each; it finds what a search finds,
// with the same directory bits, links followed and dangling ones left out.
TEST_F(DosSearchTest, ListingWithoutStatsFindsWhatASearchFinds) {
  std::filesystem::create_directory_symlink(Temp.Path / "FONTS.OLD", Temp.Path / "to fonts");
  std::filesystem::create_symlink(Temp.Path / "plain.fnt", Temp.Path / "TO.FNT");
  std::filesystem::create_symlink(Temp.Path / "missing.fnt", Temp.Path / "DANGLING.FNT");
  for (uint8_t mask : {uint8_t{0x31}, uint8_t{0x33}, uint8_t{0x00}}) {
    std::map<std::string, int> searched, listed;
    for (const Found& f : FindAll("*.*", mask))
      if (f.Name != ".") searched[f.Name] = f.Attr & (DosAttrDirectory | DosAttrHidden);
    std::vector<DosListedName> names;
    ASSERT_EQ(DosListCurrentDirectory(mask, names), DosOk);
    for (const DosListedName& n : names) listed[n.Name] = n.Attr & (DosAttrDirectory | DosAttrHidden);
    EXPECT_EQ(listed, searched) << "mask " << int(mask);
  }
  // The rest of an entry, as the search reports it.
  DosSearch examined, searched;
  ASSERT_EQ(DosFindFirst("TO.FNT", 0, searched), DosOk);
  ASSERT_EQ(DosExamine("TO.FNT", examined), DosOk);
  EXPECT_EQ(examined.Attr, searched.Attr);
  EXPECT_EQ(examined.Size, 5u);
  EXPECT_EQ(examined.Date, searched.Date);
  EXPECT_EQ(examined.File.Inode, searched.File.Inode);
  EXPECT_EQ(examined.File.HostName, "TO.FNT");
  EXPECT_EQ(DosExamine("gone.fnt", examined), DosFileNotFound);
}

TEST_F(DosSearchTest, PatternsFollowDosRules) {
  struct Case {
    const char* Pattern;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {"*.FNT", {"LOCKED.FNT", "PLAIN.FNT"}},
      {"*.fnt", {"LOCKED.FNT", "PLAIN.FNT"}},
      {"*", {".", "..", "NOEXT"}},
      {"P????.*", {"PLAIN.FNT"}},
      {"PLAIN.FNT", {"PLAIN.FNT"}},
      {"NOEXT.*", {"NOEXT"}},
      {"FONTS.OLD\\*.*", {".", "..", "INNER.FNT"}},
      {"fonts.old/..\\PL*.FNT", {"PLAIN.FNT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(FindAll(c.Pattern, 0x10)), c.Expected) << c.Pattern;
}

TEST_F(DosSearchTest, SearchReportsSizeDateAndEnd) {
  timespec times[2] = {{0, UTIME_OMIT}, {732205820, 0}};  // 15 Mar 1993 14:30:20 UTC
  utimensat(AT_FDCWD, "plain.fnt", times, 0);
  DosSearch s;
  ASSERT_EQ(DosFindFirst("PLAIN.FNT", 0, s), DosOk);
  EXPECT_EQ(s.Size, 5u);
  EXPECT_EQ(s.Date, (13 << 9) | (3 << 5) | 15);
  EXPECT_EQ(s.Time, (14 << 11) | (30 << 5) | 10);
  EXPECT_EQ(DosFindNext(s), DosNoMoreFiles);
  EXPECT_EQ(DosFindNext(s), DosNoMoreFiles);
  EXPECT_EQ(DosFindFirst("*.XYZ", 0x31, s), DosNoMoreFiles);
  EXPECT_EQ(DosFindFirst("NOWHERE\\*.*", 0x31, s), DosPathNotFound);
  EXPECT_EQ(DosFindFirst("D:\\*.*", 0x31, s), DosPathNotFound);
}

TEST(DosSearchRoot, RootHasNoDotEntries) {
  std::vector<std::string> names = Names(FindAll("C:\\*.*", 0x31));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "TMP"), 1);
}

}  // namespace
