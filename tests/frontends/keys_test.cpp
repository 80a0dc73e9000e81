/*
 * Checks three translators that turn host key input into PC key records: curses terminal keys,
 * terminal Alt sequences, and SDL window keys with modifiers. Each test walks a table of named
 * cases, calls the translator with a fresh ScriptKey, and passes the accept flag and result to
 * ExpectKey. A false return means the key has no PC code here, and the record is then not
 * compared. A true Break field marks Ctrl+C or Ctrl+Break, which carry character and scan code 0.
 */
#include <SDL.h>
#include <curses.h>
#include <gtest/gtest.h>

#include "frontends/frontends_internal.h"

namespace {

// Known is the translator's expected return value; Char and Scan are only meaningful when it is
// true.
struct Expected {
  bool Known;
  uint8_t Char;
  uint8_t Scan;
  bool Break;
};

// ASSERT_EQ leaves only this helper on a mismatch, so the caller's loop still goes on to the next
// case.
void ExpectKey(bool known, const ScriptKey& got, const Expected& want, const char* what) {
  ASSERT_EQ(known, want.Known) << what;
  if (!known) return;
  EXPECT_EQ(got.Char, want.Char) << what;
  EXPECT_EQ(got.Scan, want.Scan) << what;
  EXPECT_EQ(got.Break, want.Break) << what;
}

// IsKeyCode tells a curses function-key code (a KEY_ constant) from a plain character, so the same
// Key field can hold either.
struct TerminalCase {
  const char* What;
  bool IsKeyCode;
  uint32_t Key;
  Expected Want;
};

TEST(KeyTranslationTest, TerminalKeysBecomePcCodes) {
  // Several inputs deliberately share one PC key: LF and CR both give Enter (13, scan 28), and DEL
  // and Ctrl+H both give Backspace. Shifted navigation keys and the keypad corners lose the Shift
  // and come out as the plain keys. Characters above 127 map to their code page 437 byte with scan
  // code 0, for example U+00E9 to 130 and U+2591 to 176. A character with no code page 437 byte is
  // refused.
  const TerminalCase cases[] = {
      {"F1", true, KEY_F(1), {true, 0, 59, false}},
      {"F10", true, KEY_F(10), {true, 0, 68, false}},
      {"Up", true, KEY_UP, {true, 0, 72, false}},
      {"Down", true, KEY_DOWN, {true, 0, 80, false}},
      {"Left", true, KEY_LEFT, {true, 0, 75, false}},
      {"Right", true, KEY_RIGHT, {true, 0, 77, false}},
      {"Home", true, KEY_HOME, {true, 0, 71, false}},
      {"End", true, KEY_END, {true, 0, 79, false}},
      {"PgUp", true, KEY_PPAGE, {true, 0, 73, false}},
      {"PgDn", true, KEY_NPAGE, {true, 0, 81, false}},
      {"Ins", true, KEY_IC, {true, 0, 82, false}},
      {"Del", true, KEY_DC, {true, 0, 83, false}},
      {"keypad Enter", true, KEY_ENTER, {true, 13, 28, false}},
      {"Backspace key", true, KEY_BACKSPACE, {true, 8, 14, false}},
      {"Shift+Tab", true, KEY_BTAB, {true, 0, 15, false}},
      {"Home sent as Find", true, KEY_FIND, {true, 0, 71, false}},
      {"End sent as Select", true, KEY_SELECT, {true, 0, 79, false}},
      {"keypad upper left", true, KEY_A1, {true, 0, 71, false}},
      {"keypad upper right", true, KEY_A3, {true, 0, 73, false}},
      {"keypad lower left", true, KEY_C1, {true, 0, 79, false}},
      {"keypad lower right", true, KEY_C3, {true, 0, 81, false}},
      {"Shift+Up", true, KEY_SR, {true, 0, 72, false}},
      {"Shift+Down", true, KEY_SF, {true, 0, 80, false}},
      {"Shift+Left", true, KEY_SLEFT, {true, 0, 75, false}},
      {"Shift+Right", true, KEY_SRIGHT, {true, 0, 77, false}},
      {"Shift+Home", true, KEY_SHOME, {true, 0, 71, false}},
      {"Shift+End", true, KEY_SEND, {true, 0, 79, false}},
      {"Shift+PgUp", true, KEY_SPREVIOUS, {true, 0, 73, false}},
      {"Shift+PgDn", true, KEY_SNEXT, {true, 0, 81, false}},
      {"Shift+Ins", true, KEY_SIC, {true, 0, 82, false}},
      {"Shift+Del", true, KEY_SDC, {true, 0, 83, false}},
      {"F12 has no PC code here", true, KEY_F(12), {false, 0, 0, false}},
      {"Enter as LF", false, 10, {true, 13, 28, false}},
      {"Enter as CR", false, 13, {true, 13, 28, false}},
      {"Esc", false, 27, {true, 27, 1, false}},
      {"DEL byte", false, 127, {true, 8, 14, false}},
      {"Ctrl+H", false, 8, {true, 8, 14, false}},
      {"Tab", false, 9, {true, 9, 15, false}},
      {"Ctrl+A", false, 1, {true, 1, 30, false}},
      {"Ctrl+Z", false, 26, {true, 26, 44, false}},
      {"Ctrl+C is the break", false, 3, {true, 0, 0, true}},
      {"Ctrl+2", false, 0, {true, 0, 3, false}},
      {"Ctrl+backslash", false, 28, {true, 28, 43, false}},
      {"Ctrl+]", false, 29, {true, 29, 27, false}},
      {"Ctrl+6", false, 30, {true, 30, 7, false}},
      {"Ctrl+-", false, 31, {true, 31, 12, false}},
      {"a", false, 'a', {true, 'a', 30, false}},
      {"A", false, 'A', {true, 'A', 30, false}},
      {"Space", false, ' ', {true, ' ', 57, false}},
      {"?", false, '?', {true, '?', 53, false}},
      {"e acute", false, 0xE9, {true, 130, 0, false}},
      {"light shade", false, 0x2591, {true, 176, 0, false}},
      {"not in code page 437", false, 0x4E2D, {false, 0, 0, false}},
  };
  for (const TerminalCase& c : cases) {
    // Got starts zeroed for every case, so a field the translator leaves unset reads as 0.
    ScriptKey got{};
    ExpectKey(TerminalKeyToPc(c.IsKeyCode, c.Key, got), got, c.Want, c.What);
  }
}

// A terminal's Alt+key (Esc and the key): the PC's Alt keys, character 0.
TEST(KeyTranslationTest, AltKeysFromATerminal) {
  // Each case is the character that followed Esc. The Alt key has character 0 and is the same for
  // upper and lower case, so Alt+Shift+X gives the same scan code as x would. O, [ and a second
  // Esc are refused because they begin terminal escape sequences rather than Alt keys.
  const struct {
    const char* What;
    char32_t Ch;
    Expected Want;
  } cases[] = {
      {"Alt+Y", U'y', {true, 0, 0x15, false}},
      {"Alt+Shift+X", U'X', {true, 0, 0x2D, false}},
      {"Alt+1", U'1', {true, 0, 0x78, false}},
      {"Alt+0", U'0', {true, 0, 0x81, false}},
      {"Esc O starts a key sequence", U'O', {false, 0, 0, false}},
      {"Esc [ starts a key sequence", U'[', {false, 0, 0, false}},
      {"Esc Esc", U'\x1B', {false, 0, 0, false}},
  };
  for (const auto& c : cases) {
    ScriptKey got{};
    ExpectKey(PcKeyOfAltChar(c.Ch, got), got, c.Want, c.What);
  }
}

// Mod is an SDL modifier mask; left and right Shift or Ctrl count alike, as the F10 and Ctrl+Z
// cases show.
struct WindowCase {
  const char* What;
  SDL_Keycode Key;
  uint16_t Mod;
  Expected Want;
};

TEST(KeyTranslationTest, WindowKeysBecomePcCodes) {
  // Function keys take a separate scan code for each modifier, and Alt wins over Shift when both
  // are held. Shift on the arrows adds nothing. Ctrl changes Enter to character 10 and Backspace
  // to 127. Without NumLock the keypad acts as the navigation keys, while keypad 5 has none.
  // Keypad digits with NumLock, letters and space are refused here, and the case names say they
  // arrive as text input instead. Pause counts only as Ctrl+Break, with Ctrl held.
  const WindowCase cases[] = {
      {"F1", SDLK_F1, KMOD_NONE, {true, 0, 59, false}},
      {"F10", SDLK_F10, KMOD_NONE, {true, 0, 68, false}},
      {"Shift+F1", SDLK_F1, KMOD_LSHIFT, {true, 0, 84, false}},
      {"Shift+F10", SDLK_F10, KMOD_RSHIFT, {true, 0, 93, false}},
      {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, {true, 0, 94, false}},
      {"Alt+F10", SDLK_F10, KMOD_LALT, {true, 0, 113, false}},
      {"Alt wins over Shift", SDLK_F2, KMOD_LALT | KMOD_LSHIFT, {true, 0, 105, false}},
      {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, {true, 0, 115, false}},
      {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, {true, 0, 116, false}},
      {"Ctrl+End", SDLK_END, KMOD_LCTRL, {true, 0, 117, false}},
      {"Ctrl+PgDn", SDLK_PAGEDOWN, KMOD_LCTRL, {true, 0, 118, false}},
      {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, {true, 0, 119, false}},
      {"Ctrl+PgUp", SDLK_PAGEUP, KMOD_LCTRL, {true, 0, 132, false}},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, {true, 10, 28, false}},
      {"Ctrl+Backspace", SDLK_BACKSPACE, KMOD_LCTRL, {true, 127, 14, false}},
      {"Shift+Left", SDLK_LEFT, KMOD_LSHIFT, {true, 0, 75, false}},
      {"keypad 8 without NumLock", SDLK_KP_8, KMOD_NONE, {true, 0, 72, false}},
      {"keypad 7 without NumLock", SDLK_KP_7, KMOD_NONE, {true, 0, 71, false}},
      {"keypad 3 without NumLock", SDLK_KP_3, KMOD_NONE, {true, 0, 81, false}},
      {"keypad 0 without NumLock", SDLK_KP_0, KMOD_NONE, {true, 0, 82, false}},
      {"keypad . without NumLock", SDLK_KP_PERIOD, KMOD_NONE, {true, 0, 83, false}},
      {"keypad 8 with NumLock types", SDLK_KP_8, KMOD_NUM, {false, 0, 0, false}},
      {"keypad 5 without NumLock", SDLK_KP_5, KMOD_NONE, {false, 0, 0, false}},
      {"NumLock does not change the arrows", SDLK_UP, KMOD_NUM, {true, 0, 72, false}},
      {"Up", SDLK_UP, KMOD_NONE, {true, 0, 72, false}},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, {true, 0, 81, false}},
      {"Del", SDLK_DELETE, KMOD_NONE, {true, 0, 83, false}},
      {"Enter", SDLK_RETURN, KMOD_NONE, {true, 13, 28, false}},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, {true, 13, 28, false}},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, {true, 27, 1, false}},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, {true, 8, 14, false}},
      {"Tab", SDLK_TAB, KMOD_NONE, {true, 9, 15, false}},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, {true, 0, 15, false}},
      {"Ctrl+A", SDLK_a, KMOD_LCTRL, {true, 1, 30, false}},
      {"Ctrl+Z", SDLK_z, KMOD_RCTRL, {true, 26, 44, false}},
      {"Ctrl+C is the break", SDLK_c, KMOD_LCTRL, {true, 0, 0, true}},
      {"Ctrl+Break", SDLK_PAUSE, KMOD_RCTRL, {true, 0, 0, true}},
      {"Pause alone", SDLK_PAUSE, KMOD_NONE, {false, 0, 0, false}},
      {"letters come as text input", SDLK_a, KMOD_NONE, {false, 0, 0, false}},
      {"space comes as text input", SDLK_SPACE, KMOD_NONE, {false, 0, 0, false}},
  };
  for (const WindowCase& c : cases) {
    // Each case uses its own zeroed record, so one case's output cannot carry over into the next.
    ScriptKey got{};
    ExpectKey(WindowKeyToPc(c.Key, c.Mod, got), got, c.Want, c.What);
  }
}

}  // namespace
