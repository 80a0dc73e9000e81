#pragma once
// The shared state: the flags and values through which the actions and the main
// loop talk to each other, the adapter class and the current matrix, and the records
// of the directory list with the highlighted entry. Every subsystem reaches it; it
// stands on nothing but the host's types.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dos.h"

extern uint8_t RedrawFlag;    // 1: the next turn redraws the whole main screen
extern uint8_t RescanFlag;    // 1: the next turn rebuilds the directory list
extern uint8_t ExitFlag;      // 1: leave
extern uint8_t NoShadowFlag;  // 0: help and dialog boxes get a shadow (command-line mode)
extern uint8_t LastKey;       // first code ReadKeyCode gave for the current key
extern std::string CurrentFile;  // highlighted entry's name, at most 12 characters
extern std::string CurrentDir;   // "C:\..." at most 79 characters

enum : uint8_t { ClassMono = 1, ClassCga = 2, ClassMcga = 3, ClassEga = 4, ClassVga = 5 };
extern uint8_t AdapterClass;  // 1 to 5
extern uint8_t MatrixWidth;   // always 8
extern uint8_t MatrixHeight;  // scan lines per glyph of the current font

// A scan reads a folder's names; the rest of an entry (attributes beyond the
// directory bit, date, size, the identity of its file) is read when the entry is
// first shown in the panel or acted on, so that the list of a large folder costs its
// reading.
struct DirEntry {
  uint8_t Attr;
  uint32_t DateTime;  // low 16 bits the time, high 16 bits the date
  int32_t Size;
  std::string Name;   // as DOS returns it, at most 12 characters
  // The host file listed under the name, by which actions make sure that the name
  // still leads to it. HostName is known from the scan.
  DosFileIdentity File = {};
  bool Examined = true;  // the fields above are read
};

using EntryLess = bool (*)(const DirEntry& a, const DirEntry& b);

// Every listed entry of the current directory, however many.
extern std::vector<DirEntry*>& Entries;
extern size_t CurrentIndex;
extern EntryLess EntryComparator;

// The highlighted entry, or nullptr when the list is empty or CurrentIndex lies past it.
const DirEntry* HighlightedEntry();
// The highlighted entry is a directory, which the file actions refuse.
bool HighlightedIsFolder();
