// The emulated PC's x86 CPU: its memory (RAM, the text cells, plane 2 of the VGA, the
// ROM), the VGA ports, the interrupt vectors with the BIOS and DOS behind them, the
// run loop that keeps the front end going, and the loading of .COM and .EXE programs.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <span>

#include "fontdata/font_tables.h"
#include "host/cpu_internal.h"
#include "host/optional.h"
#include "host/pc.h"

extern char** environ;

CpuMachine Machine;

X86emuCalls X86;

namespace {

constexpr uint32_t MemorySize = 0x100000;
constexpr uint32_t PlaneSize = 0x10000;
constexpr uint32_t FontBlockBytes = 256 * MaxGlyphRows;
// Work between two looks at the front end (keys, Ctrl+Break, the screen shown).
constexpr uint64_t SliceInstructions = 100000;
// A program that works this long without waiting for a key is taken for one that hangs.
constexpr auto RunLimit = std::chrono::minutes(5);
constexpr uint16_t HostStackSegment = 0x0060;  // below the arena: the stack of calls from the host
constexpr uint16_t HostStackTop = 0x0400;
// Where the host's own calls find what ES:BP points to (a font), in the ROM segment.
constexpr uint16_t HostDataOffset = 0x1000;
constexpr size_t HostDataBytes = Font16Offset - HostDataOffset;
// The timer's 18.2 ticks a second (1193182 Hz / 65536), and the most that a program
// busy elsewhere (waiting for a key in the BIOS) gets late; the rest are dropped.
constexpr uint64_t TimerHz = 1193182;
constexpr uint64_t MaxLateTicks = 18;
constexpr uint32_t TicksPerDay = 0x1800B0;

uint32_t StubLinear(uint8_t vector) { return Linear(RomSegment, static_cast<uint16_t>(vector * StubBytes)); }

uint32_t VectorTarget(uint8_t vector) {
  return Linear(CpuLoadWord(vector * 4u + 2), CpuLoadWord(vector * 4u));
}

void SetVector(uint8_t vector, uint16_t segment, uint16_t offset) {
  CpuStoreWord(vector * 4u, offset);
  CpuStoreWord(vector * 4u + 2, segment);
}

// The window of plane 2 that A000h shows while the graphics controller maps the planes
// there (memory map 0 or 1), as a font loader sets it up.
bool PlaneOffset(uint32_t address, uint32_t& offset) {
  const int map = (Machine.Gc[6] >> 2) & 3;
  if (map > 1 || address < 0xA0000 || address >= 0xA0000 + (map == 0 ? 0x20000u : PlaneSize)) return false;
  offset = (address - 0xA0000) & (PlaneSize - 1);
  return true;
}

// The text cells (the regen memory from page 0 on), while the controller maps the
// text window.
bool CellOffset(uint32_t address, uint32_t& offset) {
  constexpr uint32_t Window = 0x8000;
  const uint32_t base = Video.Mode == 7 ? 0xB0000 : 0xB8000;
  if (((Machine.Gc[6] >> 2) & 3) < 2 || address < base || address >= base + Window) return false;
  offset = address - base;
  return true;
}

uint8_t& PlaneByte(uint32_t offset) {
  return offset < FontBlockBytes ? Video.CharGen[offset] : Machine.PlaneRest[offset];
}

// The CRT controller registers that the emulated adapter keeps in its own state.
uint8_t CrtcRead(uint8_t index) {
  const uint16_t position = static_cast<uint16_t>(Video.CursorRow * ScreenColumns + Video.CursorColumn);
  switch (index) {
    case 0x09: return static_cast<uint8_t>((Machine.Crtc[9] & 0xE0) | ((Video.CharHeight - 1) & 0x1F));
    case 0x0A: return Video.CursorStart;
    case 0x0B: return Video.CursorEnd;
    case 0x0E: return static_cast<uint8_t>(position >> 8);
    case 0x0F: return static_cast<uint8_t>(position);
    default: return Machine.Crtc[index & 31];
  }
}

void CrtcWrite(uint8_t index, uint8_t value) {
  Machine.Crtc[index & 31] = value;
  switch (index) {
    case 0x09:
      Video.CharHeight = static_cast<uint8_t>((value & 0x1F) + 1);
      ++Video.FontSerial;
      ++Video.ScreenSerial;
      break;
    case 0x0A: VideoSetCursorShape(value & 0x3F, Video.CursorEnd); break;
    case 0x0B: VideoSetCursorShape(Video.CursorStart, value & 0x1F); break;
    case 0x0E:
    case 0x0F: {
      const int position = Machine.Crtc[0x0E] << 8 | Machine.Crtc[0x0F];
      if (position < ScreenColumns * VideoShownRows())
        VideoSetCursorPosition(static_cast<uint8_t>(position % ScreenColumns),
                               static_cast<uint8_t>(position / ScreenColumns));
      break;
    }
    default: break;
  }
}

// The mode bits that change how the text is drawn live with the screen (Video); a write
// there draws everything anew.
constexpr uint8_t SeqClockingMode = 0x01, AttrModeControl = 0x10;

uint8_t* DrawingRegister(uint8_t* registers, int index, int drawn) {
  if (index != drawn) return &registers[index];
  return drawn == SeqClockingMode ? &Video.ClockingMode : &Video.AttrMode;
}

void WriteDrawingRegister(uint8_t* registers, int index, int drawn, uint8_t value) {
  uint8_t& target = *DrawingRegister(registers, index, drawn);
  if (index == drawn && target != value) {
    ++Video.FontSerial;
    ++Video.ScreenSerial;
  }
  target = value;
}

uint8_t PortIn(uint16_t port) {
  switch (port) {
    case 0x3C4: return Machine.SeqIndex;
    case 0x3C5: return *DrawingRegister(Machine.Seq, Machine.SeqIndex & 7, SeqClockingMode);
    case 0x3CE: return Machine.GcIndex;
    case 0x3CF: return Machine.Gc[Machine.GcIndex & 15];
    case 0x3B4:
    case 0x3D4: return Machine.CrtcIndex;
    case 0x3B5:
    case 0x3D5: return CrtcRead(Machine.CrtcIndex);
    case 0x3C1: return *DrawingRegister(Machine.AttrRegs, Machine.AttrIndex & 31, AttrModeControl);
    case 0x3CC: return Video.Mode == 7 ? 0x66 : 0x67;
    case 0x3BA:
    case 0x3DA:
      // Retrace comes and goes, so that a program waiting for either goes on.
      Machine.AttrFlipFlop = false;
      Machine.StatusToggle = !Machine.StatusToggle;
      return Machine.StatusToggle ? 0x09 : 0x00;
    default: return 0xFF;
  }
}

void PortOut(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x3C4: Machine.SeqIndex = value; break;
    case 0x3C5: WriteDrawingRegister(Machine.Seq, Machine.SeqIndex & 7, SeqClockingMode, value); break;
    case 0x3CE: Machine.GcIndex = value; break;
    case 0x3CF: Machine.Gc[Machine.GcIndex & 15] = value; break;
    case 0x3B4:
    case 0x3D4: Machine.CrtcIndex = value; break;
    case 0x3B5:
    case 0x3D5: CrtcWrite(Machine.CrtcIndex, value); break;
    case 0x3C0:
      if (!Machine.AttrFlipFlop) Machine.AttrIndex = value;
      else WriteDrawingRegister(Machine.AttrRegs, Machine.AttrIndex & 31, AttrModeControl, value);
      Machine.AttrFlipFlop = !Machine.AttrFlipFlop;
      break;
    default: break;  // the palette, the timer, the speaker: nothing the text screen shows
  }
}

unsigned MemIo(x86emu_t*, uint32_t address, uint32_t* value, unsigned type) {
  const unsigned size = (type & 0xFF) == X86EMU_MEMIO_16 ? 2 : (type & 0xFF) == X86EMU_MEMIO_32 ? 4 : 1;
  switch (type & ~0xFFu) {
    case X86EMU_MEMIO_I:
      *value = 0;
      for (unsigned i = 0; i < size; ++i) *value |= uint32_t{PortIn(static_cast<uint16_t>(address + i))} << (8 * i);
      break;
    case X86EMU_MEMIO_O:
      for (unsigned i = 0; i < size; ++i) PortOut(static_cast<uint16_t>(address + i), static_cast<uint8_t>(*value >> (8 * i)));
      break;
    case X86EMU_MEMIO_W:
      for (unsigned i = 0; i < size; ++i) CpuStore(address + i, static_cast<uint8_t>(*value >> (8 * i)));
      break;
    default:  // read, execute
      *value = 0;
      for (unsigned i = 0; i < size; ++i) *value |= uint32_t{CpuLoad(address + i)} << (8 * i);
      break;
  }
  return 0;
}

void Serve(uint8_t vector) {
  x86emu_regs_t& r = Regs();
  if (Machine.Probing && CpuProbeStops(vector)) return;
  switch (vector) {
    case 0x10:
      BiosVideo();
      CpuSyncBiosData();  // the BIOS keeps its data area up to date as it goes
      break;
    case 0x11: r.R_AX = Video.Mode == 7 ? 0x0030 : 0x0020; break;  // 80-column display, no drives
    case 0x12: r.R_AX = MemoryTopSegment / 64; break;
    case 0x15:  // none of the system services
      r.R_AH = 0x86;
      SetCarry(true);
      break;
    case 0x16:
      BiosKeyboard();
      Machine.LastKeyboard = std::chrono::steady_clock::now();
      break;
    case 0x1A: BiosTime(); break;
    case 0x08: {
      uint32_t ticks = CpuLoadWord(0x46C) | uint32_t{CpuLoadWord(0x46E)} << 16;
      if (++ticks >= TicksPerDay) {
        ticks = 0;
        Machine.Ram[0x470] = 1;  // midnight passed, for 1Ah/00h
      }
      CpuStoreWord(0x46C, static_cast<uint16_t>(ticks));
      CpuStoreWord(0x46E, static_cast<uint16_t>(ticks >> 16));
      break;
    }
    case 0x1B:
    case 0x1C:
    case 0x28:
    case 0x2F: break;  // break, user tick, idle, multiplex: nothing answers
    case 0x20: CpuTerminate(0, false, 0); break;
    case 0x21: DosService(); break;
    case 0x23: CpuBreak(); break;
    case 0x24: r.R_AL = 3; break;  // critical error: the call fails
    case 0x27: CpuTerminate(0, true, static_cast<uint16_t>((uint32_t{r.R_DX} + 15) >> 4)); break;
    case 0x29: BiosTeletype(r.R_AL); break;
    default: {
      char name[16];
      std::snprintf(name, sizeof name, "INT %02Xh", vector);
      CpuMissing(name);
    }
  }
}

void Fault(uint8_t vector) {
  x86emu_regs_t& r = Regs();
  if (vector == 0) {
    for (char c : std::string_view("\r\nDivide overflow\r\n")) DosConsoleOut(static_cast<uint8_t>(c));
    CpuTerminate(0, false, 0);
    return;
  }
  char what[96];
  std::snprintf(what, sizeof what, "an instruction (%02X %02X at %04X:%04X)", CpuLoad(Linear(r.saved_cs, static_cast<uint16_t>(r.saved_eip))),
                CpuLoad(Linear(r.saved_cs, static_cast<uint16_t>(r.saved_eip + 1))), r.saved_cs, r.saved_eip & 0xFFFF);
  CpuMissing(what);
}

// A vector still at its ROM stub is served here at once; a hooked one is taken by the
// CPU, and the hook reaches the service when it chains on to the stub's own INT.
int OnInterrupt(x86emu_t*, uint8_t vector, unsigned type) {
  x86emu_regs_t& r = Regs();
  if ((r.R_CR0 & 1) != 0) {
    CpuMissing("protected mode");
    return 1;
  }
  const bool fromStub = r.R_CS == RomSegment && r.R_IP == vector * StubBytes + 2;
  if (!fromStub && VectorTarget(vector) != StubLinear(vector)) return 0;
  if ((type & 0xFF) == INTR_TYPE_FAULT) Fault(vector);
  else Serve(vector);
  return 1;
}

void StoreBlock(uint32_t address, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) Machine.Ram[(address + i) & (MemorySize - 1)] = bytes[i];
}

// The ROM: a stub per vector (INT n, RETF 2, which keeps the flags the service set),
// the return point of calls from the host, the adapter's fonts, the machine's model.
void BuildRom() {
  for (int v = 0; v < 256; ++v) {
    const uint8_t stub[] = {0xCD, static_cast<uint8_t>(v), 0xCA, 0x02, 0x00};
    StoreBlock(StubLinear(static_cast<uint8_t>(v)), stub, sizeof stub);
    SetVector(static_cast<uint8_t>(v), RomSegment, static_cast<uint16_t>(v * StubBytes));
  }
  // The timer's handler: the tick counted, then the user's hook (1Ch), then back.
  const uint8_t timer[] = {0xCD, 0x08, 0xCD, 0x1C, 0xCF};
  StoreBlock(StubLinear(0x08), timer, sizeof timer);
  Machine.Ram[Linear(RomSegment, HostReturnOffset)] = 0xF4;
  StoreBlock(Linear(RomSegment, Font16Offset), BuiltInTable16.data(), BuiltInTable16.size());
  StoreBlock(Linear(RomSegment, Font14Offset), BuiltInTable14.data(), BuiltInTable14.size());
  for (int g = 0; g < 256; ++g)
    for (int row = 0; row < 8; ++row)
      Machine.Ram[Linear(RomSegment, static_cast<uint16_t>(Font8Offset + g * 8 + row))] = BuiltIn8Row(g, row);
  // Data, not code: the 8x8 font's halves, as graphics modes find them.
  SetVector(0x43, RomSegment, Font8Offset);
  SetVector(0x1F, RomSegment, Font8Offset + 128 * 8);
  Machine.Ram[0xFFFFE] = 0xFC;  // an AT
}

bool LoadX86emu() {
  static OptionalLibrary library = {"libx86emu.so.3"};
  const LoadedSymbol symbols[] = {
      SymbolSlot("x86emu_new", X86.New),
      SymbolSlot("x86emu_done", X86.Done),
      SymbolSlot("x86emu_reset", X86.Reset),
      SymbolSlot("x86emu_run", X86.Run),
      SymbolSlot("x86emu_stop", X86.Stop),
      SymbolSlot("x86emu_set_intr_handler", X86.SetIntrHandler),
      SymbolSlot("x86emu_set_memio_handler", X86.SetMemioHandler),
      SymbolSlot("x86emu_set_seg_register", X86.SetSegRegister),
  };
  std::string error;
  return LoadOptionalLibrary(library, symbols, error);
}

bool Setup() {
  if (Machine.Emu != nullptr) return true;
  if (!LoadX86emu()) return false;
  Machine.Emu = X86.New(X86EMU_PERM_RWX, X86EMU_PERM_RW);
  if (Machine.Emu == nullptr) return false;
  X86.SetMemioHandler(Machine.Emu, MemIo);
  X86.SetIntrHandler(Machine.Emu, OnInterrupt);
  Machine.Ram.assign(MemorySize, 0);
  Machine.PlaneRest.assign(PlaneSize, 0);
  BuildRom();
  McbInit();
  return true;
}

void SetSegment(sel_t* segment, uint16_t value) { X86.SetSegRegister(Machine.Emu, segment, value); }

void Push(uint16_t word) {
  x86emu_regs_t& r = Regs();
  r.R_SP = static_cast<uint16_t>(r.R_SP - 2);
  CpuStoreWord(Linear(r.R_SS, r.R_SP), word);
}

// The timer's interrupt, between two instructions, as the hardware raises it: the ticks
// due by the wall clock since the program started, one at a time while the program
// lets interrupts in. A program halted for one goes on with it.
void TimerTick() {
  x86emu_regs_t& r = Regs();
  const auto elapsed = std::chrono::steady_clock::now() - Machine.TimerStart;
  const uint64_t due =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) * TimerHz /
      (65536 * uint64_t{1000000});
  if (due <= Machine.TicksGiven || (r.R_FLG & F_IF) == 0) return;
  if (due - Machine.TicksGiven > MaxLateTicks) Machine.TicksGiven = due - 1;
  ++Machine.TicksGiven;
  Push(static_cast<uint16_t>(r.R_FLG));
  Push(r.R_CS);
  Push(r.R_IP);
  r.R_FLG &= ~uint32_t{F_IF | F_TF};
  SetSegment(r.R_CS_SEL, CpuLoadWord(0x08 * 4 + 2));
  r.R_EIP = CpuLoadWord(0x08 * 4);
  Machine.Emu->x86.mode &= ~uint32_t{_MODE_HALTED};
}

void Run() {
  x86emu_t* emu = Machine.Emu;
  x86emu_regs_t& r = Regs();
  Machine.LastKeyboard = std::chrono::steady_clock::now();
  Machine.TimerStart = Machine.LastKeyboard;
  Machine.TicksGiven = 0;
  const uint32_t ticks = CpuTicksSinceMidnight();
  CpuStoreWord(0x46C, static_cast<uint16_t>(ticks));
  CpuStoreWord(0x46E, static_cast<uint16_t>(ticks >> 16));
  while (Machine.Running) {
    CpuSyncBiosData();
    TimerTick();
    emu->max_instr = r.R_TSC + SliceInstructions;
    X86.Run(emu, X86EMU_RUN_MAX_INSTR);
    if (!Machine.Running) break;
    if (Machine.Probing) {
      if (CpuProbeGoesOn()) continue;
      break;
    }
    if ((r.R_CR0 & 1) != 0) {
      CpuMissing("protected mode");
      break;
    }
    if (std::chrono::steady_clock::now() - Machine.LastKeyboard > RunLimit) {
      Machine.Outcome.TimedOut = true;
      Machine.Running = false;
      break;
    }
    // HLT waits for the next tick without spinning.
    if ((emu->x86.mode & _MODE_HALTED) != 0) PcWaitBeside(-1, 0, 5);
    PcKeepFrontEnd();
    CpuCheckBreak();
  }
}

// The environment block: the host's variables that fit in 32 KB, then the program's name.
std::vector<uint8_t> EnvironmentBlock(std::string_view dosPath) {
  std::vector<uint8_t> block;
  constexpr size_t Limit = 32768 - 256;
  for (char** e = environ; *e != nullptr; ++e) {
    const size_t length = std::strlen(*e);
    if (block.size() + length + 1 > Limit) continue;
    block.insert(block.end(), *e, *e + length);
    block.push_back(0);
  }
  if (block.empty()) block.push_back(0);
  block.insert(block.end(), {0, 1, 0});
  block.insert(block.end(), dosPath.begin(), dosPath.end());
  block.push_back(0);
  return block;
}

void BuildPsp(uint16_t psp, uint16_t endSegment, uint16_t environment, std::string_view tail) {
  const uint32_t base = Linear(psp, 0);
  for (uint32_t i = 0; i < 0x100; ++i) Machine.Ram[base + i] = 0;
  const uint8_t head[] = {0xCD, 0x20};
  StoreBlock(base, head, sizeof head);
  CpuStoreWord(base + 2, endSegment);
  for (int v = 0x22; v <= 0x24; ++v) {  // the vectors a program's end puts back
    CpuStoreWord(base + 0x0A + (v - 0x22) * 4, CpuLoadWord(v * 4u));
    CpuStoreWord(base + 0x0C + (v - 0x22) * 4, CpuLoadWord(v * 4u + 2));
  }
  CpuStoreWord(base + 0x16, Machine.RootPsp);
  const uint8_t handles[20] = {1, 1, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  StoreBlock(base + 0x18, handles, sizeof handles);
  CpuStoreWord(base + 0x2C, environment);
  CpuStoreWord(base + 0x32, 20);
  CpuStoreWord(base + 0x34, 0x18);
  CpuStoreWord(base + 0x36, psp);
  const uint8_t call[] = {0xCD, 0x21, 0xCB};
  StoreBlock(base + 0x50, call, sizeof call);
  for (uint32_t fcb : {0x5Cu, 0x6Cu})
    for (uint32_t i = 1; i <= 11; ++i) Machine.Ram[base + fcb + i] = ' ';
  const std::string_view cut = tail.substr(0, 126);
  Machine.Ram[base + 0x80] = static_cast<uint8_t>(cut.size());
  StoreBlock(base + 0x81, reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
  Machine.Ram[base + 0x81 + cut.size()] = '\r';
  Machine.Dta = base + 0x80;
}

struct ExeHeader {
  uint32_t ImageBytes;
  uint16_t HeaderParagraphs, MinExtra, MaxExtra, Ss, Sp, Ip, Cs, Relocations, RelocationTable;
};

uint16_t Word(const std::vector<uint8_t>& image, size_t at) {
  return at + 1 < image.size() ? static_cast<uint16_t>(image[at] | image[at + 1] << 8) : 0;
}

bool ReadExeHeader(const std::vector<uint8_t>& image, ExeHeader& h) {
  if (image.size() < 0x1C) return false;
  const uint16_t lastPage = Word(image, 2), pages = Word(image, 4);
  h.Relocations = Word(image, 6);
  h.HeaderParagraphs = Word(image, 8);
  h.MinExtra = Word(image, 0x0A);
  h.MaxExtra = Word(image, 0x0C);
  h.Ss = Word(image, 0x0E);
  h.Sp = Word(image, 0x10);
  h.Ip = Word(image, 0x14);
  h.Cs = Word(image, 0x16);
  h.RelocationTable = Word(image, 0x18);
  uint32_t total = pages * 512u - (lastPage != 0 ? 512u - (lastPage & 511) : 0);
  if (total > image.size()) total = static_cast<uint32_t>(image.size());
  const uint32_t header = h.HeaderParagraphs * 16u;
  if (pages == 0 || header > total || h.RelocationTable + h.Relocations * 4u > image.size()) return false;
  h.ImageBytes = total - header;
  return true;
}

}  // namespace

uint8_t CpuLoad(uint32_t address) {
  address &= MemorySize - 1;
  if (address < 0xA0000) return Machine.Ram[address];
  uint32_t offset;
  if (PlaneOffset(address, offset)) return (Machine.Gc[4] & 3) == 2 ? PlaneByte(offset) : 0;
  if (CellOffset(address, offset)) {
    const TextCell cell = Video.Cells[offset / 2];
    return offset % 2 == 0 ? cell.Char : cell.Attr;
  }
  return Machine.Ram[address];
}

void CpuStore(uint32_t address, uint8_t value) {
  address &= MemorySize - 1;
  if (address < 0xA0000) {
    Machine.Ram[address] = value;
    return;
  }
  uint32_t offset;
  if (PlaneOffset(address, offset)) {
    if ((Machine.Seq[2] & 4) != 0) {
      PlaneByte(offset) = value;
      Machine.PlaneWritten = true;
      if (offset < FontBlockBytes) ++Video.FontSerial;
    }
    return;
  }
  if (CellOffset(address, offset)) {
    TextCell cell = Video.Cells[offset / 2];
    (offset % 2 == 0 ? cell.Char : cell.Attr) = value;
    VideoPutCell(static_cast<int>(offset / 2 % ScreenColumns), static_cast<int>(offset / 2 / ScreenColumns), cell.Char,
                 cell.Attr);
    return;
  }
  if (address < 0xF0000) Machine.Ram[address] = value;
}

uint16_t CpuLoadWord(uint32_t address) {
  return static_cast<uint16_t>(CpuLoad(address) | CpuLoad(address + 1) << 8);
}

void CpuStoreWord(uint32_t address, uint16_t value) {
  CpuStore(address, static_cast<uint8_t>(value));
  CpuStore(address + 1, static_cast<uint8_t>(value >> 8));
}

std::string CpuLoadString(uint16_t segment, uint16_t offset, size_t max) {
  std::string text;
  for (size_t i = 0; i < max; ++i) {
    const uint8_t c = CpuLoad(Linear(segment, static_cast<uint16_t>(offset + i)));
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

void SetCarry(bool on) {
  if (on) Regs().R_FLG |= F_CF;
  else Regs().R_FLG &= ~uint32_t{F_CF};
}

void SetZero(bool on) {
  if (on) Regs().R_FLG |= F_ZF;
  else Regs().R_FLG &= ~uint32_t{F_ZF};
}

void CpuMissing(std::string what) {
  if (Machine.Outcome.Missing.empty()) Machine.Outcome.Missing = std::move(what);
  Machine.Running = false;
  X86.Stop(Machine.Emu);
}

void CpuTerminate(uint8_t code, bool resident, uint16_t paragraphs) {
  Machine.Outcome.ExitCode = code;
  Machine.Outcome.Resident = resident;
  if (resident) {
    uint16_t largest;
    McbResize(Machine.Psp, std::max<uint16_t>(paragraphs, 6), largest);
  } else {
    McbFreeOwnedBy(Machine.Psp);
  }
  for (DosHandle handle : Machine.Opened)
    if (!resident) DosClose(handle);
  Machine.Opened.clear();
  Machine.Searches.clear();
  // The vectors the program's PSP kept (terminate, Ctrl+C, critical error) come back.
  const uint32_t psp = Linear(Machine.Psp, 0);
  for (int v = 0x22; v <= 0x24; ++v) {
    CpuStoreWord(v * 4u, CpuLoadWord(psp + 0x0A + (v - 0x22) * 4));
    CpuStoreWord(v * 4u + 2, CpuLoadWord(psp + 0x0C + (v - 0x22) * 4));
  }
  Machine.ReturnCode = static_cast<uint16_t>((resident ? 0x0300 : 0) | code);
  Machine.Running = false;
  X86.Stop(Machine.Emu);
}

void CpuBreak() {
  BiosTeletype('^');
  BiosTeletype('C');
  BiosTeletype('\r');
  BiosTeletype('\n');
  Machine.Outcome.Broken = true;
  CpuTerminate(0, false, 0);
  Machine.ReturnCode = 0x0100;
}

bool CpuCheckBreak() {
  if (!Machine.Running || !KbdTakeBreak()) return false;
  CpuBreak();
  return true;
}

uint32_t CpuTicksSinceMidnight() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return static_cast<uint32_t>(seconds * 1193182.0 / 65536.0);
}

void CpuSyncBiosData() {
  uint8_t* bda = &Machine.Ram[0x400];
  const bool mono = Video.Mode == 7;
  auto word = [&](int at, uint16_t value) {
    bda[at] = static_cast<uint8_t>(value);
    bda[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  word(0x10, mono ? 0x0030 : 0x0020);
  word(0x13, MemoryTopSegment / 64);
  bda[0x49] = Video.Mode;
  word(0x4A, ScreenColumns);
  word(0x4C, static_cast<uint16_t>(Video.DisplayLines != 0 ? Video.Rows * ScreenColumns * 2 : 4096));
  word(0x4E, 0);
  bda[0x50] = Video.CursorColumn;
  bda[0x51] = Video.CursorRow;
  bda[0x60] = Video.CursorEnd;
  bda[0x61] = Video.CursorStart;
  bda[0x62] = 0;
  word(0x63, mono ? 0x3B4 : 0x3D4);
  bda[0x84] = static_cast<uint8_t>(std::min<int>(Video.Rows, 256) - 1);
  word(0x85, Video.CharHeight);
  bda[0x87] = 0x60;
  bda[0x88] = 0x09;
  bda[0x89] = 0x11;
}

void CpuResetVgaRegisters() {
  const bool mono = Video.Mode == 7;
  const uint8_t seq[8] = {0x03, Video.ClockingMode, 0x03, 0x00, 0x02};
  const uint8_t gc[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, static_cast<uint8_t>(mono ? 0x0A : 0x0E), 0x00, 0xFF};
  std::memcpy(Machine.Seq, seq, sizeof seq);
  std::memcpy(Machine.Gc, gc, sizeof gc);
  Machine.Crtc[9] = static_cast<uint8_t>(Video.CharHeight - 1);
  // Vertical display end, 0-based (bits 8 and 9 in the overflow register): the mode's
  // scan lines, which a font load with recalculation leaves as they are.
  const int lastLine = VideoScanLines() - 1;
  Machine.Crtc[0x12] = static_cast<uint8_t>(lastLine);
  Machine.Crtc[0x07] = static_cast<uint8_t>(0x1D | (lastLine >> 8 & 1) << 1 | (lastLine >> 9 & 1) << 6);
}

uint16_t CpuRunProgram(const std::string& hostPath, std::string_view dosPath, std::string_view tail,
                       CpuOutcome& outcome) {
  outcome = CpuOutcome{};
  std::ifstream file(hostPath, std::ios::binary);
  if (!file) return DosFileNotFound;
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return DosFileNotFound;
  return CpuRunImage(image, dosPath, tail, outcome);
}

uint16_t CpuRunImage(const std::vector<uint8_t>& image, std::string_view dosPath, std::string_view tail,
                     CpuOutcome& outcome) {
  outcome = CpuOutcome{};
  if (!LoadX86emu()) {
    // Without its CPU the emulated PC runs nothing: the program goes where DOSBox is offered.
    outcome.Missing = "the x86 CPU library libx86emu";
    return DosOk;
  }
  if (!Setup()) return DosNotEnoughMemory;
  const bool exe = image.size() >= 2 && ((image[0] == 'M' && image[1] == 'Z') || (image[0] == 'Z' && image[1] == 'M'));
  ExeHeader header{};
  if (exe && !ReadExeHeader(image, header)) return 11;  // invalid format
  const uint32_t imageBytes = exe ? header.ImageBytes : static_cast<uint32_t>(image.size());

  const std::vector<uint8_t> environment = EnvironmentBlock(dosPath);
  uint16_t envSegment, pspSegment, largest;
  if (McbAllocate(static_cast<uint16_t>((environment.size() + 15) / 16), Machine.RootPsp, envSegment, largest) != DosOk)
    return DosNotEnoughMemory;
  // The program's block takes all the free memory there is, as MS-DOS gives it.
  McbAllocate(0xFFFF, 0, pspSegment, largest);
  const uint32_t needed = 0x10 + (imageBytes + 15) / 16 + (exe ? header.MinExtra : 0x1000u);
  if (largest < needed || McbAllocate(largest, Machine.RootPsp, pspSegment, largest) != DosOk) {
    McbFree(envSegment);
    return DosNotEnoughMemory;
  }
  // Both blocks belong to the program from here on.
  CpuStoreWord(Linear(static_cast<uint16_t>(envSegment - 1), 1), pspSegment);
  CpuStoreWord(Linear(static_cast<uint16_t>(pspSegment - 1), 1), pspSegment);
  const uint16_t blockSize = CpuLoadWord(Linear(static_cast<uint16_t>(pspSegment - 1), 3));
  StoreBlock(Linear(envSegment, 0), environment.data(), environment.size());
  BuildPsp(pspSegment, static_cast<uint16_t>(pspSegment + blockSize), envSegment, tail);
  Machine.Psp = pspSegment;

  x86emu_regs_t& r = Regs();
  X86.Reset(Machine.Emu);
  const uint16_t load = static_cast<uint16_t>(pspSegment + 0x10);
  if (exe) {
    StoreBlock(Linear(load, 0), image.data() + header.HeaderParagraphs * 16u, imageBytes);
    for (uint16_t i = 0; i < header.Relocations; ++i) {
      const size_t at = header.RelocationTable + i * 4u;
      const uint32_t where = Linear(static_cast<uint16_t>(load + Word(image, at + 2)), Word(image, at));
      CpuStoreWord(where, static_cast<uint16_t>(CpuLoadWord(where) + load));
    }
    SetSegment(r.R_CS_SEL, static_cast<uint16_t>(load + header.Cs));
    SetSegment(r.R_SS_SEL, static_cast<uint16_t>(load + header.Ss));
    r.R_EIP = header.Ip;
    r.R_ESP = header.Sp;
  } else {
    StoreBlock(Linear(pspSegment, 0x100), image.data(), image.size());
    SetSegment(r.R_CS_SEL, pspSegment);
    SetSegment(r.R_SS_SEL, pspSegment);
    r.R_EIP = 0x100;
    r.R_ESP = blockSize >= 0x1000 ? 0xFFFE : static_cast<uint32_t>(blockSize * 16u - 2);
    // A RET at the end reaches the INT 20h at the start of the PSP.
    r.R_ESP -= 2;
    CpuStoreWord(Linear(pspSegment, static_cast<uint16_t>(r.R_ESP)), 0);
  }
  SetSegment(r.R_DS_SEL, pspSegment);
  SetSegment(r.R_ES_SEL, pspSegment);
  r.R_EAX = 0;
  r.R_EBX = 0;
  r.R_ECX = 0xFF;
  r.R_EDX = pspSegment;
  r.R_ESI = r.R_EIP;
  r.R_EDI = r.R_ESP;
  r.R_EFLG = 0x0202;

  CpuResetVgaRegisters();
  Machine.Outcome = CpuOutcome{};
  Machine.PendingScan = 0;
  Machine.Running = true;
  Run();
  outcome = Machine.Outcome;
  // A program stopped midway leaves its memory and files as an end would.
  if (!outcome.Missing.empty() || outcome.TimedOut) {
    McbFreeOwnedBy(pspSegment);
    for (DosHandle handle : Machine.Opened) DosClose(handle);
    Machine.Opened.clear();
  }
  return DosOk;
}

bool CpuVideoHooked() { return Machine.Emu != nullptr && VectorTarget(0x10) != StubLinear(0x10); }

void VideoInterrupt(VideoCallRegisters& call, std::span<const uint8_t> data) {
  if (!Setup()) return;
  // The registers of whoever ran last are of no further use, but are kept for tidiness.
  x86emu_regs_t& r = Regs();
  const x86emu_regs_t saved = r;
  StoreBlock(Linear(RomSegment, HostDataOffset), data.data(), std::min(data.size(), HostDataBytes));
  r.R_EAX = call.Ax;
  r.R_EBX = call.Bx;
  r.R_ECX = call.Cx;
  r.R_EDX = call.Dx;
  r.R_EBP = HostDataOffset;
  SetSegment(r.R_ES_SEL, RomSegment);
  Machine.HostCall = true;
  if (!CpuVideoHooked()) {
    BiosVideo();
  } else {
    // The hook runs as for an INT 10h, and returns to a HLT of the ROM.
    SetSegment(r.R_SS_SEL, HostStackSegment);
    r.R_ESP = HostStackTop;
    for (uint16_t word : {uint16_t{0x0202}, RomSegment, HostReturnOffset}) Push(word);
    SetSegment(r.R_CS_SEL, CpuLoadWord(0x10 * 4 + 2));
    r.R_EIP = CpuLoadWord(0x10 * 4);
    Machine.Running = true;
    Machine.Outcome = CpuOutcome{};
    for (int slice = 0; slice < 100 && Machine.Running; ++slice) {
      Machine.Emu->x86.mode &= ~uint32_t{_MODE_HALTED};
      Machine.Emu->max_instr = r.R_TSC + SliceInstructions;
      X86.Run(Machine.Emu, X86EMU_RUN_MAX_INSTR);
      if (r.R_CS == RomSegment && r.R_IP == HostReturnOffset + 1) break;
    }
    Machine.Running = false;
  }
  Machine.HostCall = false;
  call = VideoCallRegisters{static_cast<uint16_t>(r.R_AX), static_cast<uint16_t>(r.R_BX),
                            static_cast<uint16_t>(r.R_CX), static_cast<uint16_t>(r.R_DX)};
  r = saved;
}

void CpuVideoSetMode(uint8_t mode) {
  VideoCallRegisters call{mode, 0, 0, 0};
  VideoInterrupt(call);
}

void CpuReset() {
  if (Machine.Emu != nullptr) X86.Done(Machine.Emu);
  Machine = CpuMachine{};
}
