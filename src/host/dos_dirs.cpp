// Directories as DOS programs see them, above the names: the directory search, the
// change of directory, the current directory and its DOS name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_internal.h"

namespace {

// The DOS name of the current directory, kept while the directories above it are as
// they were when it was made, so that a key in the shell costs the same however
// large they are.
struct {
  bool Known = false;
  std::string HostPath;
  std::string DosPath;
  std::vector<DosDirStamp> Parents;  // from the root down, as they were when the name was made
} CurrentName;

// The directories above a host path, from the root down.
std::vector<std::string> HostParents(const std::string& host) {
  std::vector<std::string> parents;
  for (std::string at = host; at != "/";) parents.insert(parents.begin(), at = HostParent(at));
  return parents;
}

bool ParentsUnchanged() {
  std::vector<std::string> parents = HostParents(CurrentName.HostPath);
  for (size_t i = 0; i < parents.size(); ++i) {
    DosDirStamp now;
    if (!DosStampOf(parents[i], now) || !DosSameStamp(now, CurrentName.Parents[i])) return false;
  }
  return true;
}

// The kernel's record of the current directory, also of one removed since
// ("/a/b (deleted)"); empty where the system does not show it.
std::string KernelCurrentDirectory() {
  constexpr std::string_view Removed = " (deleted)";
  std::vector<char> buffer(PATH_MAX + Removed.size() + 1);
  ssize_t length = readlink("/proc/self/cwd", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size() || buffer[0] != '/') return "";
  std::string path(buffer.data(), static_cast<size_t>(length));
  if (path.ends_with(Removed)) path.resize(path.size() - Removed.size());
  return path;
}

// The 11-character form of a name or pattern, as in a file control block: basis
// padded to 8, extension to 3, "*" filling its field with "?".
std::string FcbForm(std::string_view name) {
  std::string out(11, ' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out.begin());
    return out;
  }
  size_t dot = name.find('.');
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + at + i, out.begin() + at + width, '?');
        return;
      }
      out[at + i] = AsciiUpper(part[i]);
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) {
    std::string_view extension = name.substr(dot + 1);
    fill(extension.substr(0, extension.find('.')), 8, 3);
  }
  return out;
}

bool FcbMatch(const std::string& pattern, const std::string& name) {
  for (size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// The entries of the directory a search walks, "." and ".." first outside the root:
// FindFirst takes the directory's listing, kept while the directory is unchanged,
// and FindNext walks it.
// The directory is held open, so that each entry's stat looks up one name.
struct SearchSnapshot {
  std::string HostDirectory;
  bool Dots = false;
  DosListing Names;  // none for a directory that can be entered but not read
  int Fd = -1;
  SearchSnapshot() = default;
  SearchSnapshot(const SearchSnapshot&) = delete;
  SearchSnapshot& operator=(SearchSnapshot&& o) noexcept {
    std::swap(HostDirectory, o.HostDirectory);
    std::swap(Dots, o.Dots);
    std::swap(Names, o.Names);
    std::swap(Fd, o.Fd);
    return *this;
  }
  SearchSnapshot(std::string directory, bool dots, DosListing names)
      : HostDirectory(std::move(directory)), Dots(dots), Names(std::move(names)),
        Fd(open(HostDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~SearchSnapshot() {
    if (Fd >= 0) close(Fd);
  }
};
SearchSnapshot Snapshot;
const DosDirEntry DotEntries[] = {{".", "."}, {"..", ".."}};

// A directory that can be entered but not read still has "." and "..", as every
// directory of MS-DOS has.
bool TakeSnapshot(const std::string& hostDirectory) {
  Snapshot = SearchSnapshot(hostDirectory, hostDirectory != "/", DosListingOf(hostDirectory));
  return Snapshot.Names != nullptr || Snapshot.Dots;
}

size_t SnapshotSize() { return (Snapshot.Dots ? 2 : 0) + (Snapshot.Names ? Snapshot.Names->size() : 0); }

const DosDirEntry& SnapshotEntry(size_t i) {
  if (Snapshot.Dots) {
    if (i < 2) return DotEntries[i];
    i -= 2;
  }
  return (*Snapshot.Names)[i];
}

// What a search reports of a host entry, but its DOS name.
void Report(const struct stat& st, const timespec& born, uint8_t attr, std::string_view hostName, DosSearch& found) {
  found.Attr = attr;
  DosPackTimestamp(st.st_mtime, found.Date, found.Time);
  found.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  found.File = DosIdentityOf(st, born, hostName);
}

}  // namespace

uint8_t DosCurrentDrive() { return 2; }

uint16_t DosCurrentDirectory(uint8_t drive, std::string& directory) {
  directory.clear();
  if (drive != 0 && drive != 3) return DosInvalidDrive;
  std::string host;
  if (!HostCurrentDirectory(host)) return DosPathNotFound;
  if (CurrentName.Known && CurrentName.HostPath == host) {
    directory = CurrentName.DosPath;
    return DosOk;
  }
  std::vector<DosDirStamp> stamps;
  for (const std::string& parent : HostParents(host)) {
    size_t start = parent.size() == 1 ? 1 : parent.size() + 1;
    std::string component = host.substr(start, host.find('/', start) - start);
    if (!directory.empty()) directory += '\\';
    directory += DosNameOf(parent, component);
    stamps.push_back({});
    DosStampOf(parent, stamps.back());
  }
  CurrentName = {true, host, directory, std::move(stamps)};
  return DosOk;
}

uint16_t DosChangeDirectory(std::string_view name) {
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc != DosOk) return rc;
  if (!resolved.Exists || !IsHostDirectory(resolved.HostPath)) return DosPathNotFound;
  DosNamesChanged();
  if (chdir(resolved.HostPath.c_str()) != 0) return DosErrorFromErrno(errno);
  return DosOk;
}

bool DosLeaveVanishedDirectory() {
  std::string host;
  if (HostCurrentDirectory(host)) return false;
  // Where it stood: as the kernel keeps it, else as last seen, else as the shell that
  // started the program says.
  std::string where = KernelCurrentDirectory();
  const char* pwd = std::getenv("PWD");
  if (where.empty()) where = LastHostDirectory;
  if (where.empty() && pwd != nullptr && pwd[0] == '/') where = pwd;
  do where = HostParent(where);
  while (where != "/" && (!IsHostDirectory(where) || chdir(where.c_str()) != 0));
  if (where == "/" && chdir("/") != 0) return false;
  DosNamesChanged();
  return true;
}

bool DosStampCurrentDirectory(DosDirStamp& stamp) { return DosStampOf(".", stamp); }

void DosNamesChanged() {
  DosForgetListings();
  CurrentName = {};
}

uint16_t DosFindFirst(std::string_view name, uint8_t mask, DosSearch& search) {
  size_t cut = LastComponentStart(name);
  DosResolvedName directory;
  uint16_t rc = DosResolve(name.substr(0, cut), directory);
  if (rc != DosOk) return rc;
  if (!directory.Exists || !IsHostDirectory(directory.HostPath)) return DosPathNotFound;
  // The current directory's DOS name stays while the directories above it are as
  // they were when it was made.
  if (CurrentName.Known && !ParentsUnchanged()) CurrentName = {};
  if (!TakeSnapshot(directory.HostPath)) return DosPathNotFound;
  search.Pattern = FcbForm(name.substr(cut));
  search.HostDirectory = directory.HostPath;
  search.Mask = mask;
  search.Next = 0;
  return DosFindNext(search);
}

uint16_t DosListCurrentDirectory(uint8_t mask, std::vector<DosListedName>& names) {
  names.clear();
  std::string here;
  if (!HostCurrentDirectory(here)) return DosPathNotFound;
  if (CurrentName.Known && !ParentsUnchanged()) CurrentName = {};
  DosListing listing = DosListingOf(here);
  if (listing == nullptr && here == "/") return DosPathNotFound;
  if (here != "/" && (mask & DosAttrDirectory)) names.push_back({"..", "..", DosAttrDirectory});
  if (listing == nullptr) return DosOk;
  names.reserve(names.size() + listing->size());
  for (const DosDirEntry& e : *listing) {
    uint8_t attr = e.HostName.front() == '.' ? DosAttrHidden : 0;
    if (e.Type == DT_DIR) attr |= DosAttrDirectory;
    // A link (or a type the reading does not tell) is looked up: where it leads decides.
    struct stat st;
    if (e.Type == DT_LNK || e.Type == DT_UNKNOWN) {
      if (stat(e.HostName.c_str(), &st) != 0) continue;
      attr = DosAttributeOf(st, e.HostName);
    }
    if (attr & (DosAttrHidden | DosAttrSystem | DosAttrDirectory) & ~mask) continue;
    names.push_back({e.DosName, e.HostName, attr});
  }
  return DosOk;
}

uint16_t DosExamine(std::string_view hostName, DosSearch& found) {
  struct stat st;
  timespec born;
  if (HostStat(AT_FDCWD, std::string(hostName).c_str(), 0, st, born) != 0) return DosErrorFromErrno(errno);
  const bool dots = hostName == "." || hostName == "..";
  Report(st, born, DosAttributeOf(st, dots ? "" : hostName), hostName, found);
  return DosOk;
}

uint16_t DosFindNext(DosSearch& search) {
  if (search.Pattern.size() != 11) return DosNoMoreFiles;
  if (Snapshot.HostDirectory != search.HostDirectory && !TakeSnapshot(search.HostDirectory)) return DosNoMoreFiles;
  while (search.Next < SnapshotSize()) {
    const DosDirEntry& entry = SnapshotEntry(search.Next++);
    if (!FcbMatch(search.Pattern, FcbForm(entry.DosName))) continue;
    bool dots = entry.HostName == "." || entry.HostName == "..";
    struct stat st;
    timespec born;
    // A dangling link, or gone since the snapshot.
    if (HostStat(Snapshot.Fd, entry.HostName.c_str(), 0, st, born) != 0) continue;
    uint8_t attr = DosAttributeOf(st, dots ? "" : entry.HostName);
    if (attr & (DosAttrHidden | DosAttrSystem | DosAttrDirectory) & ~search.Mask) continue;
    Report(st, born, attr, entry.HostName, search);
    search.Name = entry.DosName;
    return DosOk;
  }
  return DosNoMoreFiles;
}
