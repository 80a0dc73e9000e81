#pragma once
// Shared within the MS-DOS layer. Names lie below (dos_names.cpp: 8.3 names,
// aliases, path resolution), with the listings kept of host directories
// (dos_listings.cpp) and file identity (dos_identity.cpp: the stat with the birth
// time, identities, attributes); above them stand the directory services
// (dos_dirs.cpp: search, directory changes, the current directory) and the file
// services (dos.cpp: handles, file I/O, dates, errors).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos.h"

// A host directory entry with the 8.3 name DOS programs see for it.
struct DosDirEntry {
  std::string HostName;
  std::string DosName;
  uint8_t Type = DT_UNKNOWN;  // as the directory reading tells it
};

// The entries of a host directory ("." and ".." left out), sorted by host name, with
// their DOS names. False when the directory cannot be read.
bool DosListDirectory(const std::string& hostDirectory, std::vector<DosDirEntry>& entries);

// The listing of a host directory as the layer keeps it, read afresh when its stamp
// shows a change; nullptr when the directory cannot be read. A listing stays valid for
// whoever holds it.
using DosListing = std::shared_ptr<const std::vector<DosDirEntry>>;
DosListing DosListingOf(const std::string& hostDirectory);
// The listing kept of a host directory while its stamp shows it whole; nullptr (and
// the stale one dropped) otherwise.
DosListing DosKeptListing(const std::string& hostDirectory, const DosDirStamp& stamp);
// The directory listed afresh and kept under the stamp it had before the reading.
DosListing DosReadListing(const std::string& hostDirectory, const DosDirStamp& stamp);
void DosForgetListings();
// A host directory's stamp; false when it is gone.
bool DosStampOf(const std::string& hostDirectory, DosDirStamp& stamp);
// The DOS name of one host entry within its host directory.
std::string DosNameOf(const std::string& directory, const std::string& hostName);
// The 8.3 name a host name spells, in upper case: its DOS name unless another
// spelling of it in the directory takes that first. Empty for a name that needs an alias.
std::string DosShortNameOf(std::string_view hostName);

// Where the process stands; false when its directory is gone. LastHostDirectory is
// where it stood when the host last told.
bool HostCurrentDirectory(std::string& path);
extern std::string LastHostDirectory;
bool IsHostDirectory(const std::string& path);
// The parent of a host path ("/" for the root and its children).
std::string HostParent(const std::string& path);
// Where the last component of a DOS name begins, after its drive and directories.
size_t LastComponentStart(std::string_view name);

struct DosResolvedName {
  std::string HostPath;  // the host file reached, or its directory plus the last component as given
  bool Exists;           // HostPath names an existing host entry
};
// Resolves a DOS name component by component; 0, or 3 when a directory part is
// missing, is not a directory or lies on another drive. When creating, a last
// component that no plain spelling answers is new unless the directory's listing is
// already kept.
uint16_t DosResolve(std::string_view name, DosResolvedName& resolved, bool creating = false);

uint8_t DosAttributeOf(const struct stat& st, std::string_view hostName);
// fstatat (AT_FDCWD for a path, an empty path with AT_EMPTY_PATH for a descriptor)
// that also gives the file's birth time, zero where the file system keeps none. 0, or
// -1 with errno set.
int HostStat(int dirFd, const char* path, int flags, struct stat& st, timespec& born);
// The identity of a host file stat'ed by HostStat, of that name.
DosFileIdentity DosIdentityOf(const struct stat& st, const timespec& born, std::string_view hostName);
// The identity of the file a host path leads to; false with errno set when none.
bool HostIdentity(const std::string& hostPath, DosFileIdentity& identity);
// A host time as an MS-DOS packed date and time in local time, within 1980 to 2107.
void DosPackTimestamp(time_t when, uint16_t& date, uint16_t& time);
// A host file opened elsewhere, as a DOS handle (the layer closes the descriptor
// from then on, and at once when no handle is free).
uint16_t DosTakeHostFile(int fd, uint16_t& handle);
// The first executable regular file of that name in a folder of PATH; empty when none.
std::string HostFindOnPath(std::string_view program);
// The one table from host errno values to MS-DOS error codes.
uint16_t DosErrorFromErrno(int error);

// ENOSPC, EDQUOT and EFBIG: the write found no room.
bool IsDiskFull(int error);
// A write over RLIMIT_FSIZE must come back as a short write (EFBIG), not end the program.
void IgnoreFileSizeSignal();
