#pragma once
// The emulated PC's own x86 CPU (real mode, through libx86emu): a DOS program runs in
// 1 MB of emulated memory with the BIOS, MS-DOS services and VGA ports of this layer,
// so its text and the fonts it loads land on the emulated screen itself. A program
// that stays resident keeps its memory and its hooked vectors until GLYFDESK ends.
#include <cstdint>
#include <string>
#include <string_view>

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

// Sets a video mode through interrupt 10h as a program would, so that a resident
// program that hooked it sees the call; without one, straight to the video BIOS.
void CpuVideoSetMode(uint8_t mode);
