// The keyboard BIOS buffer. Keys arrive from the front end; waiting for one blocks
// on the front end's input, so the programs' wait loops cost no processor time.
#include <deque>

#include "host/pc.h"

volatile int BreakRequested = 0;

namespace {

// The BIOS type-ahead buffer holds 15 keys; a full buffer drops further keys.
constexpr size_t BufferSize = 15;
std::deque<uint16_t> Buffer;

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
}

void KbdWaitForKeyOrMouse() {
  while (Buffer.empty() && !MouseEventWaiting()) {
    FrontEnd.Present();
    FrontEnd.WaitInput(-1);
  }
}

uint16_t KbdReadKey() {
  KbdWaitForKey();
  uint16_t key = Buffer.front();
  Buffer.pop_front();
  return key;
}

void DosFlushKeyboard() { Buffer.clear(); }
