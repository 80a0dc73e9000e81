#pragma once
// Key codes as ReadKeyCode gives them: the character code of an ordinary key, and
// the scan code that follows the 0 of an extended key.
#include <cstdint>

enum : uint8_t {
  KeyCtrlA = 1,
  KeyCtrlD = 4,
  KeyCtrlF = 6,
  KeyBackspace = 8,
  KeyEnter = 13,
  KeyCtrlS = 19,
  KeyEsc = 27,
  KeySpace = 32,
};

enum : uint8_t {
  ScanF1 = 59, ScanF2, ScanF3, ScanF4, ScanF5, ScanF6, ScanF7, ScanF8, ScanF9, ScanF10,
  ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75, ScanRight = 77,
  ScanEnd = 79, ScanDown = 80, ScanPgDn = 81,
};
