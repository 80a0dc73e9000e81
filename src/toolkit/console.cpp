// The text console: active window, current attribute and the cursor, which is the
// emulated PC's own cursor so that the front ends show it where the text goes.
#include <string>

#include "host/dos.h"
#include "host/pc.h"
#include "state/state.h"
#include "toolkit/console_internal.h"
#include "toolkit/toolkit.h"

// Console holds the active window in 1-based screen coordinates and the attribute for new text;
// the cursor is not kept here but read from Video each time, so every routine below sees where the
// last write left it.
ConsoleState Console;
MarkupState Markup;

namespace {

// The bell of code 7: a short tone.
constexpr unsigned BellFrequency = 800;
constexpr unsigned BellMilliseconds = 100;

void SetWholeScreen() {
  Console.WindowLeft = 1;
  Console.WindowTop = 1;
  Console.WindowRight = ScreenColumns;
  Console.WindowBottom = ScreenRows;
}

// Screen coordinates of the cursor, 1-based.
int ScreenColumn() { return Video.CursorColumn + 1; }
int ScreenRow() { return Video.CursorRow + 1; }

void PlaceCursor(int column, int row) {
  VideoSetCursorPosition(static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1));
}

// The line feed of the window: down one row, or scroll on the last one.
void LineFeed() {
  // On the window's bottom row the window's rectangle scrolls up one line, blanked with the
  // current attribute, and the cursor stays on that row; otherwise it only moves down.
  if (ScreenRow() >= Console.WindowBottom)
    VideoScrollUp(Console.WindowLeft - 1, Console.WindowTop - 1, Console.WindowRight - 1, Console.WindowBottom - 1,
                  Console.TextAttr);
  else
    PlaceCursor(ScreenColumn(), ScreenRow() + 1);
}

// Control codes move or sound without writing a cell; any other byte is written at the cursor,
// which then steps right or, past the window's right edge, wraps to the left edge of the next row,
// scrolling on the last: in window 42..79 a character at column 79 puts the cursor at column 42
// below.
void PutChar(uint8_t ch) {
  switch (ch) {
    case '\r':
      PlaceCursor(Console.WindowLeft, ScreenRow());
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      // Backspace stops at the window's left edge and erases nothing.
      if (ScreenColumn() > Console.WindowLeft) PlaceCursor(ScreenColumn() - 1, ScreenRow());
      return;
    case '\a':
      Beep(BellFrequency, BellMilliseconds);
      return;
    default:
      break;
  }
  VideoPutCell(ScreenColumn() - 1, ScreenRow() - 1, ch, Console.TextAttr);
  if (ScreenColumn() < Console.WindowRight) {
    PlaceCursor(ScreenColumn() + 1, ScreenRow());
  } else {
    PlaceCursor(Console.WindowLeft, ScreenRow());
    LineFeed();
  }
}

}  // namespace

// Every WriteChar comes here first, so a pending break during any text output echoes ^C and ends
// the program with exit code 255.
void CheckBreak() {
  if (!KbdTakeBreak()) return;
  for (uint8_t ch : std::string_view("^C\r\n")) PutChar(ch);
  DosExit(255);
}

void PutCell(int column, int row, uint8_t ch) { VideoPutCell(column - 1, row - 1, ch, Console.TextAttr); }

void StartConsole() {
  uint8_t mode = VideoReadMode();
  // Any mode outside 0 to 3 and 7 is replaced by mode 3.
  if (!(mode <= 3 || mode == 7)) VideoSetMode(3);
  // The blink bit is cleared from the cell under the cursor; SetTextMode restores this attribute.
  Console.StartupAttr = VideoGetCell(Video.CursorColumn, Video.CursorRow).Attr & 0x7F;
  Console.TextAttr = Console.StartupAttr;
  SetWholeScreen();
  ResetKeyState();
  ResetLineInput();
}

uint8_t DetectAdapter() {
  uint8_t al = 0x00, bl = 0x00;
  VideoDisplayCombination(al, bl);
  // The combination codes decide VGA or MCGA; only when they do not, an EGA answer that changed cx
  // makes it EGA, and else mode 7 means mono.
  if (al == 0x1A) {
    if (bl == 0x07 || bl == 0x08) return ClassVga;
    if (bl >= 0x0A && bl <= 0x0C) return ClassMcga;
  }
  uint16_t cx = 0xFFFF;
  VideoEgaInformation(cx);
  if (cx != 0xFFFF) return ClassEga;
  return VideoReadMode() == 7 ? ClassMono : ClassCga;
}

void SetWindow(int left, int top, int right, int bottom) {
  // A rectangle off the screen or inverted is ignored: window and cursor stay as they were.
  if (left < 1 || left > right || right > ScreenColumns || top < 1 || top > bottom || bottom > ScreenRows) return;
  Console.WindowLeft = static_cast<uint8_t>(left);
  Console.WindowTop = static_cast<uint8_t>(top);
  Console.WindowRight = static_cast<uint8_t>(right);
  Console.WindowBottom = static_cast<uint8_t>(bottom);
  PlaceCursor(left, top);
}

void ClearWindow() {
  for (int row = Console.WindowTop; row <= Console.WindowBottom; ++row)
    for (int column = Console.WindowLeft; column <= Console.WindowRight; ++column) PutCell(column, row, ' ');
  PlaceCursor(Console.WindowLeft, Console.WindowTop);
}

void MoveCursor(int column, int row) {
  // Window-relative: in a window from (42,6), MoveCursor(3,2) places the cursor at screen (44,7);
  // outside the window nothing moves.
  int screenColumn = Console.WindowLeft + column - 1;
  int screenRow = Console.WindowTop + row - 1;
  if (column < 1 || row < 1 || screenColumn > Console.WindowRight || screenRow > Console.WindowBottom) return;
  PlaceCursor(screenColumn, screenRow);
}

int CursorColumn() { return ScreenColumn() - Console.WindowLeft + 1; }
int CursorRow() { return ScreenRow() - Console.WindowTop + 1; }

void SetTextColor(uint8_t colour) {
  // Colours 16 and up set the blink bit: 20 gives 0x84; the background bits stay and any old blink
  // bit is dropped.
  uint8_t bits = colour >= 16 ? static_cast<uint8_t>((colour % 16) | 0x80) : colour;
  Console.TextAttr = static_cast<uint8_t>((Console.TextAttr & 0x70) | bits);
}

void SetBackground(uint8_t colour) {
  // Only the low three bits count, so 9 gives background 1; foreground and blink are kept.
  Console.TextAttr = static_cast<uint8_t>((Console.TextAttr & 0x8F) | ((colour & 7) << 4));
}

void HighIntensity() { Console.TextAttr |= 0x08; }
void LowIntensity() { Console.TextAttr &= static_cast<uint8_t>(~0x08); }

void SetTextMode() {
  VideoSetMode(3);
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  Console.TextAttr = Console.StartupAttr;
}

void WriteChar(uint8_t ch) {
  CheckBreak();
  PutChar(ch);
}

void WriteText(std::string_view text) {
  for (char ch : text) WriteChar(static_cast<uint8_t>(ch));
}

void WriteNumber(int32_t value, int width) {
  std::string digits = std::to_string(value);
  // Pads on the left with spaces but never truncates: 42 at width 5 gives "   42".
  if (width > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  WriteText(digits);
}

void Beep(unsigned frequency, unsigned milliseconds) { FrontEnd.Beep(frequency, milliseconds); }
