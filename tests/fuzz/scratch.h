#pragma once
// Every fuzz target works in a directory of its own under $TMPDIR (scripts/fuzz.sh
// points it into build-fuzz/), made the working directory for the whole run.
#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string EnterScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/glyf-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
  return pattern;
}
