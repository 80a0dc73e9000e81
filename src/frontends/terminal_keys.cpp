// The terminal's keys and mouse reports as the PC's: curses' key codes, the bytes
// of control keys, and the codes some terminals send for keys curses names otherwise.
#include <curses.h>

#include <utility>

#include "frontends/frontends_internal.h"
#include "host/pc.h"

namespace {

// Ref: IBM PC/AT keyboard BIOS extended codes (int 16h, set 1 scan codes). Some
// terminals send Home/End as Find/Select, the keypad corners as A1..C3, and shifted
// cursor keys as keys of their own; the BIOS gives all of them the plain codes.
constexpr PcKeyCode KeyCodes[] = {
    {KEY_F(1), 0, 59},   {KEY_F(2), 0, 60},       {KEY_F(3), 0, 61},    {KEY_F(4), 0, 62},    {KEY_F(5), 0, 63},
    {KEY_F(6), 0, 64},   {KEY_F(7), 0, 65},       {KEY_F(8), 0, 66},    {KEY_F(9), 0, 67},    {KEY_F(10), 0, 68},
    {KEY_UP, 0, 72},     {KEY_DOWN, 0, 80},       {KEY_LEFT, 0, 75},    {KEY_RIGHT, 0, 77},   {KEY_HOME, 0, 71},
    {KEY_END, 0, 79},    {KEY_PPAGE, 0, 73},      {KEY_NPAGE, 0, 81},   {KEY_IC, 0, 82},      {KEY_DC, 0, 83},
    {KEY_FIND, 0, 71},   {KEY_SELECT, 0, 79},     {KEY_A1, 0, 71},      {KEY_A3, 0, 73},      {KEY_C1, 0, 79},
    {KEY_C3, 0, 81},     {KEY_SR, 0, 72},         {KEY_SF, 0, 80},      {KEY_SLEFT, 0, 75},   {KEY_SRIGHT, 0, 77},
    {KEY_SHOME, 0, 71},  {KEY_SEND, 0, 79},       {KEY_SPREVIOUS, 0, 73}, {KEY_SNEXT, 0, 81}, {KEY_SIC, 0, 82},
    {KEY_SDC, 0, 83},    {KEY_ENTER, 13, 28},     {KEY_BACKSPACE, 8, 14}, {KEY_BTAB, 0, 15},
};

// Home and End as other terminals send them, for a TERM whose entry names other
// codes: an xterm entry inside tmux (which sends ESC [1~ and ESC [4~), rxvt's codes,
// and xterm's own in both cursor modes; and the cursor keys as a terminal sends them
// before it is asked for the keypad's codes (keys typed while the program starts).
constexpr std::pair<const char*, int> OtherKeyCodes[] = {
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[7~", KEY_HOME}, {"\033[8~", KEY_END},
    {"\033[H", KEY_HOME},  {"\033[F", KEY_END},  {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
};

// Bytes that are keys of their own rather than Ctrl+letters: Enter (LF, or CR under
// nonl), Esc, Backspace (BS or DEL), Tab, and Ctrl+2 (an extended key), Ctrl+\,
// Ctrl+], Ctrl+6 and Ctrl+-.
constexpr PcKeyCode ControlCodes[] = {
    {10, 13, 28}, {13, 13, 28}, {27, 27, 1},  {8, 8, 14},   {127, 8, 14},
    {9, 9, 15},   {0, 0, 3},    {28, 28, 43}, {29, 29, 27}, {30, 30, 7}, {31, 31, 12},
};

}  // namespace

void DefineOtherKeyCodes() {
  // Only codes the entry leaves free: one it gives another key keeps that meaning.
  for (const auto& [code, key] : OtherKeyCodes)
    if (key_defined(code) == 0) define_key(code, key);
}

bool TerminalKeyToPc(bool isKeyCode, uint32_t key, ScriptKey& out) {
  if (isKeyCode) return LookUpPcKey(KeyCodes, static_cast<int32_t>(key), out);
  if (key == 3) {  // Ctrl+C in raw mode
    out = BreakKey;
    return true;
  }
  if (LookUpPcKey(ControlCodes, static_cast<int32_t>(key), out)) return true;
  if (key >= 1 && key <= 26) {
    out = PcKeyOfCtrlLetter(static_cast<char>('a' + key - 1));
    return true;
  }
  return key >= 32 && PcKeyOfChar(static_cast<char32_t>(key), out);
}

int TerminalMouseToPc(int column, int row, unsigned long state, bool& buttonDown, MouseEvent out[2]) {
  if (column < 0 || column >= ScreenColumns || row < 0 || row >= ScreenRows) return 0;
  int count = 0;
  const auto put = [&](MouseAction action) {
    out[count++] = MouseEvent{action, static_cast<uint8_t>(column), static_cast<uint8_t>(row)};
  };
  if (state & BUTTON4_PRESSED) put(MouseWheelUp);
  else if (state & BUTTON5_PRESSED) put(MouseWheelDown);
  else if (state & BUTTON1_CLICKED) {
    put(MousePress);
    put(MouseRelease);
    buttonDown = false;
  } else if (state & BUTTON1_RELEASED) {
    put(MouseRelease);
    buttonDown = false;
  } else if (state & BUTTON1_PRESSED) {
    put(MousePress);
    buttonDown = true;
  } else if (state & REPORT_MOUSE_POSITION) {
    // Moves come only with a button held: one whose press was lost starts the drag.
    if (!buttonDown) put(MousePress);
    put(MouseMove);
    buttonDown = true;
  }
  return count;
}

unsigned long SgrMouseState(int button, bool release) {
  // Ref: xterm's control sequences, SGR mouse mode: 4, 8 and 16 are Shift, Alt and
  // Ctrl; 32 a move; 64 and 65 the wheel.
  switch (button & ~(4 | 8 | 16)) {
    case 0: return release ? BUTTON1_RELEASED : BUTTON1_PRESSED;
    case 32: return release ? 0 : REPORT_MOUSE_POSITION;
    case 64: return release ? 0 : BUTTON4_PRESSED;
    case 65: return release ? 0 : BUTTON5_PRESSED;
    default: return 0;
  }
}
