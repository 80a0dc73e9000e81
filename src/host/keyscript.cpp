/*
 * Turns a key script into the ScriptKey list played to the program. ReadKeyScript splits the text
 * at blanks and tries each token in turn as a named key, Break, a wheel step, a Click or Drag
 * token (through MouseToken, TakeCell and OnScreen), and then a Ctrl+letter. A token that matches
 * none of these types its characters, each converted from UTF-8 to code page 437 and given a scan
 * code by ScanCodeOfChar. ParseKeyScript wraps ReadKeyScript and ends the process when a mouse
 * cell lies off the screen.
 */
#include "host/keyscript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cp437.h"

namespace {

struct NamedKey {
  std::string_view Name;
  uint8_t Char;
  uint8_t Scan;
};

// Ref: IBM PC/AT keyboard BIOS, scan codes of set 1 as int 16h reports them.
constexpr NamedKey NamedKeys[] = {
    {"F1", 0, 59},    {"F2", 0, 60},        {"F3", 0, 61},       {"F4", 0, 62},   {"F5", 0, 63},
    {"F6", 0, 64},    {"F7", 0, 65},        {"F8", 0, 66},       {"F9", 0, 67},   {"F10", 0, 68},
    {"Up", 0, 72},    {"Down", 0, 80},      {"Left", 0, 75},     {"Right", 0, 77}, {"Home", 0, 71},
    {"End", 0, 79},   {"PgUp", 0, 73},      {"PgDn", 0, 81},     {"Ins", 0, 82},  {"Del", 0, 83},
    {"Enter", 13, 28}, {"Esc", 27, 1},      {"Space", 32, 57},   {"Backspace", 8, 14}, {"Tab", 9, 15},
};

// Scan codes of the printable ASCII characters, US layout; shifted characters share
// the scan code of their key.
constexpr std::string_view KeyRows[] = {
    "1234567890-=", "!@#$%^&*()_+",  // 2..13
    "qwertyuiop[]", "QWERTYUIOP{}",  // 16..27
    "asdfghjkl;'`", "ASDFGHJKL:\"~",  // 30..41
    "\\zxcvbnm,./", "|ZXCVBNM<>?",   // 43..53
};
// The first scan code of each KeyRows string, paired by index; a character's scan code is this
// plus its position, e.g. 'w' at 1 in "qwertyuiop[]" gives 16 + 1 = 17.
constexpr uint8_t RowFirstScan[] = {2, 2, 16, 16, 30, 30, 43, 43};

// Column and row are 1-based script cells and are stored 0-based in the event; the wheel tokens
// take the default 1,1, which becomes cell 0,0.
ScriptKey MouseKey(MouseAction action, int column = 1, int row = 1) {
  ScriptKey key{0, 0, false};
  key.Mouse = true;
  key.Event = MouseEvent{action, static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row - 1)};
  return key;
}

// "col,row" of a cell, taken off the front of text: two runs of decimal digits (a
// number too large for the screen stays too large).
bool TakeCell(std::string_view& text, int& column, int& row) {
  auto number = [&text](int& value) {
    size_t digits = 0;
    value = 0;
    // Each value is capped at 1000 while its digits are read, so a long run cannot overflow an int
    // and still fails OnScreen; e.g. "99999" stops at 1000.
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
      value = std::min(value * 10 + (text[digits] - '0'), 1000);
    text.remove_prefix(digits);
    return digits > 0;
  };
  // A failure leaves text part-consumed, which the callers here ignore because they give up on the
  // token.
  if (!number(column) || text.empty() || text[0] != ',') return false;
  text.remove_prefix(1);
  return number(row);
}

bool OnScreen(int column, int row) { return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows; }

enum TokenKind { NotMouse, MouseOnScreen, MouseOffScreen };

// Click:col,row and Drag:col,row-col,row, whose events are added when every cell lies
// on the screen; NotMouse for any other token.
TokenKind MouseToken(std::string_view token, std::vector<ScriptKey>& keys) {
  int column = 0, row = 0, toColumn = 0, toRow = 0;
  if (token.starts_with("Click:")) {
    token.remove_prefix(6);
    // Text after the cell, as in "Click:3,4x", makes the token not a mouse token, so its
    // characters are typed instead.
    if (!TakeCell(token, column, row) || !token.empty()) return NotMouse;
    // A well-formed cell off the screen is reported rather than typed, so ReadKeyScript can refuse
    // the whole script.
    if (!OnScreen(column, row)) return MouseOffScreen;
    keys.push_back(MouseKey(MousePress, column, row));
    keys.push_back(MouseKey(MouseRelease, column, row));
    return MouseOnScreen;
  }
  if (!token.starts_with("Drag:")) return NotMouse;
  token.remove_prefix(5);
  // Drag needs a '-' between its two cells; e.g. "Drag:1,1-10,5" yields a press at 1,1, then a
  // move and a release at 10,5.
  if (!TakeCell(token, column, row) || token.empty() || token[0] != '-') return NotMouse;
  token.remove_prefix(1);
  if (!TakeCell(token, toColumn, toRow) || !token.empty()) return NotMouse;
  // Nothing is pushed until both cells are checked, so an off-screen drag adds no partial events.
  if (!OnScreen(column, row) || !OnScreen(toColumn, toRow)) return MouseOffScreen;
  keys.push_back(MouseKey(MousePress, column, row));
  keys.push_back(MouseKey(MouseMove, toColumn, toRow));
  keys.push_back(MouseKey(MouseRelease, toColumn, toRow));
  return MouseOnScreen;
}

}  // namespace

uint8_t ScanCodeOfChar(uint8_t ch) {
  if (ch == ' ') return 57;
  // Space is handled above because it is in none of the rows; rows are searched in order and the
  // first match wins, with an unshifted row and its shifted row sharing a first scan code.
  for (size_t r = 0; r < std::size(KeyRows); ++r) {
    size_t at = KeyRows[r].find(static_cast<char>(ch));
    if (at != std::string_view::npos) return static_cast<uint8_t>(RowFirstScan[r] + at);
  }
  // Characters outside the rows, such as a code-page-437 graphic, give 0.
  return 0;
}

bool ReadKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  size_t i = 0;
  while (i < script.size()) {
    // Blanks are skipped one at a time, so any run of them separates two tokens.
    if (script[i] == ' ' || script[i] == '\t' || script[i] == '\n' || script[i] == '\r') {
      ++i;
      continue;
    }
    size_t end = script.find_first_of(" \t\r\n", i);
    // The last token runs to the end of the script when no blank follows it.
    std::string_view token = script.substr(i, end == std::string_view::npos ? script.size() - i : end - i);
    i += token.size();

    bool named = false;
    // Names compare case-sensitively against the whole token, so "enter" matches nothing below and
    // is typed as five letters.
    for (const NamedKey& k : NamedKeys)
      if (token == k.Name) {
        keys.push_back({k.Char, k.Scan, false});
        named = true;
      }
    if (token == "Break") {
      keys.push_back({0, 0, true});
      named = true;
    } else if (token == "WheelUp" || token == "WheelDown") {
      keys.push_back(MouseKey(token == "WheelUp" ? MouseWheelUp : MouseWheelDown));
      named = true;
    } else if (TokenKind mouse = MouseToken(token, keys); mouse == MouseOffScreen) {
      // MouseToken may already have pushed nothing, but earlier tokens have; every key gathered so
      // far is cleared so the caller gets none with the message.
      keys.clear();
      error = "\"" + std::string(token) + "\" names a cell off the screen (columns 1 to " +
              std::to_string(ScreenColumns) + ", rows 1 to " + std::to_string(ScreenRows) + ")";
      return false;
    } else if (mouse == MouseOnScreen) {
      named = true;
    } else if (token.size() == 6 && token.substr(0, 5) == "Ctrl+" && token[5] >= 'A' && token[5] <= 'Z') {
      keys.push_back({static_cast<uint8_t>(token[5] - 'A' + 1), ScanCodeOfChar(static_cast<uint8_t>(token[5])), false});
      named = true;
    }
    if (named) continue;
    for (size_t j = 0; j < token.size();) {
      // NextUtf8 advances j past each character; a character whose Cp437FromUnicode result is 0 or
      // less is dropped.
      char32_t ch = NextUtf8(token, j);
      int code = Cp437FromUnicode(ch);
      if (code > 0) keys.push_back({static_cast<uint8_t>(code), ScanCodeOfChar(static_cast<uint8_t>(code)), false});
    }
  }
  return true;
}

std::vector<ScriptKey> ParseKeyScript(std::string_view script) {
  std::vector<ScriptKey> keys;
  std::string error;
  if (ReadKeyScript(script, keys, error)) return keys;
  // The process exits with status 2 before any key is played, so a caller that gets keys back got
  // a script that passed.
  std::fprintf(stderr, "glyfdesk: GLYFDESK_KEYS: %s\n", error.c_str());
  std::exit(2);
}
