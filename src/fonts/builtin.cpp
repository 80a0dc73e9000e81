// The program's own fonts: 8x16 for VGA and MCGA, 8x14 for EGA.
#include "fontdata/font_tables.h"
#include "fonts/fonts.h"
#include "host/pc.h"
#include "toolkit/toolkit.h"

bool BuiltInFontFailed = false;

namespace {

enum : uint8_t { KindTable16 = 0, KindTable14 = 1, KindNone = 2 };

// Active display codes up to 2 are no display, monochrome and CGA; 3 to 5 are EGA;
// 6 and above carry 16-row cells.
constexpr int8_t LastCgaCode = 2;
constexpr int8_t LastEgaCode = 5;

// The active display code of the display combination service (FFh, no display,
// reads as -1); false when the BIOS lacks the service.
bool ActiveDisplayCode(int8_t& code) {
  uint8_t al = 0x00, bl = 0x00;
  VideoDisplayCombination(al, bl);
  code = static_cast<int8_t>(bl);
  return al == 0x1A;
}

}  // namespace

void LoadBuiltInFont(bool report) {
  InstallBuiltInFont();
  HideCursor();
  if (report && BuiltInFontFailed) ShowMessage("I cannot load the built-in fonts!");
}

void InstallBuiltInFont() {
  switch (BuiltInFontKind()) {
    case KindTable16: LoadFontTable(BuiltInTable16.data()); break;
    case KindTable14: LoadFontTable(BuiltInTable14.data()); break;
    default: break;  // no colour display: nothing to load, nothing to report
  }
}

// Without the service the 8x16 table is tried, and the load itself notes the failure.
uint8_t BuiltInFontKind() {
  int8_t code;
  if (!ActiveDisplayCode(code)) return KindTable16;
  if (code <= LastCgaCode) return KindNone;
  if (code <= LastEgaCode) return KindTable14;
  return KindTable16;
}

// Loaded with the character height recalculated, so the cells get the table's
// full height again whatever font was loaded before.
void LoadFontTable(const uint8_t* table) {
  int8_t code;
  if (!ActiveDisplayCode(code)) {
    BuiltInFontFailed = true;
    return;
  }
  VideoLoadFont(table, code > LastEgaCode ? 16 : 14, true);
  VideoSetBlockSpecifier(0);
  BuiltInFontFailed = false;
}
