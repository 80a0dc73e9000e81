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
  ShowQuestion(" Press ~Y~ if file ", name, "|   must be deleted, or|\t~ESC~ to terminate.");
  RedrawFlag = 1;
  RescanFlag = 1;

  LastKey = ReadKeyCode();
  if (LastKey >= 'a' && LastKey <= 'z') LastKey = static_cast<uint8_t>(LastKey - 'a' + 'A');
  if (LastKey != 'Y') return;
  if (!ListedFileHolds(name)) return;
  if (DosDelete(name) == DosOk) return;
  ShowMessage("I cannot delete file ", name, "");
  // The next key is left for the main loop.
  KbdWaitForKey();
}
