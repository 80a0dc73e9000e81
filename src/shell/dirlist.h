#pragma once
// The directory list of the main screen and the information panel.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/entries.h"
#include "list/listed.h"
#include "state/state.h"

// The list window shows the highlighted entry and the ones after it: a page.
inline constexpr size_t ListPageEntries = 6;

// Also removes what saves killed half-way left in the directory.
void ScanDirectory();
// Scans and sorts the list again and frees the old one. In the same directory the
// highlight stays on its host file; when that went, it goes to the first entry after
// it in the list as shown whose file is still listed (with none, the nearest before).
void RebuildList();
// On each key: follows what came into and went from the current directory since it
// was listed, record by record, where the MS-DOS layer watches it and can name each
// change (the highlight as in RebuildList). True when the list must be read again
// instead: the directory changed in another way, or was removed; where nothing is
// watched, when its stamp changed (also when it was listed so soon after a change
// that a later one could have gone unseen).
bool TakeOutsideChanges();
// The current directory removed from outside (or gone before the start) leaves
// nothing to list: moves to the nearest existing parent and says so in a message.
void LeaveVanishedDirectory();
void SortEntries();
void QuickSortEntries(ptrdiff_t first, ptrdiff_t last);
bool NameLess(const DirEntry& a, const DirEntry& b);
void DrawList();
void DrawInfoPanel();
void DrawHighlight();
// The end of a path in at most maximum characters: "...\" and the last folders
// that fit, so that the folder's own name stays in view.
std::string ShortenPath(std::string_view path, int maximum);
std::string ZeroPad(uint32_t value, int width);

