#pragma once
// The directory list of the main screen and the information panel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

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

// The list window shows the highlighted entry and the ones after it: a page.
inline constexpr size_t ListPageEntries = 6;

// Every listed entry of the current directory, however many.
extern std::vector<DirEntry*>& Entries;
extern size_t CurrentIndex;
extern EntryLess EntryComparator;

void AddEntry(DirEntry entry);
// Reads the rest of a scanned entry, once.
void ExamineEntry(DirEntry& entry);
// Also removes what saves killed half-way left in the directory.
void ScanDirectory();
// Frees, scans and sorts the list again. In the same directory the highlight stays
// on the host name it was on, or goes to the entry that follows where it was.
void RebuildList();
// One stat of the current directory on each key: true when it changed or was
// removed since it was listed (also when it was listed so soon after a change that a
// later one could have gone unseen).
bool ListedDirectoryChanged();
// The current directory removed from outside (or gone before the start) leaves
// nothing to list: moves to the nearest existing parent and says so in a message.
void LeaveVanishedDirectory();
void SortEntries();
void QuickSortEntries(ptrdiff_t first, ptrdiff_t last);
bool NameLess(const DirEntry& a, const DirEntry& b);
void FreeEntries();
void DrawList();
void DrawInfoPanel();
void DrawHighlight();
// The end of a path in at most maximum characters: "...\" and the last folders
// that fit, so that the folder's own name stays in view.
std::string ShortenPath(std::string_view path, int maximum);
std::string ZeroPad(uint32_t value, int width);
// The extension of a DOS name: from its first "." on, at most 4 characters.
std::string_view NameExtension(std::string_view name);
// The highlighted entry, or nullptr when the list is empty or CurrentIndex lies past it.
const DirEntry* HighlightedEntry();
// Whether a name as the list shows it still leads to the host file listed under it;
// a name the list does not show (typed, with a folder part) passes. Actions ask just
// before they touch the file. When the name leads elsewhere or nowhere, a message
// says so, the list is to be rebuilt, and the answer is false.
bool ListedFileHolds(std::string_view name);
