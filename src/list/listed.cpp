// The actions' side of the directory list: entries read in full, and names that
// must still lead to the files listed under them.
#include "list/listed.h"

#include <string>

#include "host/dos.h"
#include "toolkit/toolkit.h"

namespace {

// The listed entry a name as the list shows it stands for, or nullptr.
DirEntry* ListedEntry(std::string_view name) {
  const std::string key = DosUpperCase(name);
  if (CurrentIndex < Entries.size() && Entries[CurrentIndex]->Name == key) return Entries[CurrentIndex];
  for (DirEntry* e : Entries)
    if (e->Name == key) return e;
  return nullptr;
}

// The same host file, under the same name in the folder.
bool SameFile(const DosFileIdentity& a, const DosFileIdentity& b) {
  return DosSameIdentity(a, b) && a.Kind == b.Kind && a.HostName == b.HostName;
}

}  // namespace

void ExamineEntry(DirEntry& entry) {
  if (entry.Examined) return;
  entry.Examined = true;
  DosSearch found;
  // Gone since the scan: the entry stays as read, and an action on it refuses.
  if (DosExamine(entry.File.HostName, found) != DosOk) return;
  entry.Attr = found.Attr;
  entry.DateTime = (uint32_t{found.Date} << 16) | found.Time;
  entry.Size = static_cast<int32_t>(found.Size);
  entry.File = std::move(found.File);
}

bool ListedFileHolds(std::string_view name) {
  DirEntry* listed = ListedEntry(name);
  if (listed == nullptr) return true;
  ExamineEntry(*listed);
  DosFileIdentity now;
  const uint16_t rc = DosNameIdentity(listed->Name, now);
  if (rc == DosOk && SameFile(now, listed->File)) return true;
  // The list goes with the message box: the entry must not be used again.
  const std::string shown = listed->Name;
  RescanFlag = 1;
  RedrawFlag = 1;
  if (rc == DosOk)
    ShowMessage("", shown, " now names another file; the list is read again.");
  else
    ShowMessage("File ", shown, " is gone; the list is read again.");
  return false;
}
