// Key reading with the program's own protocol for extended keys, and the text cursor.
#include "host/pc.h"
#include "toolkit/console_internal.h"
#include "toolkit/toolkit.h"

namespace {

// Start line with the cursor-off bit.
constexpr uint8_t CursorOffStart = 0x20;

struct KeyState {
  bool ExtendedPending;  // the 0 of an extended key went out, its scan code not yet
  uint8_t SavedStart;
  uint8_t SavedEnd;
};
KeyState Keys{};

}  // namespace

void ResetKeyState() { Keys.ExtendedPending = false; }

bool KeyWaiting() { return KbdKeyWaiting(nullptr); }

uint8_t ReadKeyCode() {
  if (Keys.ExtendedPending) {
    Keys.ExtendedPending = false;
    return static_cast<uint8_t>(KbdReadKey() >> 8);
  }
  // Blocks on the front end instead of polling; the key stays in the buffer.
  KbdWaitForKey();
  uint16_t key = 0;
  KbdKeyWaiting(&key);
  if ((key & 0xFF) != 0) return static_cast<uint8_t>(KbdReadKey() & 0xFF);
  Keys.ExtendedPending = true;
  return 0;
}

bool ReadMouseEvent(MouseEvent& event) {
  // The scan code of an extended key is read next, whatever the mouse did.
  if (Keys.ExtendedPending) return false;
  KbdWaitForKeyOrMouse();
  if (!MouseEventWaiting()) return false;
  event = MouseReadEvent();
  return true;
}

void FlushKeyboard() { DosFlushKeyboard(); }

void HideCursor() { VideoSetCursorShape(CursorOffStart, Keys.SavedEnd); }

void ShowCursor() { VideoSetCursorShape(Keys.SavedStart, Keys.SavedEnd); }

void SaveCursorShape() {
  uint8_t column = 0, row = 0;
  VideoReadCursor(column, row, Keys.SavedStart, Keys.SavedEnd);
  HideCursor();
}
