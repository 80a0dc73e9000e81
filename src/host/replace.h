#pragma once
// Writing a file whole or not at all. A new name is created as it stands; an
// existing file is written as a new file beside it (same folder, same permissions),
// which takes the file's place only once it is complete, so a failed write loses
// nothing. A link is followed to the file it names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

struct DosReplacement {
  DosHandle Handle;
  std::string WritePath;   // host file being written
  std::string TargetPath;  // host file it becomes; empty when that is WritePath itself
};

// Opens the file to write for target (read and write access). 0 or an MS-DOS error:
// the errors of create (3Ch) for a new name; 5 for an existing directory, read-only
// file or anything else that is no regular file.
uint16_t DosBeginReplace(std::string_view target, DosReplacement& replacement);
// Closes the file (which carries a set date, and reaches the disk under the verify
// flag) and puts it in place; on failure the written file is removed.
uint16_t DosFinishReplace(DosReplacement& replacement);
// Closes and removes the written file; an existing target stays as it was.
void DosAbandonReplace(DosReplacement& replacement);

// The same for a whole file's bytes at once, on the host: replaces the host file
// through a synced temporary file in the same directory, keeping its owner and group
// where the system allows; on failure the old file is untouched. A file with other
// hard links is rewritten in place once the new content is safe beside it, and so is
// a file in a directory that takes no new file. Refuses a read-only target and
// follows a symbolic link to the file it names. Returns 0, or the errno of the failure.
int WriteFileSafely(const std::string& hostPath, const std::vector<uint8_t>& bytes);
// Removes the temporary files of replacements in the current directory whose
// process has gone (a save or a copy killed half-way).
void RemoveStaleSaveFiles();
