// The records of the directory list: made one by one and freed together.
#include "list/entries.h"

#include <new>

#include "host/dos.h"

DirEntry* NewEntry(DirEntry entry) {
  DirEntry* e = new (std::nothrow) DirEntry(std::move(entry));
  if (e == nullptr) RunTimeError(203);
  return e;
}

void AddEntry(DirEntry entry) { Entries.push_back(NewEntry(std::move(entry))); }

// The list goes empty with the records, so that nothing can reach a released one
// before the next scan.
void FreeEntries(std::vector<DirEntry*>& list) {
  for (DirEntry*& e : list) {
    delete e;
    e = nullptr;
  }
  list.clear();
}
