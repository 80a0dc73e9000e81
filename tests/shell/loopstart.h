#pragma once
// Support for the shell tests: the program or its main loop started on a fresh PC
// with a key script.
#include <string_view>

#include "host/pc.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "support/testpc.h"

// A fresh PC with the keys to come and no directory list yet, as the program starts.
inline void FreshStart(std::string_view keys, AdapterKind kind = AdapterVga) {
  TestPcStart(kind);
  TestKeys(keys);
  FreeEntries();
  CurrentIndex = 0;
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
