#pragma once
// The one writer of whole files: saves, print and create outputs, copies. The new
// content goes to a temporary file beside the target (the same folder, so the same
// disk), which takes the target's name only once it is complete and on the disk:
// a full disk, a failed read or a kill half-way leaves the old file, or no file,
// under the name. An existing file keeps its permissions, and its owner and group
// where the system allows; a symbolic link is followed to the file it names.
//
// Two kinds of existing file are written in place once the new content is complete
// beside them: one with other hard links, which must all see it (should it not be
// writable, the whole new content still takes the name, though the link is then
// cut), and a writable file in a folder that takes no new file, whose content then
// waits in the temporary folder. Its old content is kept aside meanwhile (in the
// same folder, or else in the temporary folder): a kill half-way is rolled back by
// the next sweep, which also tells whose.
//
// Failures are host errno values, told in words by HostErrorWords. The writer's own
// refusals: EINVAL a new name MS-DOS would not take (characters it refuses, an empty
// basis, a second dot, an extension over three characters; a long basis is a host
// name of its own); ENXIO a device name or anything but a regular file; EISDIR a
// folder; EPERM a read-only file; ELOOP a symbolic link that leads nowhere; ENOENT a
// folder that is not there; ESTALE another file in the place of the one the user
// was asked about (or of the editor's own file), also a symbolic link or another file
// put in the place of one rewritten in place.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

struct DosReplacement {
  DosHandle Handle;        // the new content's file, for the MS-DOS services (date, time)
  int Fd = -1;             // the same file, which WriteReplacement writes
  std::string TempPath;    // its name beside the target; empty when it waits in the temporary folder
  std::string TargetPath;  // the host file it becomes
  bool Exists;             // the target is an existing file
  bool InPlace;            // the target is written in place at the end
  DosFileIdentity Written; // after DosFinishReplace, the file that holds the new content
  DosFileIdentity Found;   // the existing target as found, which an in-place rewrite must find again
  // Set by the caller before DosBeginReplace. The converters clear it: a batch runs
  // one per file in one folder, and a sweep of the folder for every file would make
  // the batch grow with the square of the folder; GLYFDESK's next listing sweeps.
  bool Sweep = true;
};

// The refusals of DosBeginReplace alone, before anything is written, so that a
// question whether to replace the file (exists: a file has the name) comes only
// where it can be replaced. 0, or the errno of the refusal. A hostPath given names
// the target instead of name (the editor's own file, whatever alias leads to it now).
// found: the file found there (no file: Device and Inode 0), for DosBeginReplace.
int DosCheckReplace(std::string_view name, bool& exists, DosFileIdentity& found,
                    const std::string* hostPath = nullptr);
// Begins replacing the file a DOS name reaches, or the host file hostPath names.
// expected: the file that must be there, if any (as DosCheckReplace found it while
// the user was asked); another file there now is refused with ESTALE, while a file
// gone meanwhile is written anew. 0, or the errno of the refusal.
int DosBeginReplace(std::string_view name, DosReplacement& replacement, const DosFileIdentity& expected,
                    const std::string* hostPath = nullptr);
// Appends bytes to the new content; 0, or the errno (ENOSPC for a write that places nothing).
int WriteReplacement(DosReplacement& replacement, const void* bytes, size_t size);
// Puts the new content in place; on failure the target stays as it was and the
// new content is gone. 0, or the errno (for an in-place rewrite also the refusals
// of the copy of the old content kept aside, such as a full disk).
int DosFinishReplace(DosReplacement& replacement);
// Drops the new content; the target stays as it was.
void DosAbandonReplace(DosReplacement& replacement);

// Removes from the current directory the temporary files of replacements whose
// process has gone (a save or a copy killed half-way), and puts back the old content
// of a file such a process was rewriting in place. The writer does the same in every
// folder it writes to for a replacement that asks it (Sweep), and before a rewrite in place
// always where it keeps the old content.
void RemoveStaleSaveFiles();
// The same in the temporary folder, where the old content of a file in a folder that
// takes no new file waits: at start.
void RemoveStaleTemporaryFiles();
// The host files whose old content a sweep put back since the last call, as the
// sweep reached them (relative to the current directory, where it swept that);
// those written anew since are left out.
std::vector<std::string> TakeRolledBackFiles();
