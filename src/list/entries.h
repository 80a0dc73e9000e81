#pragma once
// The records of the directory list: made one by one and freed together.
#include <vector>

#include "state/state.h"

// A record on the heap; running out of memory ends the program with run-time error 203.
DirEntry* NewEntry(DirEntry entry);
void AddEntry(DirEntry entry);
void FreeEntries(std::vector<DirEntry*>& list = Entries);
