// Output files of the print and create dialogs, written through the MS-DOS layer.
#include "fileops/printout.h"
#include "fonts/fontsave.h"
#include "host/dos.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

bool SaveOutputFile(std::string_view typed, const void* bytes, size_t size) {
  const std::string name = DosNameFromHost(typed);
  DosSearch found;
  // The question box reads a key into LastKey; the dialog's own loop must not see it.
  const uint8_t key = LastKey;
  const bool exists = DosFindFirst(name, DosAttrHidden | DosAttrSystem, found) == DosOk;
  const bool keep = exists && !AskYes(" Press ~Y~ if file ", typed, "|   must be replaced, or|\t~ESC~ to terminate.");
  LastKey = key;
  if (keep) return false;
  DosHandle handle = 0;
  uint32_t done = 0;
  bool written = DosCreate(name, 0, handle) == DosOk;
  if (written) {
    written = DosWrite(handle, bytes, static_cast<uint32_t>(size), done) == DosOk && done == size;
    written = DosClose(handle) == DosOk && written;
    // What a full disk let through is no file to keep.
    if (!written) DosDelete(name);
  }
  if (!written) {
    ShowMessage("Error writing file ", typed, ".");
    return false;
  }
  // The directory holds a new file: the main list must show it.
  RescanFlag = 1;
  return true;
}
