// A file that goes away (or turns into something that is not a file) after the list
// was read and before the key that acts on it: the action refuses with a message, the
// program goes on, and the list is read again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/pc.h"
#include "loopstart.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"

namespace {

// The main loop over the temporary directory, with A.FNT highlighted once the list
// is drawn; then change() runs, unseen by the folder's time, and the keys are given.
// Returns the exit code (124 when the loop waited for a key after the last one).
int ActOnChangedFile(void (*change)(const std::filesystem::path&), const std::filesystem::path& dir,
                     std::string_view keys) {
  HideChangesFromTheFolderTime(dir);
  EXPECT_EQ(StartMainLoop("Down"), 124);
  EXPECT_EQ(CurrentFile, "A.FNT");
  change(dir / "A.FNT");
  HideChangesFromTheFolderTime(dir);
  TestKeys(keys);
  return TestRun([] { MainLoop(); });
}

}  // namespace

TEST(VanishedFile, ActionsReportItAndTheLoopGoesOn) {
  struct Change {
    const char* What;
    void (*Apply)(const std::filesystem::path&);
    const char* Message;
  };
  const Change changes[] = {
      {"removed", [](const std::filesystem::path& p) { std::filesystem::remove(p); },
       "File A.FNT is gone; the list is read again."},
      {"replaced by a directory",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       "A.FNT now names another file; the list is read again."},
      {"replaced by a named pipe",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
       },
       "A.FNT now names another file; the list is read again."},
  };
  for (const Change& change : changes) {
    for (const char* key : {"Enter", "F3", "F4", "F5", "F6", "F8"}) {
      SCOPED_TRACE(std::string(key) + " on a file " + change.What);
      TempDir dir;
      dir.Write("A.FNT", std::string(256 * 16, '\x55'));
      TestPcStart();
      auto before = Video.CharGen;  // as every run below starts
      int code = ActOnChangedFile(change.Apply, dir.Path, key);
      EXPECT_EQ(code, 124) << "the program stopped";
      EXPECT_TRUE(ScreenShows(change.Message));
      EXPECT_TRUE(Video.CharGen == before) << "the generator changed";
      // The message box takes a key; then the main screen is back and usable.
      TestKeys("x Down");
      EXPECT_EQ(TestRun([] { MainLoop(); }), 124);
      EXPECT_TRUE(ScreenShows("Exit from program"));
    }
  }
}
