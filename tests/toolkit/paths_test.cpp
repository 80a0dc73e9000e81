/*
 * Tests ExpandPath, which turns a DOS file name into a full upper-case path. Relative names
 * resolve against the current directory, and "." and ".." components fold without climbing past
 * the root. A drive letter with no such drive expands from its root. The fixture makes TEMP\FONTS
 * current and keeps its full name and its parent's to build the expected results.
 */
#include "toolkit/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/dos.h"
#include "support/testpc.h"

namespace {

struct ExpandCase {
  std::string Name;
  std::string Expected;
};

// Working in TEMP\FONTS (TEMP being the test's temporary directory as DOS names it).
class ExpandPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(Temp.Path / "FONTS");
    ASSERT_EQ(DosChangeDirectory("FONTS"), DosOk);
    std::string dir;
    ASSERT_EQ(DosCurrentDirectory(0, dir), DosOk);
    Fonts = "C:\\" + dir;
    // Parent drops the last component, so C:\X\FONTS gives C:\X.
    Parent = Fonts.substr(0, Fonts.rfind('\\'));
  }
  TempDir Temp;
  std::string Fonts, Parent;
};

TEST_F(ExpandPathTest, ResolvesAgainstTheCurrentDirectory) {
  ASSERT_EQ(Fonts.substr(Fonts.size() - 6), "\\FONTS");
  // A trailing "\." goes away with its separator, while an empty name or a bare drive keeps a
  // trailing backslash.
  const ExpandCase cases[] = {
      {"font.fnt", Fonts + "\\FONT.FNT"},
      {"C:FONT.FNT", Fonts + "\\FONT.FNT"},
      {"c:font.fnt", Fonts + "\\FONT.FNT"},
      {".\\A.FNT", Fonts + "\\A.FNT"},
      {"..\\old.fnt", Parent + "\\OLD.FNT"},
      {"sub\\..\\x", Fonts + "\\X"},
      {"sub\\.\\x\\.", Fonts + "\\SUB\\X"},
      {"", Fonts + "\\"},
      {"C:", Fonts + "\\"},
      {"..", Parent},
      {"a:", "A:\\"},  // no such drive: its root
      {"a:x.fnt", "A:\\X.FNT"},
      {"1:x", "1:\\X"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(ExpandPath(c.Name), c.Expected) << '"' << c.Name << '"';
}

TEST_F(ExpandPathTest, AbsoluteNamesKeepTheirShape) {
  // Climbing past the root stops there, and a leading backslash takes the current drive, C.
  const ExpandCase cases[] = {
      {"C:\\..\\X", "C:\\X"},
      {"\\..\\..\\x", "C:\\X"},
      {"C:\\.", "C:\\"},
      {"C:\\..", "C:\\"},
      {"\\\\server\\share", "C:\\\\SERVER\\SHARE"},  // a doubled backslash stays
      {"D:\\BACKUP\\", "D:\\BACKUP\\"},
      {"d:\\a\\b\\..\\..\\..\\z", "D:\\Z"},
      {"C:\\A\\\\..\\B", "C:\\A\\B"},  // ".." takes the empty component
      {"C:\\A\\B\\.\\", "C:\\A\\B\\"},
      {"C:\\fonts\\caf\x82.fnt", "C:\\FONTS\\CAF\x82.FNT"},  // only a to z change case
      {"C:\\A*?.FN", "C:\\A*?.FN"},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(ExpandPath(c.Name), c.Expected) << '"' << c.Name << '"';
}

TEST(ExpandPathRoot, AtTheRootNoSeparatorIsDoubled) {
  TempDir temp;
  ASSERT_EQ(DosChangeDirectory("C:\\"), DosOk);
  EXPECT_EQ(ExpandPath("font.fnt"), "C:\\FONT.FNT");
  EXPECT_EQ(ExpandPath(""), "C:\\");
  EXPECT_EQ(ExpandPath(".."), "C:\\");
}

}  // namespace
