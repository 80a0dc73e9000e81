// Finding things in the main list: PgUp and PgDn move a page, typed letters go to the
// first entry whose name starts with them, and a pause of a second starts anew.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "loopstart.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"

namespace {

struct ListKeysTest : ::testing::Test {
  TempDir Dir;
  void SetUp() override {
    // The list: "..", ALPHA.FNT, BDIR, BETA.FNT, BETTER.FNT, CAT.FNT, D1.FNT .. D8.FNT.
    for (const char* name : {"ALPHA.FNT", "BETA.FNT", "BETTER.FNT", "CAT.FNT", "D1.FNT", "D2.FNT", "D3.FNT",
                             "D4.FNT", "D5.FNT", "D6.FNT", "D7.FNT", "D8.FNT"})
      Dir.Write(name, std::string(4096, '\0'));
    std::filesystem::create_directory(Dir.Path / "BDIR");
  }
  void TearDown() override { FreeEntries(); }
  std::string Highlighted() { return CurrentFile; }
};

TEST_F(ListKeysTest, PagesAndTypedNames) {
  struct Case {
    const char* Keys;
    const char* Entry;
  } cases[] = {
      {"PgDn", "D1.FNT"},          {"PgDn PgDn", "D7.FNT"},      {"PgDn PgDn PgDn", "D8.FNT"},
      {"PgDn PgUp", ".."},         {"Down Down PgUp", ".."},     {"End PgUp", "D2.FNT"},
      {"b", "BDIR"},               {"B e", "BETA.FNT"},          {"b e t t", "BETTER.FNT"},
      {"d 7", "D7.FNT"},           {"c", "CAT.FNT"},             {"x", ".."},
      {"Down Down Down c x", "CAT.FNT"},
      // Another key ends the name: "a" after Down starts one of its own.
      {"b Down a", "ALPHA.FNT"},   {"d Space 7", "D1.FNT"},     {". .", ".."},
  };
  for (const Case& c : cases) {
    // Home first: any key but a character of a name ends what the case before typed.
    ASSERT_EQ(StartMainLoop(std::string("Home ") + c.Keys), 124) << c.Keys;
    EXPECT_EQ(Highlighted(), c.Entry) << c.Keys;
  }
}

TEST_F(ListKeysTest, APauseOfASecondStartsANewName) {
  ASSERT_EQ(StartMainLoop("b e"), 124);
  ASSERT_EQ(Highlighted(), "BETA.FNT");
  // The loop goes on over the same list, the name typed so far kept.
  const auto goOn = [](std::string_view keys) {
    TestKeys(keys);
    return TestRun([] { MainLoop(); });
  };
  ASSERT_EQ(goOn("t t"), 124);
  EXPECT_EQ(Highlighted(), "BETTER.FNT");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  ASSERT_EQ(goOn("c"), 124);
  EXPECT_EQ(Highlighted(), "CAT.FNT");
  // Another folder starts a new name: "b" in BDIR finds nothing there.
  ASSERT_EQ(goOn("Home b d i"), 124);
  EXPECT_EQ(Highlighted(), "BDIR");
  ASSERT_EQ(goOn("Enter b"), 124);
  EXPECT_EQ(Highlighted(), "..");
}

TEST_F(ListKeysTest, SecondHelpPageNamesTheKeys) {
  ASSERT_EQ(StartMainLoop("F1 PgDn"), 124);
  EXPECT_TRUE(ScreenShows("PgUp/PgDn - Move the list a page up / down."));
  EXPECT_TRUE(ScreenShows("Home/End  - Go to the first / last entry."));
  EXPECT_TRUE(ScreenShows("Typing    - Go to the first entry whose name starts with"));
  ASSERT_EQ(StartMainLoop("F1 PgDn x PgDn"), 124);
  EXPECT_EQ(Highlighted(), "D1.FNT") << "the page turned in the help, not in the list";
}

}  // namespace
