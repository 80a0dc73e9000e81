// The three converters on arbitrary sources and heights, run in-process from their
// own entries. Input: the converter (byte 0, whose bit 6 names the source .FON and
// bit 7 asks GLYFLIST for NASM comments, /N), the length and text of the height
// argument (byte 1, then that many bytes, none for no argument), how often the rest
// repeats to make the source (byte after the argument, so that small inputs give
// sources of any size), then the source bytes. Each listing must read back to the
// source's glyph rows (a .FON source's from byte 20), and GLYFFIT's file must be those
// rows with every glyph cut or padded.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converters/frame.h"
#include "converters/reference_fit.h"
#include "fuzz/scratch.h"
#include "host/pc.h"

int Main_glyflist(int argc, char** argv);
int Main_glyffit(int argc, char** argv);
int Main_bytelist(int argc, char** argv);

namespace {

struct ProgramEnd {
  int Code;
};
void ThrowOnStop(int code) { throw ProgramEnd{code}; }

int RunConverter(int (*entry)(int, char**), std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    entry(static_cast<int>(words.size()), argv.data());
  } catch (const ProgramEnd& e) {
    return e.Code;
  }
  std::abort();  // the converters always end through the frame
}

std::string ReadAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The values of a DB data file, or false when a line is not in the format.
bool ParseListing(const std::string& text, std::vector<uint8_t>& values) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.compare(0, 4, "\tDB\t") != 0) return false;
    size_t p = 4;
    while (p + 3 <= line.size() && Digit(line[p]) && Digit(line[p + 1]) && Digit(line[p + 2])) {
      int v = (line[p] - '0') * 100 + (line[p + 1] - '0') * 10 + (line[p + 2] - '0');
      if (v > 255) return false;
      values.push_back(static_cast<uint8_t>(v));
      p += 3;
      if (p < line.size() && line[p] == ',') ++p;
      else break;
    }
    std::string rest = line.substr(p);
    bool brace = rest.compare(0, 3, "  {") == 0 && rest.back() == '}';
    bool nasm = rest.compare(0, 4, "  ; ") == 0 && rest.size() > 4;
    if (!rest.empty() && !brace && !nasm) return false;
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory();
  // The banners and echoes are of no interest here.
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  FrontEnd.Stop = ThrowOnStop;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return -1;
  int tool = (data[0] & 0x3F) % 3;
  bool fon = (data[0] & 0x40) != 0;
  bool nasm = (data[0] & 0x80) != 0;
  const char* sourceName = fon ? "SRC.FON" : "SRC.BIN";
  size_t argLength = data[1] % 8;
  if (size < 3 + argLength) return -1;
  std::string height(reinterpret_cast<const char*>(data + 2), argLength);
  size_t repeat = 1 + data[2 + argLength];
  std::vector<uint8_t> source;
  for (size_t r = 0; r < repeat; ++r) source.insert(source.end(), data + 3 + argLength, data + size);
  {
    std::ofstream out(sourceName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(source.size()));
  }
  std::remove("OUT.DAT");
  // What the converters take from the source: a .FON file's rows follow its header.
  std::vector<uint8_t> rows(source.begin() + static_cast<std::ptrdiff_t>(fon ? std::min<size_t>(20, source.size()) : 0),
                            source.end());

  std::vector<std::string> words = {"conv", sourceName, "OUT.DAT"};
  // A word of the command tail ends at any code up to 32: the frame splits it so.
  bool hasHeight = !height.empty();
  if (hasHeight) words.push_back(height);
  int32_t value = 16;
  bool parsed = true;
  if (hasHeight) {
    for (char c : height)
      if (static_cast<uint8_t>(c) <= 32) return -1;
    parsed = ParseNumber(height, value);
  }

  if (tool == 0) {
    if (nasm) words.push_back("/N");
    // A height argument of /N or -N (either case) is the option, not a height.
    if (height.size() == 2 && (height[0] == '/' || height[0] == '-') && (height[1] == 'N' || height[1] == 'n'))
      parsed = true;
    int rc = RunConverter(Main_glyflist, words);
    if (!parsed) {
      if (rc != 3) std::abort();
      return 0;
    }
    std::vector<uint8_t> back;
    if (rc != 0 || !ParseListing(ReadAll("OUT.DAT"), back) || back != rows) std::abort();
  } else if (tool == 1) {
    // Targets taller than this only make the file longer.
    if (parsed && value > 512) return -1;
    int rc = RunConverter(Main_glyffit, words);
    if (!hasHeight || !parsed || value < 0) {
      if (rc != (hasHeight ? 4 : 1)) std::abort();
      return 0;
    }
    if (rc != 0) std::abort();
    if (ReadAll("OUT.DAT") != ReferenceFit(std::string(rows.begin(), rows.end()), static_cast<uint64_t>(value)))
      std::abort();
  } else {
    int rc = RunConverter(Main_bytelist, {"conv", sourceName, "OUT.DAT"});
    std::vector<uint8_t> back;
    if (rc != 0 || !ParseListing(ReadAll("OUT.DAT"), back) || back != source) std::abort();
  }
  return 0;
}
