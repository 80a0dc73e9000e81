#pragma once
// Support for the shell tests: the program or its main loop started on a fresh PC
// with a key script.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "host/dos.h"
#include "host/pc.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"

// A fresh PC with the keys to come and no directory list yet, as the program starts.
inline void FreshStart(std::string_view keys, AdapterKind kind = AdapterVga) {
  TestPcStart(kind);
  TestKeys(keys);
  ResetShellState();
}

// The main loop from its start over the working directory, listed by name; returns
// the exit code (124 when it waited for a key after the last one).
inline int StartMainLoop(std::string_view keys) {
  FreshStart(keys);
  return TestRun([] {
    ExitFlag = 0;
    RescanFlag = 1;
    RedrawFlag = 1;
    EntryComparator = NameLess;
    MainLoop();
  });
}

// Sets a folder's modification time to one fixed instant long past. Called before
// the list is read and again after a change, it hides the change from the list's
// check on each key, as a change made just after the key is hidden; the MS-DOS layer
// forgets what it kept, as after a write through it, and reads the folder afresh, and
// drops its watch of the folder, so that only the folder's time could tell the list.
// Then only the actions' own checks stand between a key and the file.
inline void HideChangesFromTheFolderTime(const std::filesystem::path& dir) {
  const timespec times[2] = {{0, UTIME_OMIT}, {978307200, 500}};  // 1 Jan 2001
  utimensat(AT_FDCWD, dir.c_str(), times, 0);
  DosNamesChanged();
}
