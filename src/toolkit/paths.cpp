#include "toolkit/paths.h"

#include "host/dos.h"

std::string ExpandPath(std::string_view name) {
  char drive;
  std::string_view rest;
  if (name.size() >= 2 && name[1] == ':') {
    drive = AsciiUpper(name[0]);
    rest = name.substr(2);
  } else {
    drive = static_cast<char>('A' + DosCurrentDrive());
    rest = name;
  }

  std::string path{drive, ':'};
  if (rest.empty() || rest.front() != '\\') {
    path += '\\';
    std::string directory;
    // Only a letter names a drive that MS-DOS could be asked about.
    bool known =
        drive >= 'A' && drive <= 'Z' && DosCurrentDirectory(static_cast<uint8_t>(drive - 'A' + 1), directory) == DosOk;
    if (known && !directory.empty()) path += directory + '\\';
  }
  path += rest;

  // One pass: upper case, and "." / ".." steps dropped as each component ends.
  // Every component after the drive is preceded by a backslash; the one right after
  // the colon (index 2) is the root, which ".." never climbs above.
  std::string out;
  size_t componentStart = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      std::string_view component = std::string_view(out).substr(componentStart);
      if (component == "." || component == "..") {
        size_t backslash = componentStart - 1;
        bool parent = component == "..";
        out.erase(backslash);
        if (parent && backslash != 2) out.erase(out.rfind('\\'));
      }
      if (i == path.size()) break;
      out += '\\';
      componentStart = out.size();
      continue;
    }
    out += AsciiUpper(path[i]);
  }
  if (out.back() == ':') out += '\\';
  return out;
}
