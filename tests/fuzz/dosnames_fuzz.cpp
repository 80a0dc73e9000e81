// The MS-DOS layer's names on arbitrary host names: the input, split at NUL bytes,
// names up to eight host files in an empty directory. Every entry must get a valid
// upper-case 8.3 name of its own, the same one on a second listing, and that name
// must resolve back to its host file. The whole input is then also resolved as a DOS
// name and as a search pattern, which must fail only with an MS-DOS code and find
// only the directory's own names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch.h"
#include "host/dos.h"
#include "host/dos_internal.h"

namespace {

std::string Directory;

bool ValidPart(std::string_view part, size_t maxLength) {
  if (part.empty() || part.size() > maxLength) return false;
  for (char c : part) {
    auto u = static_cast<uint8_t>(c);
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80 ||
              std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool ValidDosName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return ValidPart(name, 8);
  return ValidPart(name.substr(0, dot), 8) && ValidPart(name.substr(dot + 1), 3);
}

void Clear() {
  std::vector<DosDirEntry> entries;
  DosListDirectory(Directory, entries);
  for (const DosDirEntry& e : entries) {
    std::string path = Directory + "/" + e.HostName;
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Directory = EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return -1;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Clear();
  std::set<std::string> made;
  size_t at = 0;
  while (at <= input.size() && made.size() < 8) {
    size_t end = std::min(input.find('\0', at), input.size());
    std::string name(input.substr(at, end - at));
    at = end + 1;
    if (name.empty() || name == "." || name == ".." || name.size() > 255 || name.find('/') != std::string::npos)
      continue;
    std::string path = Directory + "/" + name;
    // Names that start with a digit become directories, the others files.
    bool ok = name[0] >= '0' && name[0] <= '9' ? mkdir(path.c_str(), 0755) == 0 : [&] {
      FILE* f = std::fopen(path.c_str(), "w");
      return f != nullptr && std::fclose(f) == 0;
    }();
    if (ok) made.insert(name);
  }

  std::vector<DosDirEntry> first, second;
  if (!DosListDirectory(Directory, first) || !DosListDirectory(Directory, second)) std::abort();
  if (first.size() != made.size()) std::abort();
  std::set<std::string> dosNames;
  for (size_t i = 0; i < first.size(); ++i) {
    const DosDirEntry& e = first[i];
    if (!ValidDosName(e.DosName) || !dosNames.insert(e.DosName).second) std::abort();
    if (second[i].HostName != e.HostName || second[i].DosName != e.DosName) std::abort();
    DosResolvedName resolved;
    if (DosResolve(e.DosName, resolved) != DosOk || !resolved.Exists ||
        resolved.HostPath != Directory + "/" + e.HostName)
      std::abort();
  }

  std::string dosName = DosNameFromHost(input.substr(0, std::min<size_t>(input.size(), 255)));
  DosResolvedName resolved;
  uint16_t rc = DosResolve(dosName, resolved);
  if (rc != DosOk && rc != DosPathNotFound) std::abort();
  if (rc == DosOk && (resolved.HostPath.empty() || resolved.HostPath[0] != '/')) std::abort();
  std::string hostPath;
  DosHostPath(dosName, hostPath);

  // The input as a search pattern in the directory: every match is one of its names.
  DosSearch search;
  std::string pattern = dosName.substr(0, std::min<size_t>(dosName.size(), 12));
  if (pattern.find('\\') == std::string::npos && pattern.find(':') == std::string::npos) {
    int found = 0;
    for (uint16_t r = DosFindFirst(pattern, DosAttrDirectory | DosAttrHidden, search); r == DosOk;
         r = DosFindNext(search)) {
      if (search.Name != "." && search.Name != ".." && dosNames.count(search.Name) == 0) std::abort();
      if (++found > 10) std::abort();
    }
  }
  return 0;
}
