// The font file reader on arbitrary file contents: the first byte picks the adapter,
// the extension and what is done with the file (read, load into the generator, or
// look through it in the viewer); the rest is the file. A read must accept exactly
// the sizes of the accepted heights and then hold the file's glyph table unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fonts/fonts.h"
#include "fuzz/scratch.h"
#include "host/pc.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

namespace {

constexpr AdapterKind Adapters[] = {AdapterVga, AdapterEga, AdapterMcga};

void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 20 + 256 * 40) return -1;
  uint8_t how = data[0];
  AdapterKind adapter = Adapters[(how & 3) % 3];
  bool fon = how & 4;
  int action = (how >> 3) % 3;
  const char* name = fon ? "F.FON" : "F.FNT";
  std::remove("F.FON");
  std::remove("F.FNT");
  WriteFile(name, data + 1, size - 1);

  TestPcStart(adapter);
  AdapterClass = DetectAdapter();
  size_t header = fon ? 20 : 0;
  size_t table = size - 1 > header ? size - 1 - header : 0;
  size_t height = table / 256;
  bool fits = height >= 1 && height <= 32;

  if (action == 0) {
    uint8_t rc = ReadFontFile(name, false);
    if ((rc == 0) != fits) std::abort();
    if (rc == 0) {
      if (FontBuffer.size() != 256u * height) std::abort();
      for (size_t i = 0; i < FontBuffer.size(); ++i)
        if (FontBuffer[i] != data[1 + header + i]) std::abort();
    }
    FontBuffer.clear();
  } else if (action == 1) {
    // A refusal's message takes a key.
    TestKeys("x");
    TestRun([&] { LoadFontFile(name); });
  } else {
    // Every key of the viewer once, then the script runs out and ends the run.
    TestKeys("Right Down PgDn End Left Up PgUp Home x Enter Esc");
    TestRun([&] { ViewFont(name); });
  }
  return 0;
}
