// Directories as DOS programs see them, above the names: the directory search, the
// change of directory, the current directory and its DOS name.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// The attributes a listing gives an entry of the current directory, from the type its
// reading tells; a link (or a type the reading does not tell) is looked up, and where
// it leads decides. False for a link that leads nowhere and for what the mask leaves out.
bool ListedAttributes(const std::string& hostName, uint8_t type, uint8_t mask, uint8_t& attr) {
  attr = hostName.front() == '.' ? DosAttrHidden : 0;
  if (type == DT_DIR) attr |= DosAttrDirectory;
  struct stat st;
  if (type == DT_LNK || type == DT_UNKNOWN) {
    if (stat(hostName.c_str(), &st) != 0) return false;
    attr = DosAttributeOf(st, hostName);
  }
  return (attr & (DosAttrHidden | DosAttrSystem | DosAttrDirectory) & ~mask) == 0;
}

// File systems where changes made on other machines reach no watch here.
constexpr uint32_t RemoteFileSystems[] = {NFS_SUPER_MAGIC, SMB_SUPER_MAGIC,  CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC,
                                          FUSE_SUPER_MAGIC, V9FS_MAGIC,      CEPH_SUPER_MAGIC, AFS_SUPER_MAGIC,
                                          AFS_FS_MAGIC,    CODA_SUPER_MAGIC, OCFS2_SUPER_MAGIC};

constexpr uint32_t WatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The watch of the directory listed last, and what it takes to name what comes and
// goes there as a new listing would: only a name that owns its 8.3 name, that no other
// spelling shares and that holds no "~" (as an alias does) comes and goes without
// changing another name. Spellings tells, for each 8.3 name, the one host name that
// spells it ("" for several); it is made from the listing at the first change. A
// symbolic link in the directory may lead to a name that comes or goes, and is
// listed as what it leads to: then every change has the directory listed again.
struct DirectoryWatch {
  int Fd = -1;  // the process's one inotify instance, made at the first listing
  int Wd = -1;  // -1: nothing watched
  dev_t Device = 0;
  ino_t Inode = 0;
  uint8_t Mask = 0;  // the listing's
  bool Lost = false;  // only a new listing tells what the directory holds
  DosListing Listed;  // until Spellings is made from it
  std::unordered_map<std::string, std::string> Spellings;
  bool Links = false;  // a link, or an entry of a type the reading did not tell
  dev_t SeenDevice = 0;  // the directory listed last while nothing was watched
  ino_t SeenInode = 0;
  DirectoryWatch() = default;
  DirectoryWatch(const DirectoryWatch&) = delete;
  ~DirectoryWatch() {
    if (Fd >= 0) close(Fd);
  }
};
DirectoryWatch Watch;

// Reads the events waiting; false when there were none.
bool ReadEvents(std::vector<char>& events) {
  events.clear();
  alignas(inotify_event) char buffer[16384];
  ssize_t length;
  while ((length = read(Watch.Fd, buffer, sizeof buffer)) > 0) events.insert(events.end(), buffer, buffer + length);
  return !events.empty();
}

void StopWatching() {
  if (Watch.Wd >= 0) inotify_rm_watch(Watch.Fd, Watch.Wd);
  Watch.Wd = -1;
  Watch.Listed = nullptr;
  Watch.Spellings = {};
  Watch.Links = false;
}

// Watches the current directory from before its listing on, so that every change
// after the reading is reported. A directory already watched keeps its watch (one
// removed since, its inode number taken by a new one, gets another). Events that wait
// from before belong to what the reading finds; a kept listing may be older than
// them, or than the watch, so it goes.
// The kernel takes milliseconds to end a watch when the program ends, which a small
// directory listed once (a start and F10, a script) would pay for nothing: such a
// directory is watched from its second listing on, when it has changed or is worked
// in. A large one (its entries fill WatchAtOnceSize bytes on the file systems in
// use: several thousand names) costs far more to read again, and is watched at once.
constexpr off_t WatchAtOnceSize = 65536;

void WatchCurrentDirectory(uint8_t mask) {
  struct stat st;
  struct statfs fs;
  if (stat(".", &st) != 0) return StopWatching();
  if (Watch.Wd < 0 && st.st_size < WatchAtOnceSize &&
      (st.st_dev != Watch.SeenDevice || st.st_ino != Watch.SeenInode)) {
    Watch.SeenDevice = st.st_dev;
    Watch.SeenInode = st.st_ino;
    return StopWatching();
  }
  if (Watch.Fd < 0) Watch.Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (Watch.Fd < 0 || statfs(".", &fs) != 0 ||
      std::find(std::begin(RemoteFileSystems), std::end(RemoteFileSystems), static_cast<uint32_t>(fs.f_type)) !=
          std::end(RemoteFileSystems))
    return StopWatching();
  const int wd = inotify_add_watch(Watch.Fd, ".", WatchedEvents);
  if (wd != Watch.Wd) {
    StopWatching();
    if (wd < 0) return;
    Watch.Wd = wd;
    DosForgetListings();
  }
  Watch.Device = st.st_dev;
  Watch.Inode = st.st_ino;
  std::vector<char> waiting;
  if (ReadEvents(waiting)) DosForgetListings();
  Watch.Mask = mask;
  Watch.Lost = false;
  Watch.Spellings = {};
  Watch.Links = false;
}

void MakeSpellings() {
  if (Watch.Listed == nullptr) return;
  Watch.Spellings.reserve(Watch.Listed->size());
  for (const DosDirEntry& e : *Watch.Listed) {
    Watch.Links = Watch.Links || e.Type == DT_LNK || e.Type == DT_UNKNOWN;
    std::string name = DosShortNameOf(e.HostName);
    if (name.empty()) continue;
    auto [at, added] = Watch.Spellings.try_emplace(std::move(name), e.HostName);
    if (!added) at->second.clear();
  }
  Watch.Listed = nullptr;
}

// The names that came and went, in the order of the events, each name once: a name
// that came and went is in neither, one that went and came back (another file) in
// both. False when a change moves other names.
struct NameChanges {
  std::vector<std::string> Came;  // some no longer there, those not in Present
  std::unordered_set<std::string> Present;
  std::vector<std::string> Went;
};

bool NameCame(const std::string& hostName, NameChanges& changes) {
  const std::string name = DosShortNameOf(hostName);
  if (name.empty() || name.find('~') != std::string::npos) return false;
  auto [at, added] = Watch.Spellings.try_emplace(name, hostName);
  if (!added && at->second != hostName) return false;
  // Renamed onto a name that was there: another file under that name.
  if (!added && !changes.Present.contains(hostName)) changes.Went.push_back(hostName);
  if (changes.Present.insert(hostName).second) changes.Came.push_back(hostName);
  return true;
}

bool NameWent(const std::string& hostName, NameChanges& changes) {
  const std::string name = DosShortNameOf(hostName);
  if (name.empty() || name.find('~') != std::string::npos) return false;
  auto at = Watch.Spellings.find(name);
  if (at == Watch.Spellings.end() || (!at->second.empty() && at->second != hostName)) return true;  // not there
  if (at->second.empty()) return false;
  Watch.Spellings.erase(at);
  if (changes.Present.erase(hostName) == 0) changes.Went.push_back(hostName);
  return true;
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
  StopWatching();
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
  WatchCurrentDirectory(mask);
  DosListing listing = DosListingOf(here);
  // A directory that cannot be read has nothing a watch could account for.
  if (listing == nullptr) StopWatching();
  Watch.Listed = listing;
  if (listing == nullptr && here == "/") return DosPathNotFound;
  if (here != "/" && (mask & DosAttrDirectory)) names.push_back({"..", "..", DosAttrDirectory});
  if (listing == nullptr) return DosOk;
  names.reserve(names.size() + listing->size());
  for (const DosDirEntry& e : *listing) {
    uint8_t attr;
    if (ListedAttributes(e.HostName, e.Type, mask, attr)) names.push_back({e.DosName, e.HostName, attr});
  }
  return DosOk;
}

DosDirChange DosCurrentDirectoryChanges(std::vector<DosListedName>& came, std::vector<DosListedName>& went) {
  came.clear();
  went.clear();
  if (Watch.Wd < 0) return DosDirUnwatched;
  struct stat st;
  if (Watch.Lost || stat(".", &st) != 0 || st.st_nlink == 0 || st.st_dev != Watch.Device || st.st_ino != Watch.Inode)
    return DosDirRelist;
  std::vector<char> events;
  if (!ReadEvents(events)) return DosDirSame;
  // A kept listing of the same stamp may miss these changes (made within one tick).
  DosForgetListings();
  MakeSpellings();
  Watch.Lost = Watch.Links;
  NameChanges changes;
  for (size_t at = 0; at < events.size() && !Watch.Lost;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
    at += sizeof(inotify_event) + event->len;
    if (event->mask & IN_Q_OVERFLOW) Watch.Lost = true;
    if (event->wd != Watch.Wd || event->len == 0) {
      // The directory itself was removed, moved or unmounted (its watch then ends).
      if (event->wd == Watch.Wd && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)))
        Watch.Lost = true;
      continue;
    }
    const std::string hostName = event->name;  // the name is padded with zeros
    if (event->mask & (IN_CREATE | IN_MOVED_TO)) Watch.Lost = !NameCame(hostName, changes);
    if (event->mask & (IN_DELETE | IN_MOVED_FROM)) Watch.Lost = !NameWent(hostName, changes);
  }
  if (Watch.Lost) return DosDirRelist;
  for (const std::string& hostName : changes.Went) went.push_back({DosShortNameOf(hostName), hostName, 0});
  for (const std::string& hostName : changes.Came) {
    // Gone again since (its event waits), or left out as the listing leaves it out.
    struct stat now;
    uint8_t attr;
    if (changes.Present.erase(hostName) == 0 || lstat(hostName.c_str(), &now) != 0) continue;
    Watch.Links = Watch.Links || S_ISLNK(now.st_mode);
    if (ListedAttributes(hostName, S_ISDIR(now.st_mode) ? DT_DIR : S_ISLNK(now.st_mode) ? DT_LNK : DT_REG, Watch.Mask,
                         attr))
      came.push_back({DosShortNameOf(hostName), hostName, attr});
  }
  return came.empty() && went.empty() ? DosDirSame : DosDirChanged;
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
