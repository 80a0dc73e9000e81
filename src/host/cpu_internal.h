#pragma once
// Shared by the parts of the emulated CPU: the machine (cpu.cpp: memory, VGA ports,
// interrupt dispatch, the run loop, program loading), the BIOS services (cpu_bios.cpp)
// and the MS-DOS services (cpu_dos.cpp).
#include <x86emu.h>
// The library's short type names are macros; nothing here needs them past its header.
#undef u8
#undef u16
#undef u32
#undef u64
#undef s8
#undef s16
#undef s32
#undef s64

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/cpu.h"
#include "host/dos.h"

// Segment layout of the emulated memory.
inline constexpr uint16_t RomSegment = 0xF000;
inline constexpr uint16_t StubBytes = 8;             // per vector: INT n / RETF 2 at F000:n*8
inline constexpr uint16_t HostReturnOffset = 0x0800;  // HLT: where a call from the host returns
inline constexpr uint16_t Font16Offset = 0xA000;     // the adapter's fonts, for 11h/30h
inline constexpr uint16_t Font14Offset = 0xB000;
inline constexpr uint16_t Font8Offset = 0xBE00;
inline constexpr uint16_t NoAlternatesOffset = 0xC600;
inline constexpr uint16_t FirstMcbSegment = 0x0100;
inline constexpr uint16_t MemoryTopSegment = 0xA000;  // 640 KB

// libx86emu's calls, filled when the emulated PC first starts (host/optional.h), so
// that a run that starts no DOS program maps no libx86emu.
struct X86emuCalls {
  decltype(&x86emu_new) New;
  decltype(&x86emu_done) Done;
  decltype(&x86emu_reset) Reset;
  decltype(&x86emu_run) Run;
  decltype(&x86emu_stop) Stop;
  decltype(&x86emu_set_intr_handler) SetIntrHandler;
  decltype(&x86emu_set_memio_handler) SetMemioHandler;
  decltype(&x86emu_set_seg_register) SetSegRegister;
};
extern X86emuCalls X86;

struct CpuMachine {
  x86emu_t* Emu = nullptr;
  std::vector<uint8_t> Ram;  // 1 MB; addresses wrap there, as with the A20 gate off
  // VGA registers: sequencer, graphics controller, CRT controller, attribute controller.
  uint8_t SeqIndex = 0, GcIndex = 0, CrtcIndex = 0, AttrIndex = 0;
  bool AttrFlipFlop = false;
  uint8_t Seq[8] = {}, Gc[16] = {}, Crtc[32] = {}, AttrRegs[32] = {};
  bool StatusToggle = false;
  std::vector<uint8_t> PlaneRest;  // plane 2 past font block 0
  // The program running, and how it ended.
  uint16_t Psp = 0;
  uint16_t RootPsp = 0;
  uint32_t Dta = 0;  // linear
  bool Running = false;
  CpuOutcome Outcome;
  uint16_t ReturnCode = 0;  // 4Dh: the last child's
  uint16_t LastError = 0;   // 59h
  uint8_t PendingScan = 0;  // the scan code an extended key still owes to 01h/07h/08h
  bool BreakChecking = false;
  bool HostCall = false;  // the video call under way is GLYFDESK's own (VideoInterrupt)
  // The timer: when the program started, and the ticks it got since.
  std::chrono::steady_clock::time_point TimerStart;
  uint64_t TicksGiven = 0;
  // When the program last read or asked for a key: the time limit counts from there.
  std::chrono::steady_clock::time_point LastKeyboard;
  std::vector<DosHandle> Opened;          // files the program opened, closed at its end
  std::map<uint32_t, DosSearch> Searches;  // directory searches, by their DTA
  bool Probing = false;       // a run for its fonts alone (cpu_probe.cpp)
  bool PlaneWritten = false;  // the program wrote plane 2 itself
};
extern CpuMachine Machine;

inline x86emu_regs_t& Regs() { return Machine.Emu->x86; }
inline uint32_t Linear(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

// Memory as the CPU sees it: RAM, the text cells, plane 2 at A000h while the VGA is
// set for it, the ROM that ignores writes.
uint8_t CpuLoad(uint32_t address);
void CpuStore(uint32_t address, uint8_t value);
uint16_t CpuLoadWord(uint32_t address);
void CpuStoreWord(uint32_t address, uint16_t value);
// An ASCIIZ string at seg:off, at most max bytes.
std::string CpuLoadString(uint16_t segment, uint16_t offset, size_t max = 128);

void SetCarry(bool on);
void SetZero(bool on);
// Stops the program: what the emulated PC lacks for it, named for the user.
void CpuMissing(std::string what);
// Ends the program (4Ch and the rest); resident keeps paragraphs of its memory.
void CpuTerminate(uint8_t code, bool resident, uint16_t paragraphs);
// Ctrl+Break during the program: "^C" at the cursor, and the program ends.
void CpuBreak();
// Takes a pending Ctrl+Break; true when the program was ended for it.
bool CpuCheckBreak();
// Brings the BIOS data area up to date with the emulated adapter and the clock.
void CpuSyncBiosData();
// The VGA registers as a mode set leaves them.
void CpuResetVgaRegisters();
uint32_t CpuTicksSinceMidnight();

// Services. Each acts on the registers of the interrupted program.
void BiosVideo();     // 10h
void BiosKeyboard();  // 16h
void BiosTime();      // 1Ah
void BiosTeletype(uint8_t ch);
void DosService();  // 21h
// DOS console output of one character (tabs expanded), as handles 1 and 2 write.
void DosConsoleOut(uint8_t ch);

// Memory arena (memory control blocks from FirstMcbSegment up to 640 KB).
void McbInit();
// 0 with the segment of a new block of paragraphs, else 8 with the largest free block.
uint16_t McbAllocate(uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest);
uint16_t McbFree(uint16_t segment);
uint16_t McbResize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
void McbFreeOwnedBy(uint16_t owner);

// Loads and runs a .COM or .EXE image, as CpuRunProgram does with a file's bytes.
uint16_t CpuRunImage(const std::vector<uint8_t>& image, std::string_view dosPath, std::string_view tail,
                     CpuOutcome& outcome);
// A run for fonts (Machine.Probing): a user font load of count glyphs of height rows
// from segment:offset; whether the program stops before the service of vector (it
// waits for a key); whether it goes on after a slice of work.
void CpuProbeFontLoad(uint16_t segment, uint16_t offset, uint8_t height, uint16_t count, uint16_t first);
bool CpuProbeStops(uint8_t vector);
bool CpuProbeGoesOn();
