#pragma once
// The directory list of the main screen and the information panel.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct DirEntry {
  uint8_t Attr;
  uint32_t DateTime;  // low 16 bits the time, high 16 bits the date
  int32_t Size;
  std::string Name;   // as DOS returns it, at most 12 characters
};

inline constexpr int MaxEntries = 512;
using EntryLess = bool (*)(const DirEntry& a, const DirEntry& b);

extern std::array<DirEntry*, MaxEntries> Entries;
extern uint16_t EntryCount;
extern uint16_t CurrentIndex;
extern EntryLess EntryComparator;

// Also removes what saves killed half-way left in the directory.
void ScanDirectory();
// The current directory removed from outside (or gone before the start) leaves
// nothing to list: moves to the nearest existing parent and says so in a message.
void LeaveVanishedDirectory();
void SortEntries();
void QuickSortEntries(int16_t first, int16_t last);
bool NameLess(const DirEntry& a, const DirEntry& b);
void FreeEntries();
void DrawList();
void DrawInfoPanel();
void DrawHighlight();
std::string ShortenPath(std::string_view path, int maximum);
std::string ZeroPad(uint32_t value, int width);
// The extension of a DOS name: from its first "." on, at most 4 characters.
std::string_view NameExtension(std::string_view name);
// The highlighted entry, or nullptr when the list is empty or CurrentIndex lies past it.
const DirEntry* HighlightedEntry();
