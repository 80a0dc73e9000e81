#pragma once
// What the actions need of the directory list beyond its records: an entry read in
// full, and the check that a listed name still leads to its file.
#include <string_view>

#include "state/state.h"

// Reads the rest of a scanned entry, once.
void ExamineEntry(DirEntry& entry);
// Whether a name as the list shows it still leads to the host file listed under it;
// a name the list does not show (typed, with a folder part) passes. Actions ask just
// before they touch the file. When the name leads elsewhere or nowhere, a message
// says so, the list is to be rebuilt, and the answer is false.
bool ListedFileHolds(std::string_view name);
