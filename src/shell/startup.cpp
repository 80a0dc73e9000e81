// Program entry of GLYFDESK: start-up, adapter detection and shutdown.
#include "fonts/fonts.h"
#include "host/pc.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

uint8_t DetectAdapter() {
  uint8_t al = 0x00, bl = 0x00;
  VideoDisplayCombination(al, bl);
  if (al == 0x1A) {
    if (bl == 0x07 || bl == 0x08) return ClassVga;
    if (bl >= 0x0A && bl <= 0x0C) return ClassMcga;
  }
  uint16_t cx = 0xFFFF;
  VideoEgaInformation(cx);
  if (cx != 0xFFFF) return ClassEga;
  return VideoReadMode() == 7 ? ClassMono : ClassCga;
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
