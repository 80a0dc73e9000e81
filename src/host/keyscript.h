#pragma once
// Key scripts (GLYFDESK_KEYS): blank-separated tokens; a named token is one key
// (F1..F10, Up, Enter, Ctrl+A, Break, ...) or what the mouse does, in 1-based screen
// cells: Click:col,row (press and release), Drag:col,row-col,row (press, move to the
// second cell, release), WheelUp, WheelDown; a cell off the screen is refused. Any
// other token types its characters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/pc.h"

struct ScriptKey {
  uint8_t Char;
  uint8_t Scan;
  bool Break;  // Ctrl+Break: raises the break request as well
  bool Mouse = false;  // a mouse event instead of a key
  MouseEvent Event = {};
};

// The keys of a script; false, with no keys and the words of a message, when a mouse
// token names a cell off the screen (a mistyped cell, not characters to type).
bool ReadKeyScript(std::string_view script, std::vector<ScriptKey>& keys, std::string& error);
// The keys of a script to play. One that ReadKeyScript refuses stops the program
// before anything is typed, with the message on standard error and status 2, as a
// setting it cannot use does.
std::vector<ScriptKey> ParseKeyScript(std::string_view script);
// The US-layout scan code of a typed character (0 when it has none).
uint8_t ScanCodeOfChar(uint8_t ch);
