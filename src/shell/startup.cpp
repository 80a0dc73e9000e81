// Program entry of GLYFDESK: start-up and shutdown.
#include <algorithm>
#include <string>

#include "fonts/fonts.h"
#include "host/dos.h"
#include "host/pc.h"
#include "host/replace.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

void TellRolledBackFiles() {
  for (const std::string& path : TakeRolledBackFiles()) {
    std::string shown = DosShownName(path);
    std::replace(shown.begin(), shown.end(), '/', '\\');
    if (shown.front() == '\\') shown.insert(0, std::string(1, static_cast<char>('A' + DosCurrentDrive())) + ":");
    ShowMessage("Writing ", ShortenPath(shown, 40), " was cut short;| its old content is back.");
    RedrawFlag = 1;
  }
}

int GlyfDeskMain(int argc, const char* const* argv) {
  StartConsole();
  ResetHighlight();
  SetMarkupMode(IntensityMode);
  AdapterClass = DetectAdapter();
  SaveCursorShape();

  MatrixWidth = 8;
  if (AdapterClass == ClassEga) {
    MatrixHeight = 14;
  } else if (AdapterClass == ClassMcga || AdapterClass == ClassVga) {
    MatrixHeight = 16;
  } else {
    ShowMessage("I need an EGA, VGA or MCGA!");
    ShowCursor();
    return 0;
  }

  ExitFlag = 0;
  NoShadowFlag = 1;
  LoadBuiltInFont(false);
  // A run killed while it rewrote a file in place left its old content aside: in the
  // temporary folder, or in the file's folder, which for the current one a command
  // line may read before any listing.
  RemoveStaleTemporaryFiles();
  RemoveStaleSaveFiles();
  TellRolledBackFiles();

  ParseCommandLine(argc, argv);
  if (ExitFlag == 1) {
    ShowCursor();
    return 0;
  }

  HideCursor();
  RescanFlag = 1;
  RedrawFlag = 1;
  EntryComparator = NameLess;
  MainLoop();

  ResetScreen();
  ShowCursor();
  FlushKeyboard();
  return 0;
}
