/*
 * Tests the delete prompt. Each test writes a file into a temporary folder, queues keystrokes,
 * runs DeleteFile through TestRun, and then checks the folder, the screen cells, LastKey, the
 * redraw and rescan flags and how many keys are left. SetUp starts a fresh test PC and clears
 * shell state and both flags before each test. TearDown frees the entry list that AddEntry fills.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "fileops/fileops.h"
#include "host/dos.h"
#include "list/entries.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

struct DeleteTest : ::testing::Test {
  TempDir Dir;
  void SetUp() override {
    TestPcStart();
    ResetShellState();
    RedrawFlag = 0;
    RescanFlag = 0;
  }
  void TearDown() override { FreeEntries(); }
  // The keys are queued before the run so that DeleteFile reads them as typed answers; the result
  // is TestRun's code, which every test here expects to be -1.
  int Delete(std::string_view name, std::string_view keys) {
    TestKeys(keys);
    return TestRun([&] { DeleteFile(name); });
  }
};

TEST_F(DeleteTest, OneKeyDecides) {
  struct Case {
    const char* Keys;
    bool Deleted;
    uint8_t LastKey;  // the answer, upper-cased
  } cases[] = {{"y", true, 'Y'},     {"Y", true, 'Y'},    {"N", false, 'N'},
               {"n", false, 'N'},    {"Esc", false, 27},  {"Enter", false, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Dir.Write("A.FNT", "a");
    // The flags are cleared for each case, because SetUp runs once per test; otherwise the
    // previous case's 1s would pass these checks.
    RedrawFlag = RescanFlag = 0;
    EXPECT_EQ(Delete("A.FNT", c.Keys), -1);
    EXPECT_EQ(fs::exists(Dir.Path / "A.FNT"), !c.Deleted);
    EXPECT_EQ(LastKey, c.LastKey);
    EXPECT_EQ(RedrawFlag, 1);
    EXPECT_EQ(RescanFlag, 1);
    EXPECT_EQ(TestKeysLeft(), 0) << "one key only";
  }
}

TEST_F(DeleteTest, PromptShowsTheNameAsItStands) {
  Dir.Write("mylongname.fnt", "a");
  EXPECT_EQ(Delete("MYLONG~1.FNT", "n"), -1);
  // The prompt shows the short name as it was passed, not the long name of the file on disk.
  EXPECT_EQ(ScreenChars(21, 9, 32), " Press Y if file MYLONG~1.FNT   ");
  EXPECT_EQ(ScreenChars(21, 10, 22), "   must be deleted, or");
  EXPECT_EQ(ScreenChars(21, 11, 25), "        ESC to terminate.");
  EXPECT_EQ(ScreenAttr(28, 9), 0x74) << "Y in red";
  EXPECT_EQ(ScreenAttr(29, 11), 0x74) << "ESC in red";
  EXPECT_EQ(ScreenAttr(22, 9), 0x70);
  EXPECT_EQ(Markup.Mode, IntensityMode);
  EXPECT_EQ(Markup.Highlight, 0);
}

TEST_F(DeleteTest, AnExtendedKeyAnswersNoWhole) {
  Dir.Write("A.FNT", "a");
  // Up is an extended key, and LastKey ends at 0; the following read of 'x' shows that Up's second
  // code was taken too.
  EXPECT_EQ(Delete("A.FNT", "Up x"), -1);
  EXPECT_TRUE(fs::exists(Dir.Path / "A.FNT"));
  EXPECT_EQ(LastKey, 0);
  EXPECT_EQ(ReadKeyCode(), 'x') << "Up's scan code ('H') must not reach the main loop";
}

TEST_F(DeleteTest, ReadOnlyFileIsKeptAndTheSecondKeyLeftForTheMainLoop) {
  Dir.Write("RO.FNT", "kept");
  fs::permissions(Dir.Path / "RO.FNT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Y answers the prompt, x closes the error box, and z stays queued for the main loop.
  EXPECT_EQ(Delete("RO.FNT", "Y x z"), -1);
  EXPECT_EQ(Dir.Read("RO.FNT"), "kept");
  EXPECT_NE(ScreenRowText(11).find(" I cannot delete file RO.FNT"), std::string::npos);
  EXPECT_NE(ScreenRowText(12).find(" Read-only file."), std::string::npos) << "the box says why";
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'z');
}

TEST_F(DeleteTest, AFileGoneMeanwhileIsNoReadOnlyFileButAGoneOne) {
  EXPECT_EQ(Delete("GONE.FNT", "Y x z"), -1);
  EXPECT_NE(ScreenRowText(11).find(" I cannot delete file GONE.FNT"), std::string::npos);
  EXPECT_NE(ScreenRowText(12).find(" No such file or folder."), std::string::npos);
}

TEST_F(DeleteTest, AFolderNotWritableIsSaidToBeSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  Dir.Write("IN.FNT", "kept");
  fs::permissions(Dir.Path, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(Delete("IN.FNT", "Y x z"), -1);
  // Write permission is given back before the file is read.
  fs::permissions(Dir.Path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Dir.Read("IN.FNT"), "kept");
  EXPECT_NE(ScreenRowText(12).find(" Folder not writable."), std::string::npos);
}

TEST_F(DeleteTest, DirectoryIsLeftAlone) {
  fs::create_directory(Dir.Path / "SUB");
  // The entry marks SUB as a directory, so DeleteFile asks nothing: the key stays queued and
  // neither flag is set.
  AddEntry({DosAttrDirectory, 0, 0, "SUB"});
  EXPECT_EQ(Delete("SUB", "y"), -1);
  EXPECT_TRUE(fs::is_directory(Dir.Path / "SUB"));
  EXPECT_EQ(TestKeysLeft(), 1);
  EXPECT_EQ(RedrawFlag, 0);
  EXPECT_EQ(RescanFlag, 0);
}

}  // namespace
