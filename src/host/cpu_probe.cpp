// Running a font loader for the fonts it holds: whatever its packing, what it hands to
// the adapter is the font. The run has a machine of its own, and the screen as it was
// comes back afterwards, so the user sees none of it.
#include <algorithm>
#include <utility>

#include "host/cpu_internal.h"
#include "host/pc.h"

namespace {

// Far more than a loader takes to unpack and load its fonts; past it the program is
// taken for one that does more than load.
constexpr uint64_t ProbeInstructions = 20'000'000;

std::vector<CpuLoadedFont>* Loaded = nullptr;

void StopProbe() {
  Machine.Running = false;
  X86.Stop(Machine.Emu);
}

}  // namespace

void CpuProbeFontLoad(uint16_t segment, uint16_t offset, uint8_t height, uint16_t count, uint16_t first) {
  CpuLoadedFont font{{}, height, count, first};
  font.Table.resize(size_t{count} * height);
  for (size_t i = 0; i < font.Table.size(); ++i)
    font.Table[i] = CpuLoad(Linear(segment, static_cast<uint16_t>(offset + i)));
  Loaded->push_back(std::move(font));
}

bool CpuProbeStops(uint8_t vector) {
  const x86emu_regs_t& r = Regs();
  bool key = vector == 0x16;
  if (vector == 0x21) {
    switch (r.R_AH) {
      case 0x01:
      case 0x07:
      case 0x08:
      case 0x0A:
      case 0x0B:
      case 0x0C: key = true; break;
      case 0x06: key = r.R_DL == 0xFF; break;
      case 0x3F: key = r.R_BX == 0; break;
      default: break;
    }
  }
  if (key) StopProbe();
  return key;
}

bool CpuProbeGoesOn() {
  const x86emu_regs_t& r = Regs();
  // A halted program waits for the timer or a key, which never come here.
  const bool goesOn = (r.R_CR0 & 1) == 0 && (Machine.Emu->x86.mode & _MODE_HALTED) == 0 && r.R_TSC < ProbeInstructions;
  if (!goesOn) Machine.Running = false;
  return goesOn;
}

bool CpuProbeFonts(std::span<const uint8_t> image, std::vector<CpuLoadedFont>& fonts) {
  fonts.clear();
  const PcVideo shown = Video;
  CpuMachine kept = std::move(Machine);
  Machine = CpuMachine{};
  Machine.Probing = true;
  PcReset(Adapter);
  Loaded = &fonts;
  CpuOutcome outcome;
  const uint16_t status = CpuRunImage({image.begin(), image.end()}, "C:\\LOADER.COM", "", outcome);
  if (status == 0 && Machine.PlaneWritten) {
    CpuLoadedFont font{std::vector<uint8_t>(256u * Video.CharHeight), Video.CharHeight, 256, 0};
    for (size_t g = 0; g < 256; ++g)
      std::copy_n(&Video.CharGen[g * MaxGlyphRows], Video.CharHeight, &font.Table[g * Video.CharHeight]);
    fonts.push_back(std::move(font));
  }
  Loaded = nullptr;
  CpuReset();
  Machine = std::move(kept);
  Video = shown;
  return status == 0;
}
