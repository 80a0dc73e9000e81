// The shared state and the directory list records.
#include "state/state.h"

uint8_t RedrawFlag = 1;
uint8_t RescanFlag = 1;
uint8_t ExitFlag = 0;
uint8_t NoShadowFlag = 1;
uint8_t LastKey = 0;
std::string CurrentFile;
std::string CurrentDir;

uint8_t AdapterClass = ClassVga;
uint8_t MatrixWidth = 8;
uint8_t MatrixHeight = 16;

// Never destroyed: the entries are freed by FreeEntries alone, and the list must still
// hold them, not a destroyed vector, when the program's end is checked for leaks.
std::vector<DirEntry*>& Entries = *new std::vector<DirEntry*>;
size_t CurrentIndex = 0;
EntryLess EntryComparator = nullptr;

const DirEntry* HighlightedEntry() { return CurrentIndex < Entries.size() ? Entries[CurrentIndex] : nullptr; }

bool HighlightedIsFolder() {
  const DirEntry* entry = HighlightedEntry();
  return entry != nullptr && (entry->Attr & DosAttrDirectory) != 0;
}
