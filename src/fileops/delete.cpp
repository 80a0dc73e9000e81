// Delete file (F8) after a one-key confirmation.
#include <cerrno>
#include <string>

#include "fileops/fileops.h"
#include "host/dos.h"
#include "host/pc.h"
#include "list/listed.h"
#include "toolkit/toolkit.h"

void DeleteFile(std::string_view name) {
  if (HighlightedIsFolder()) return;
  ShowQuestion(" Press ~Y~ if file ", name, "|   must be deleted, or|\t~ESC~ to terminate.");
  RedrawFlag = 1;
  RescanFlag = 1;

  LastKey = ReadKeyCode();
  // An extended key answers no as a whole: its scan code must not reach the main loop.
  if (LastKey == 0) ReadKeyCode();
  LastKey = AsciiUpper(LastKey);
  if (LastKey != 'Y') return;
  if (!ListedFileHolds(name)) return;
  const uint16_t failed = DosDelete(name);
  if (failed == DosOk) return;
  // The read-only attribute is the refusal a user can lift, so the box names it;
  // otherwise the host's reason (a folder not writable, a file gone meanwhile).
  const std::string_view reason = DosErrorWords(failed);
  DosSearch found;
  const bool readOnly =
      DosFindFirst(name, DosAttrHidden | DosAttrSystem, found) == DosOk && (found.Attr & DosAttrReadOnly) != 0;
  const std::string_view words = readOnly ? HostErrorWords(EPERM) : reason;
  ShowMessage("I cannot delete file ", name, words.empty() ? std::string() : "| " + std::string(words));
  // The next key is left for the main loop.
  KbdWaitForKey();
}
