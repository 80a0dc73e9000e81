#pragma once
// The emulated PC's own x86 CPU (real mode, through libx86emu): a DOS program runs in
// 1 MB of emulated memory with the BIOS, MS-DOS services and VGA ports of this layer,
// so its text and the fonts it loads land on the emulated screen itself. A program
// that stays resident keeps its memory and its hooked vectors until GLYFDESK ends.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CpuOutcome {
  uint8_t ExitCode = 0;
  bool Resident = false;  // ended through 31h or INT 27h
  bool Broken = false;    // ended by Ctrl+Break
  bool TimedOut = false;  // stopped after working too long without waiting for a key
  // What the emulated PC lacks ("mode 13h", "INT 33h"), when the program was stopped
  // for it; empty otherwise.
  std::string Missing = {};
};

// Loads and runs a .COM or .EXE image (an "MZ" header decides, as MS-DOS decides) from
// the host file hostPath; dosPath is the program's full DOS name, placed after its
// environment. 0, or the MS-DOS error of the start: 2 unreadable, 8 not enough memory,
// 11 a broken .EXE header.
uint16_t CpuRunProgram(const std::string& hostPath, std::string_view dosPath, std::string_view tail,
                       CpuOutcome& outcome);

// GLYFDESK's own calls of the video BIOS (interrupt 10h), made as a program makes
// them, so that a resident program that hooked the interrupt sees them as on a PC;
// without one, straight to the service. data is what ES:BP points to (a font table),
// copied into the PC's memory for the call; the registers come back as the call left
// them. A font load that recalculates keeps GLYFDESK's 25 rows (VideoLoadFont).
struct VideoCallRegisters {
  uint16_t Ax, Bx, Cx, Dx;
};
void VideoInterrupt(VideoCallRegisters& call, std::span<const uint8_t> data = {});
// Whether a resident program hooked interrupt 10h.
bool CpuVideoHooked();
// Sets a video mode through VideoInterrupt.
void CpuVideoSetMode(uint8_t mode);
// A machine with no program in memory and every vector at the BIOS, as after a boot.
void CpuReset();

// A user font that a program handed to the video BIOS (function 11h, 00h or 10h), or
// wrote to plane 2 itself (then 256 glyphs of the character height at its end): Count
// glyphs of Height rows from code First on, as the program's table holds them.
struct CpuLoadedFont {
  std::vector<uint8_t> Table;
  uint8_t Height = 0;
  uint16_t Count = 0;
  uint16_t First = 0;
};
// Runs a .COM or .EXE image (as CpuRunProgram) on a fresh machine of its own, with
// nothing shown and nothing left resident, until it ends, waits for a key, stays
// resident or works past a bound; the fonts it loaded, in order. The machine and the
// screen of GLYFDESK come back as they were. False when the program could not start.
bool CpuProbeFonts(std::span<const uint8_t> image, std::vector<CpuLoadedFont>& fonts);
