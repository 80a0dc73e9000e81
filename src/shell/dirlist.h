#pragma once
// The directory list of the main screen and the information panel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/listed.h"
#include "state/state.h"

// The list window shows the highlighted entry and the ones after it: a page.
inline constexpr size_t ListPageEntries = 6;

void AddEntry(DirEntry entry);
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

