// Names as DOS programs see them: 8.3 names and aliases for host names, resolution
// of DOS paths to host paths, the current directory and the directory search.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/cp437.h"
#include "host/dos.h"
#include "host/dos_internal.h"

namespace {

constexpr std::string_view DosNamePunctuation = "!#$%&'()-@^_`{}~";

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper case as MS-DOS makes it for code page 437: the ASCII letters and the
// accented small letters that have a capital in the code page.
constexpr std::array<std::pair<uint8_t, uint8_t>, 8> Cp437Capitals = {
    {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}}};

char DosUpperChar(char c) {
  for (const auto& [small, capital] : Cp437Capitals)
    if (static_cast<uint8_t>(c) == small) return static_cast<char>(capital);
  return AsciiUpper(c);
}


// Stands for a host character that code page 437 does not have (or a malformed
// UTF-8 byte): no DOS name holds it, and an alias shows it as "_".
constexpr char NoDosChar = '\0';

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters a DOS 8.3 name may hold, in code page 437.
bool IsShortNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return DosNamePunctuation.find(c) != std::string_view::npos;
}

bool IsShortNamePart(std::string_view part, size_t maxLength) {
  return !part.empty() && part.size() <= maxLength && std::all_of(part.begin(), part.end(), IsShortNameChar);
}

// A valid 8.3 name in code page 437, letter case aside.
bool IsShortName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return IsShortNamePart(name, 8);
  return IsShortNamePart(name.substr(0, dot), 8) && IsShortNamePart(name.substr(dot + 1), 3);
}

// The characters of a name in DOS form as they go into an alias: blanks and dots
// dropped, refused characters as "_", letters upper case.
std::string AliasChars(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '.') continue;
    out += IsShortNameChar(c) ? DosUpperChar(c) : '_';
  }
  return out;
}

// The alias BASIS~N.EXT with the smallest N free in the directory. Every cut-down
// basis (6 characters before a one-digit number, 5 before two digits, ...) keeps the
// number to try next with it, since names are only ever added: each alias then
// costs a few probes however many names share its basis.
std::string MakeAlias(std::string_view dosName, std::unordered_set<std::string>& taken,
                      std::unordered_map<std::string, unsigned>& nextNumber) {
  std::string_view name = dosName.substr(std::min(dosName.find_first_not_of('.'), dosName.size()));
  size_t dot = name.rfind('.');
  std::string basis = AliasChars(name.substr(0, dot));
  std::string extension = dot == std::string_view::npos ? "" : AliasChars(name.substr(dot + 1)).substr(0, 3);
  if (basis.empty()) basis = "_";
  if (!extension.empty()) extension.insert(0, ".");
  unsigned low = 1;
  for (size_t digits = 1;; ++digits, low *= 10) {
    std::string cut = basis.substr(0, digits < 7 ? 7 - digits : 0);
    unsigned& n = nextNumber.try_emplace(cut + extension, low).first->second;
    n = std::max(n, low);
    for (; n < low * 10; ++n) {
      std::string alias = cut + "~" + std::to_string(n) + extension;
      if (taken.insert(alias).second) {
        ++n;
        return alias;
      }
    }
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

// Where the process stood when the host last told, so that a directory removed from
// under it can be left for its nearest parent.
std::string LastHostDirectory;

bool HostCurrentDirectory(std::string& path) {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  path = buffer.data();
  LastHostDirectory = path;
  return true;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the last component of a DOS name begins, after its drive and directories.
size_t LastComponentStart(std::string_view name) {
  size_t cut = name.size();
  while (cut > 0 && !IsSeparator(name[cut - 1]) && !(cut == 2 && name[1] == ':')) --cut;
  return cut;
}

// "FOO." is the name FOO without an extension.
std::string_view WithoutEmptyExtension(std::string_view component) {
  if (component.size() > 1 && component.find('.') == component.size() - 1) component.remove_suffix(1);
  return component;
}

// A host name (UTF-8) in code page 437: characters the code page lacks, and
// malformed bytes, become NoDosChar.
std::string DosFormOf(std::string_view hostName) {
  std::string out;
  for (size_t i = 0; i < hostName.size();) {
    char32_t ch;
    const bool wellFormed = NextWellFormedUtf8(hostName, i, ch);
    if (wellFormed && ch < 0x80) {
      out += static_cast<char>(ch);
      continue;
    }
    int code = wellFormed ? Cp437FromUnicode(ch) : -1;
    out += code >= 0x80 ? static_cast<char>(code) : NoDosChar;
  }
  return out;
}

// A DOS name (code page 437) as a host name: the characters above 127 in UTF-8.
std::string HostFormOf(std::string_view dosName) {
  std::string out;
  for (char c : dosName) {
    auto code = static_cast<uint8_t>(c);
    AppendUtf8(out, code < 0x80 ? char32_t{code} : char32_t{Cp437Unicode[code]});
  }
  return out;
}

// What the layer keeps between a change of directory, a new search or a write
// through it: the listings (with their aliases) of the directories it has read, and
// the DOS name of the current directory, so that a key in the shell costs the same
// however large the parent directories are. A directory's identity and modification
// time tell whether what is kept of it still holds.
struct DirStamp {
  dev_t Device;
  ino_t Inode;
  timespec Modified;
  bool operator==(const DirStamp& o) const {
    return Device == o.Device && Inode == o.Inode && Modified.tv_sec == o.Modified.tv_sec &&
           Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

bool StampOf(const std::string& hostDirectory, DirStamp& stamp) {
  struct stat st;
  if (stat(hostDirectory.c_str(), &st) != 0) return false;
  stamp = {st.st_dev, st.st_ino, st.st_mtim};
  return true;
}

struct Listing {
  std::string HostDirectory;
  DirStamp Stamp;
  std::vector<DosDirEntry> Entries;
};
constexpr size_t KeptListings = 8;
std::vector<Listing> Listings;
struct {
  bool Known = false;
  std::string HostPath;
  std::string DosPath;
  std::vector<DirStamp> Parents;  // from the root down, as they were when the name was made
} CurrentName;

void ForgetListing(const std::string& hostDirectory) {
  std::erase_if(Listings, [&](const Listing& l) { return l.HostDirectory == hostDirectory; });
}

// The directories above a host path, from the root down.
std::vector<std::string> HostParents(const std::string& host) {
  std::vector<std::string> parents;
  for (std::string at = host; at != "/";) parents.insert(parents.begin(), at = HostParent(at));
  return parents;
}

bool ParentsUnchanged() {
  std::vector<std::string> parents = HostParents(CurrentName.HostPath);
  for (size_t i = 0; i < parents.size(); ++i) {
    DirStamp now;
    if (!StampOf(parents[i], now) || !(now == CurrentName.Parents[i])) return false;
  }
  return true;
}

// The listing of a host directory, read afresh when it is not kept or has changed;
// nullptr when the directory cannot be read.
const std::vector<DosDirEntry>* ListingOf(const std::string& hostDirectory) {
  DirStamp stamp;
  if (!StampOf(hostDirectory, stamp)) return nullptr;
  auto kept = std::find_if(Listings.begin(), Listings.end(),
                           [&](const Listing& l) { return l.HostDirectory == hostDirectory; });
  if (kept != Listings.end() && kept->Stamp == stamp) return &kept->Entries;
  if (kept != Listings.end()) Listings.erase(kept);
  Listing fresh{hostDirectory, stamp, {}};
  if (!DosListDirectory(hostDirectory, fresh.Entries)) return nullptr;
  if (Listings.size() >= KeptListings) Listings.erase(Listings.begin());
  Listings.push_back(std::move(fresh));
  return &Listings.back().Entries;
}

// The host entry that a DOS name component reaches in a host directory: the DOS
// name (case-insensitive, through aliases), else the host name as typed, else the
// host name in another letter case. Empty when nothing answers.
std::string FindHostName(const std::string& directory, std::string_view component) {
  std::string key = DosUpperCase(WithoutEmptyExtension(component));
  // An upper-case 8.3 host name sorts before its case variants, so it always claims
  // its own name: no listing needed.
  struct stat st;
  if (key == component && IsShortName(key) && lstat(JoinHostPath(directory, HostFormOf(key)).c_str(), &st) == 0)
    return HostFormOf(key);
  const std::vector<DosDirEntry>* entries = ListingOf(directory);
  if (entries == nullptr) return "";
  for (const DosDirEntry& e : *entries)
    if (e.DosName == key) return e.HostName;
  // Typed as the host spells it: in code page 437, or as host text that was not.
  std::string hostForm = HostFormOf(component);
  for (const DosDirEntry& e : *entries)
    if (e.HostName == hostForm || e.HostName == component) return e.HostName;
  // Another letter case; a host name that code page 437 cannot spell is reached only
  // by its alias or as the host spells it.
  std::string hostKey = DosUpperCase(DosFormOf(WithoutEmptyExtension(component)));
  for (const DosDirEntry& e : *entries) {
    std::string folded = DosUpperCase(DosFormOf(e.HostName));
    if (folded.find(NoDosChar) == std::string::npos && (folded == key || folded == hostKey)) return e.HostName;
  }
  return "";
}

// The DOS name of one host entry within its directory.
std::string DosNameOf(const std::string& directory, const std::string& hostName) {
  std::string form = DosFormOf(hostName);
  if (IsShortName(form) && DosUpperCase(form) == form) return form;
  if (const std::vector<DosDirEntry>* entries = ListingOf(directory))
    for (const DosDirEntry& e : *entries)
      if (e.HostName == hostName) return e.DosName;
  return DosUpperCase(form);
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

// A directory that can be entered but not read still has "." and "..", as every
// directory of MS-DOS has.
bool TakeSnapshot(const std::string& hostDirectory) {
  Snapshot.HostDirectory = hostDirectory;
  Snapshot.Entries.clear();
  const std::vector<DosDirEntry>* entries = ListingOf(hostDirectory);
  if (hostDirectory != "/") {
    Snapshot.Entries.push_back({".", "."});
    Snapshot.Entries.push_back({"..", ".."});
  }
  if (entries != nullptr) Snapshot.Entries.insert(Snapshot.Entries.end(), entries->begin(), entries->end());
  return entries != nullptr || hostDirectory != "/";
}

// Names MS-DOS keeps for its devices, whatever the extension.
constexpr std::string_view DeviceNames[] = {"AUX",  "CLOCK$", "COM1", "COM2", "COM3", "COM4", "CON",
                                            "LPT1", "LPT2",   "LPT3", "NUL",  "PRN"};

// A name MS-DOS refuses to create: error 3 for characters it does not take in a
// name, 5 for a device name; 0 for a good one.
uint16_t CheckNewName(std::string_view name) {
  constexpr std::string_view Refused = " \"*+,/:;<=>?[\\]|";
  for (char c : name)
    if (static_cast<uint8_t>(c) < 0x20 || Refused.find(c) != std::string_view::npos) return DosPathNotFound;
  std::string basis = DosUpperCase(name.substr(0, name.find('.')));
  if (std::find(std::begin(DeviceNames), std::end(DeviceNames), basis) != std::end(DeviceNames)) return DosAccessDenied;
  return DosOk;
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
  std::vector<std::string> forms(entries.size());
  std::unordered_set<std::string> taken;
  for (size_t i = 0; i < entries.size(); ++i) {
    forms[i] = DosFormOf(entries[i].HostName);
    std::string upper = DosUpperCase(forms[i]);
    if (IsShortName(forms[i]) && taken.insert(upper).second) entries[i].DosName = std::move(upper);
  }
  std::unordered_map<std::string, unsigned> nextNumber;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].DosName.empty()) entries[i].DosName = MakeAlias(forms[i], taken, nextNumber);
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
      resolved = DosResolvedName{JoinHostPath(directory, HostFormOf(WithoutEmptyExtension(component))), false};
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
  if (CurrentName.Known && CurrentName.HostPath == host) {
    directory = CurrentName.DosPath;
    return DosOk;
  }
  std::vector<DirStamp> stamps;
  for (const std::string& parent : HostParents(host)) {
    size_t start = parent.size() == 1 ? 1 : parent.size() + 1;
    std::string component = host.substr(start, host.find('/', start) - start);
    if (!directory.empty()) directory += '\\';
    directory += DosNameOf(parent, component);
    stamps.push_back({});
    StampOf(parent, stamps.back());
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
  // Where it stood: as last seen, or as the shell that started the program says.
  std::string where = LastHostDirectory;
  const char* pwd = std::getenv("PWD");
  if (where.empty() && pwd != nullptr && pwd[0] == '/') where = pwd;
  do where = HostParent(where);
  while (where != "/" && (!IsHostDirectory(where) || chdir(where.c_str()) != 0));
  if (where == "/" && chdir("/") != 0) return false;
  DosNamesChanged();
  return true;
}

void DosNamesChanged() {
  Listings.clear();
  CurrentName = {};
}

uint16_t DosFindFirst(std::string_view name, uint8_t mask, DosSearch& search) {
  size_t cut = LastComponentStart(name);
  DosResolvedName directory;
  uint16_t rc = DosResolve(name.substr(0, cut), directory);
  if (rc != DosOk) return rc;
  if (!directory.Exists || !IsHostDirectory(directory.HostPath)) return DosPathNotFound;
  // A new search reads its directory afresh; the current directory's DOS name stays
  // while the directories above it are as they were when it was made.
  ForgetListing(directory.HostPath);
  if (CurrentName.Known && !ParentsUnchanged()) CurrentName = {};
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
  // Host text is UTF-8; it becomes code page 437 when every character above 127 has
  // a code there, else it stays as typed, which still reaches an existing host name.
  std::string form = DosFormOf(text);
  std::string out = HostFormOf(form) == text ? form : std::string(text);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string_view BaseName(std::string_view name) {
  size_t cut = name.find_last_of("\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string DosUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = DosUpperChar(c);
  return out;
}

uint16_t DosCreateTarget(std::string_view name, std::string& hostPath, bool& exists) {
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc != DosOk) return rc;
  hostPath = resolved.HostPath;
  exists = resolved.Exists;
  struct stat st;
  if (!resolved.Exists) {
    return CheckNewName(WithoutEmptyExtension(name.substr(LastComponentStart(name))));
  }
  if (stat(resolved.HostPath.c_str(), &st) != 0) return DosOk;  // a dangling link: the open makes its file
  // Refused before an open, which would truncate (and which root could do); a named
  // pipe, socket or device is no file to MS-DOS.
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return DosAccessDenied;
  return DosOk;
}

uint16_t DosHostPath(std::string_view name, std::string& hostPath) {
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc == DosOk) hostPath = resolved.HostPath;
  return rc;
}
