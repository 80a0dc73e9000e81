// Delete file (F8) after a one-key confirmation.
#include <string>

#include "fileops/fileops.h"
#include "host/dos.h"
#include "host/pc.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

void DeleteFile(std::string_view name) {
  const DirEntry* entry = HighlightedEntry();
  if (entry != nullptr && (entry->Attr & DosAttrDirectory)) return;
  SetWindow(1, 1, 80, 25);
  SetBackground(7);
  SetTextColor(0);
  DrawBox(20, 8, 56, 12, SingleBox, 0);
  ClearWindow();
  ResetHighlight();
  SetMarkupMode(ColourMode);
  // The name goes in as it stands: a "~" in an alias must show.
  WriteMarkup(" Press ~Y~ if file ");
  WriteText(name);
  WriteMarkup("|   must be deleted, or|\t~ESC~ to terminate.");
  SetMarkupMode(IntensityMode);
  RedrawFlag = 1;
  RescanFlag = 1;

  LastKey = ReadKeyCode();
  if (LastKey >= 'a' && LastKey <= 'z') LastKey = static_cast<uint8_t>(LastKey - 'a' + 'A');
  if (LastKey != 'Y') return;
  if (DosDelete(name) == DosOk) return;
  ShowMessage("I cannot delete file ", name, "");
  // The next key is left for the main loop.
  KbdWaitForKey();
}
