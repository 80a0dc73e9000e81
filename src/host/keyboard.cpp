// The keyboard BIOS buffer. Keys arrive from the front end; waiting for one blocks
// on the front end's input, so the programs' wait loops cost no processor time.
// Work that does not wait for a key keeps the front end going at intervals, so that
// the screen shows it and Ctrl+Break and signals reach it.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>

#include "host/pc.h"

volatile int BreakRequested = 0;
uint8_t UnsavedWorkFlag = 0;

namespace {

// The BIOS type-ahead buffer holds 15 keys; a full buffer drops further keys.
constexpr size_t BufferSize = 15;
std::deque<uint16_t> Buffer;

// About 20 screen updates a second while the program works.
using Clock = std::chrono::steady_clock;
constexpr auto KeepInterval = std::chrono::milliseconds(50);
// Atomic: the converters' writer thread reaches it through DosWrite beside the
// program's own reads.
std::atomic<Clock::time_point> LastKept;

// After a key wait, what the key sets off is drawn whole at the next wait rather than
// half-way through, unless it takes longer than an interval.
void NoteFrontEndKept() { LastKept = Clock::now(); }

}  // namespace

bool KbdBufferFull() { return Buffer.size() >= BufferSize; }

void KbdPushKey(uint8_t ch, uint8_t scan) {
  if (Buffer.size() < BufferSize) Buffer.push_back(static_cast<uint16_t>(scan << 8 | ch));
}

void KbdRequestBreak() { BreakRequested = 1; }

bool KbdKeyWaiting(uint16_t* key) {
  if (Buffer.empty()) {
    FrontEnd.Present();
    FrontEnd.WaitInput(0);
    NoteFrontEndKept();
  }
  if (Buffer.empty()) return false;
  if (key != nullptr) *key = Buffer.front();
  return true;
}

void KbdWaitForKey() {
  while (Buffer.empty()) {
    FrontEnd.Present();
    FrontEnd.WaitInput(-1);
  }
  NoteFrontEndKept();
}

void KbdWaitForKeyOrMouse() {
  while (Buffer.empty() && !MouseEventWaiting()) {
    FrontEnd.Present();
    FrontEnd.WaitInput(-1);
  }
  NoteFrontEndKept();
}

uint16_t KbdReadKey() {
  KbdWaitForKey();
  uint16_t key = Buffer.front();
  Buffer.pop_front();
  return key;
}

void DosFlushKeyboard() { Buffer.clear(); }

bool KbdTakeBreak() {
  if (BreakRequested == 0) return false;
  BreakRequested = 0;
  DosFlushKeyboard();
  return true;
}

void PcKeepFrontEnd() {
  const Clock::time_point now = Clock::now();
  if (now - LastKept.load() < KeepInterval) return;
  LastKept = now;
  FrontEnd.Present();
  FrontEnd.WaitInput(0);
}

void PcWaitBeside(int fd, short events, int ms) {
  const Clock::time_point start = Clock::now();
  FrontEnd.Present();
  // The terminal and the window wait here for keys (a headless script hands over a
  // Break); a lent terminal or no input at all returns at once.
  FrontEnd.WaitInput(ms);
  LastKept = Clock::now();
  if (BreakRequested != 0) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + std::chrono::milliseconds(ms) -
                                                                          LastKept.load()).count();
  pollfd watched{fd, events, 0};
  if (left > 0) poll(&watched, fd >= 0 ? 1 : 0, static_cast<int>(left));
}
