// Names as DOS programs see them: 8.3 names and aliases for host names, a host
// directory listed with them, and the resolution of DOS paths to host paths.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/cp437.h"
#include "host/dos.h"
#include "host/dos_internal.h"

namespace {

constexpr std::string_view DosNamePunctuation = "!#$%&'()-@^_`{}~";

// Upper case as MS-DOS makes it for code page 437: the ASCII letters and the
// accented small letters that have a capital in the code page.
constexpr std::array<std::pair<uint8_t, uint8_t>, 8> Cp437Capitals = {
    {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}}};

char DosUpperChar(char c) {
  if (static_cast<uint8_t>(c) < 0x80) return AsciiUpper(c);
  for (const auto& [small, capital] : Cp437Capitals)
    if (static_cast<uint8_t>(c) == small) return static_cast<char>(capital);
  return c;
}

char DosLowerChar(char c) {
  for (const auto& [small, capital] : Cp437Capitals)
    if (static_cast<uint8_t>(c) == capital) return static_cast<char>(small);
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string DosLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = DosLowerChar(c);
  return out;
}

// Of the host names that differ only in letter case, the one spelt all in upper case
// comes first, then the one all in lower case, then the others in host order. So a
// name found on the host in upper or lower case needs no listing to tell that no
// other spelling answers before it.
int SpellingRank(std::string_view form) {
  if (DosUpperCase(form) == form) return 0;
  return DosLowerCase(form) == form ? 1 : 2;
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

// The names of a directory taken so far, and what making aliases has learnt: since
// names are only ever added, every cut-down basis (6 characters before a one-digit
// number, 5 before two digits, ...) keeps the number to try next with it, and every
// 6-character basis the number of digits below which all are taken. Each alias then
// costs a few probes however many names share its basis.
struct AliasTable {
  std::unordered_set<std::string> Taken;
  std::unordered_map<std::string, unsigned> NextNumber;
  std::unordered_map<std::string, unsigned> FirstDigits;
};

// The alias BASIS~N.EXT with the smallest N free in the directory.
std::string MakeAlias(std::string_view dosName, AliasTable& table) {
  std::string_view name = dosName.substr(std::min(dosName.find_first_not_of('.'), dosName.size()));
  size_t dot = name.rfind('.');
  std::string basis = AliasChars(name.substr(0, dot));
  std::string extension = dot == std::string_view::npos ? "" : AliasChars(name.substr(dot + 1)).substr(0, 3);
  if (basis.empty()) basis = "_";
  if (!extension.empty()) extension.insert(0, ".");
  unsigned& first = table.FirstDigits.try_emplace(basis.substr(0, 6) + extension, 1).first->second;
  unsigned low = 1;
  for (unsigned d = 1; d < first; ++d) low *= 10;
  for (unsigned digits = first;; ++digits, low *= 10) {
    std::string cut = basis.substr(0, digits < 7 ? 7 - digits : 0);
    unsigned& n = table.NextNumber.try_emplace(cut + extension, low).first->second;
    n = std::max(n, low);
    for (; n < low * 10; ++n) {
      std::string alias = cut + "~" + std::to_string(n) + extension;
      if (table.Taken.insert(alias).second) {
        ++n;
        return alias;
      }
    }
    first = digits + 1;
  }
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string out = directory;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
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
  out.reserve(hostName.size());
  for (size_t i = 0; i < hostName.size();) {
    if (static_cast<uint8_t>(hostName[i]) < 0x80) {
      out += hostName[i++];
      continue;
    }
    char32_t ch;
    const bool wellFormed = NextWellFormedUtf8(hostName, i, ch);
    int code = wellFormed ? Cp437FromUnicode(ch) : -1;
    out += code >= 0x80 ? static_cast<char>(code) : NoDosChar;
  }
  return out;
}

bool HostEntryExists(const std::string& directory, const std::string& hostName) {
  struct stat st;
  return lstat(JoinHostPath(directory, hostName).c_str(), &st) == 0;
}

// The host entry a component reaches where a stat or two can tell, as the listing
// below would find it: an 8.3 name's upper-case, else lower-case, spelling owns the
// DOS name; a longer name is reached as typed, else in upper, else in lower case.
// Empty when only the listing can tell (another spelling, an alias, a new name).
std::string FindSpelling(const std::string& directory, std::string_view component, const std::string& key) {
  const std::string upper = HostFormOf(key);
  const std::string lower = HostFormOf(DosLowerCase(key));
  auto spelt = [&] { return HostEntryExists(directory, upper) ? upper : HostEntryExists(directory, lower) ? lower : ""; };
  if (IsShortName(key)) return spelt();
  const std::string hostForm = HostFormOf(component);
  const std::string typed(component);
  const bool asHostForm = HostEntryExists(directory, hostForm);
  const bool asTyped = typed != hostForm && HostEntryExists(directory, typed);
  if (asHostForm && asTyped) return std::min(hostForm, typed);  // the first in host order, as listed
  if (asHostForm || asTyped) return asHostForm ? hostForm : typed;
  // Host text that code page 437 spells otherwise may match names the key does not.
  const std::string hostKey = DosUpperCase(DosFormOf(WithoutEmptyExtension(component)));
  if (hostKey != key && hostKey.find(NoDosChar) == std::string::npos) return "";
  return spelt();
}

// The host entry that a DOS name component reaches in a host directory: the DOS
// name (case-insensitive, through aliases), else the host name as typed, else the
// host name in another letter case. Empty when nothing answers.
// A name about to be created that no stat answers and that is no alias is taken as
// new unless the directory's listing is at hand: listing a large folder for every
// new output would make a batch of conversions grow with the square of its size. A
// host file spelt otherwise (Out.fnt for OUT.FNT) then stays beside the new file,
// under an alias, rather than being replaced; one spelt as typed is the file.
std::string FindHostName(const std::string& directory, std::string_view component, bool creating) {
  std::string key = DosUpperCase(WithoutEmptyExtension(component));
  if (std::string spelling = FindSpelling(directory, component, key); !spelling.empty()) return spelling;
  DosDirStamp stamp;
  if (!DosStampOf(directory, stamp)) return "";
  DosListing entries = DosKeptListing(directory, stamp);
  if (entries == nullptr && creating && key.find('~') == std::string::npos) {
    std::string typed = HostFormOf(WithoutEmptyExtension(component));
    return HostEntryExists(directory, typed) ? typed : "";
  }
  if (entries == nullptr) entries = DosReadListing(directory, stamp);
  if (entries == nullptr) return "";
  for (const DosDirEntry& e : *entries)
    if (e.DosName == key) return e.HostName;
  // Typed as the host spells it: in code page 437, or as host text that was not.
  std::string hostForm = HostFormOf(component);
  for (const DosDirEntry& e : *entries)
    if (e.HostName == hostForm || e.HostName == component) return e.HostName;
  // Another letter case, in the order of SpellingRank; a host name that code page 437
  // cannot spell is reached only by its alias or as the host spells it.
  std::string hostKey = DosUpperCase(DosFormOf(WithoutEmptyExtension(component)));
  const DosDirEntry* found = nullptr;
  int foundRank = 3;
  for (const DosDirEntry& e : *entries) {
    std::string form = DosFormOf(e.HostName);
    std::string folded = DosUpperCase(form);
    if (folded.find(NoDosChar) != std::string::npos || (folded != key && folded != hostKey)) continue;
    if (int rank = SpellingRank(form); rank < foundRank) {
      found = &e;
      foundRank = rank;
    }
  }
  return found != nullptr ? found->HostName : "";
}

}  // namespace

std::string HostFormOf(std::string_view dosName) {
  std::string out;
  for (char c : dosName) {
    auto code = static_cast<uint8_t>(c);
    AppendUtf8(out, code < 0x80 ? char32_t{code} : char32_t{Cp437Unicode[code]});
  }
  return out;
}

std::string HostParent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Where the process stood when the host last told, so that a directory removed from
// under it can be left for its nearest parent.
std::string LastHostDirectory;

// The buffer stays from call to call: the shell asks on every key.
bool HostCurrentDirectory(std::string& path) {
  static std::vector<char> buffer(PATH_MAX);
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

size_t LastComponentStart(std::string_view name) {
  size_t cut = name.size();
  while (cut > 0 && !IsSeparator(name[cut - 1]) && !(cut == 2 && name[1] == ':')) --cut;
  return cut;
}

std::string DosShortNameOf(std::string_view hostName) {
  const std::string form = DosFormOf(hostName);
  return IsShortName(form) ? DosUpperCase(form) : std::string();
}

// The DOS name of one host entry within its directory.
std::string DosNameOf(const std::string& directory, const std::string& hostName) {
  std::string form = DosFormOf(hostName);
  std::string upper = DosUpperCase(form);
  // An 8.3 name in upper case owns its name; one in lower case does unless the
  // upper-case spelling is there too.
  if (IsShortName(form) && (upper == form || (SpellingRank(form) == 1 && !HostEntryExists(directory, HostFormOf(upper)))))
    return upper;
  if (DosListing entries = DosListingOf(directory))
    for (const DosDirEntry& e : *entries)
      if (e.HostName == hostName) return e.DosName;
  return upper;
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

bool DosListDirectory(const std::string& hostDirectory, std::vector<DosDirEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr) return false;
  while (const dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name != "." && name != "..") entries.push_back({std::string(name), "", d->d_type});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.HostName < b.HostName; });
  // Valid 8.3 names claim their names first, so that aliases never take them; of
  // the spellings of one name, in the order of SpellingRank.
  std::vector<std::string> forms(entries.size());
  std::vector<int> ranks(entries.size(), -1);  // -1: no 8.3 name
  for (size_t i = 0; i < entries.size(); ++i) {
    forms[i] = DosFormOf(entries[i].HostName);
    if (IsShortName(forms[i])) ranks[i] = SpellingRank(forms[i]);
  }
  AliasTable table;
  table.Taken.reserve(entries.size());
  for (int rank = 0; rank < 3; ++rank) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (ranks[i] != rank) continue;
      std::string upper = DosUpperCase(forms[i]);
      if (table.Taken.insert(upper).second) entries[i].DosName = std::move(upper);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].DosName.empty()) entries[i].DosName = MakeAlias(forms[i], table);
  return true;
}

uint16_t DosResolve(std::string_view name, DosResolvedName& resolved, bool creating) {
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
    std::string hostName = FindHostName(directory, component, creating && last);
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

std::string_view NameExtension(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot, 4);
}

std::string DosShownName(std::string_view hostName) {
  std::string shown = DosFormOf(hostName);
  // Control codes too: written to the console, a line feed or a backspace would act.
  for (char& c : shown)
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';  // NoDosChar (0) among them
  return shown;
}

std::string DosUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = DosUpperChar(c);
  return out;
}

uint16_t DosCreateTarget(std::string_view name, std::string& hostPath, bool& exists) {
  // A name ending in a separator names a folder, never a file to make.
  if (!name.empty() && IsSeparator(name.back())) return DosPathNotFound;
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved, true);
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
