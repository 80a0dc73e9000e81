// ExpandPath on arbitrary names: the result is always a drive, a colon and a path
// from the root, in upper case, with no "." or ".." step left, and expanding it again
// changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/scratch.h"
#include "toolkit/paths.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A current directory a few levels deep, so that ".." steps have something to remove.
  EnterScratchDirectory();
  if (mkdir("one", 0755) != 0 || mkdir("one/two", 0755) != 0 || chdir("one/two") != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 255) return -1;
  std::string name(reinterpret_cast<const char*>(data), size);
  std::string path = ExpandPath(name);
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') std::abort();
  for (char c : path)
    if (c >= 'a' && c <= 'z') std::abort();
  size_t start = 2;
  while (start < path.size()) {
    size_t end = path.find('\\', start + 1);
    std::string_view step = std::string_view(path).substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    if (step == "." || step == "..") std::abort();
    if (end == std::string::npos) break;
    start = end;
  }
  if (ExpandPath(path) != path) std::abort();
  return 0;
}
