// Names as DOS programs see them: 8.3 names and aliases for host names, resolution
// of DOS paths to host paths, the current directory and the directory search.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_internal.h"

namespace {

constexpr std::string_view DosNamePunctuation = "!#$%&'()-@^_`{}~";

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters a DOS 8.3 name may hold (host bytes above 127 are not code page 437).
bool IsShortNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return DosNamePunctuation.find(c) != std::string_view::npos;
}

bool IsShortNamePart(std::string_view part, size_t maxLength) {
  return !part.empty() && part.size() <= maxLength && std::all_of(part.begin(), part.end(), IsShortNameChar);
}

// A valid 8.3 name, letter case aside.
bool IsShortName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsShortNamePart(name, 8);
  return IsShortNamePart(name.substr(0, dot), 8) && IsShortNamePart(name.substr(dot + 1), 3);
}

// The characters of a host name as they go into an alias: blanks and dots dropped,
// refused characters (one per UTF-8 sequence) as "_", letters upper case.
std::string AliasChars(std::string_view text) {
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.' || (u >= 0x80 && u < 0xC0)) continue;
    out += IsShortNameChar(c) ? AsciiUpper(c) : '_';
  }
  return out;
}

// The alias BASIS~N.EXT with the smallest N free in the directory. firstFree keeps,
// per basis and extension, the number to try next, since names are only ever added.
std::string MakeAlias(std::string_view hostName, std::set<std::string>& taken,
                      std::map<std::string, unsigned>& firstFree) {
  std::string_view name = hostName.substr(std::min(hostName.find_first_not_of('.'), hostName.size()));
  size_t dot = name.rfind('.');
  std::string basis = AliasChars(name.substr(0, dot));
  std::string extension = dot == std::string_view::npos ? "" : AliasChars(name.substr(dot + 1)).substr(0, 3);
  if (basis.empty()) basis = "_";
  if (!extension.empty()) extension.insert(0, ".");
  for (unsigned& n = firstFree.try_emplace(basis + extension, 1).first->second;; ++n) {
    std::string tail = "~" + std::to_string(n);
    std::string alias = basis.substr(0, 8 - tail.size()) + tail + extension;
    if (taken.insert(alias).second) return alias;
  }
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string HostParent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool HostCurrentDirectory(std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.data();
  return true;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "FOO." is the name FOO without an extension.
std::string_view WithoutEmptyExtension(std::string_view component) {
  if (component.size() > 1 && component.find('.') == component.size() - 1) component.remove_suffix(1);
  return component;
}

// The host entry that a DOS name component reaches in a host directory: the DOS
// name (case-insensitive, through aliases), else the host name as typed, else the
// host name in another letter case. Empty when nothing answers.
std::string FindHostName(const std::string& directory, std::string_view component) {
  std::string key = AsciiUpper(WithoutEmptyExtension(component));
  // An upper-case 8.3 host name sorts before its case variants, so it always claims
  // its own name: no listing needed.
  struct stat st;
  if (key == component && IsShortName(key) && lstat(JoinHostPath(directory, key).c_str(), &st) == 0) return key;
  std::vector<DosDirEntry> entries;
  if (!DosListDirectory(directory, entries)) return "";
  for (const DosDirEntry& e : entries)
    if (e.DosName == key) return e.HostName;
  for (const DosDirEntry& e : entries)
    if (e.HostName == component) return e.HostName;
  for (const DosDirEntry& e : entries)
    if (AsciiUpper(e.HostName) == key) return e.HostName;
  return "";
}

// The DOS name of one host entry within its directory.
std::string DosNameOf(const std::string& directory, const std::string& hostName) {
  if (IsShortName(hostName) && AsciiUpper(hostName) == hostName) return hostName;
  std::vector<DosDirEntry> entries;
  if (DosListDirectory(directory, entries))
    for (const DosDirEntry& e : entries)
      if (e.HostName == hostName) return e.DosName;
  return AsciiUpper(hostName);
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

// The entries of the directory a search walks, "." and ".." first outside the root.
// FindFirst reads the directory afresh; FindNext walks that snapshot.
struct SearchSnapshot {
  std::string HostDirectory;
  std::vector<DosDirEntry> Entries;
};
SearchSnapshot Snapshot;

bool TakeSnapshot(const std::string& hostDirectory) {
  Snapshot.HostDirectory = hostDirectory;
  Snapshot.Entries.clear();
  std::vector<DosDirEntry> entries;
  if (!DosListDirectory(hostDirectory, entries)) return false;
  if (hostDirectory != "/") {
    Snapshot.Entries.push_back({".", "."});
    Snapshot.Entries.push_back({"..", ".."});
  }
  Snapshot.Entries.insert(Snapshot.Entries.end(), entries.begin(), entries.end());
  return true;
}

}  // namespace

bool DosListDirectory(const std::string& hostDirectory, std::vector<DosDirEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name != "." && name != "..") entries.push_back({std::string(name), ""});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.HostName < b.HostName; });
  // Valid 8.3 names claim their names first, so that aliases never take them.
  std::set<std::string> taken;
  for (DosDirEntry& e : entries)
    if (IsShortName(e.HostName) && taken.insert(AsciiUpper(e.HostName)).second) e.DosName = AsciiUpper(e.HostName);
  std::map<std::string, unsigned> firstFree;
  for (DosDirEntry& e : entries)
    if (e.DosName.empty()) e.DosName = MakeAlias(e.HostName, taken, firstFree);
  return true;
}

uint16_t DosResolve(std::string_view name, DosResolvedName& resolved) {
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (AsciiUpper(rest[0]) != 'C') return DosPathNotFound;
    rest.remove_prefix(2);
  }
  std::string directory = "/";
  if ((rest.empty() || !IsSeparator(rest.front())) && !HostCurrentDirectory(directory)) return DosPathNotFound;

  std::vector<std::string_view> components;
  while (!rest.empty()) {
    size_t end = std::find_if(rest.begin(), rest.end(), IsSeparator) - rest.begin();
    if (end > 0) components.push_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }

  resolved = DosResolvedName{directory, true};
  for (size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    bool last = i + 1 == components.size();
    if (component == ".") continue;
    if (component == "..") {
      directory = HostParent(directory);
      resolved.HostPath = directory;
      continue;
    }
    std::string hostName = FindHostName(directory, component);
    if (hostName.empty()) {
      if (!last) return DosPathNotFound;
      resolved = DosResolvedName{JoinHostPath(directory, WithoutEmptyExtension(component)), false};
      return DosOk;
    }
    directory = JoinHostPath(directory, hostName);
    if (!last && !IsHostDirectory(directory)) return DosPathNotFound;
    resolved.HostPath = directory;
  }
  return DosOk;
}

uint8_t DosAttributeOf(const struct stat& st, std::string_view hostName) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= DosAttrDirectory;
  if (S_ISREG(st.st_mode)) attr |= DosAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) attr |= DosAttrReadOnly;
  if (!hostName.empty() && hostName.front() == '.') attr |= DosAttrHidden;
  return attr;
}

uint8_t DosCurrentDrive() { return 2; }

uint16_t DosCurrentDirectory(uint8_t drive, std::string& directory) {
  directory.clear();
  if (drive != 0 && drive != 3) return DosInvalidDrive;
  std::string host;
  if (!HostCurrentDirectory(host)) return DosPathNotFound;
  std::string parent = "/";
  size_t start = 1;
  while (start < host.size()) {
    size_t slash = std::min(host.find('/', start), host.size());
    std::string component = host.substr(start, slash - start);
    if (!directory.empty()) directory += '\\';
    directory += DosNameOf(parent, component);
    parent = JoinHostPath(parent, component);
    start = slash + 1;
  }
  return DosOk;
}

uint16_t DosChangeDirectory(std::string_view name) {
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc != DosOk) return rc;
  if (!resolved.Exists || !IsHostDirectory(resolved.HostPath)) return DosPathNotFound;
  if (chdir(resolved.HostPath.c_str()) != 0) return DosErrorFromErrno(errno);
  return DosOk;
}

uint16_t DosFindFirst(std::string_view name, uint8_t mask, DosSearch& search) {
  size_t cut = name.size();
  while (cut > 0 && !IsSeparator(name[cut - 1]) && !(cut == 2 && name[1] == ':')) --cut;
  DosResolvedName directory;
  uint16_t rc = DosResolve(name.substr(0, cut), directory);
  if (rc != DosOk) return rc;
  if (!directory.Exists || !IsHostDirectory(directory.HostPath)) return DosPathNotFound;
  if (!TakeSnapshot(directory.HostPath)) return DosPathNotFound;
  search.Pattern = FcbForm(name.substr(cut));
  search.HostDirectory = directory.HostPath;
  search.Mask = mask;
  search.Next = 0;
  return DosFindNext(search);
}

uint16_t DosFindNext(DosSearch& search) {
  if (search.Pattern.size() != 11) return DosNoMoreFiles;
  if (Snapshot.HostDirectory != search.HostDirectory && !TakeSnapshot(search.HostDirectory)) return DosNoMoreFiles;
  while (search.Next < Snapshot.Entries.size()) {
    const DosDirEntry& entry = Snapshot.Entries[search.Next++];
    if (!FcbMatch(search.Pattern, FcbForm(entry.DosName))) continue;
    bool dots = entry.HostName == "." || entry.HostName == "..";
    std::string hostPath = entry.HostName == "."    ? search.HostDirectory
                           : entry.HostName == ".." ? HostParent(search.HostDirectory)
                                                    : JoinHostPath(search.HostDirectory, entry.HostName);
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0) continue;  // a dangling link, or gone since the snapshot
    uint8_t attr = DosAttributeOf(st, dots ? "" : entry.HostName);
    if (attr & (DosAttrHidden | DosAttrSystem | DosAttrDirectory) & ~search.Mask) continue;
    search.Attr = attr;
    DosPackTimestamp(st.st_mtime, search.Date, search.Time);
    search.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    search.Name = entry.DosName;
    return DosOk;
  }
  return DosNoMoreFiles;
}

std::string DosNameFromHost(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

uint16_t DosHostPath(std::string_view name, std::string& hostPath) {
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc == DosOk) hostPath = resolved.HostPath;
  return rc;
}
