#pragma once
// Support for the print and create dialog tests: a fresh PC in interactive-mode
// state and a temporary working directory per test, small known fonts, and the
// screen compared with files in golden/.
#include <gtest/gtest.h>

#include <string>

#include "fontdata/font_tables.h"
#include "fonts/fonts.h"
#include "fonts/fontscreen.h"
#include "host/dos.h"
#include "host/screendump.h"
#include "list/entries.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/help.h"
#include "toolkit/toolkit.h"

// An 8-row font cut from rows 3 to 10 of the program's 8x14 shapes: letters stay
// recognisable in a listing.
inline std::string SmallFont() {
  std::string table;
  for (int g = 0; g < 256; ++g)
    for (int r = 3; r < 11; ++r) table += static_cast<char>(BuiltInTable14[g * 14 + r]);
  return table;
}

inline std::string Table16() { return std::string(BuiltInTable16.begin(), BuiltInTable16.end()); }
inline std::string Table14() { return std::string(BuiltInTable14.begin(), BuiltInTable14.end()); }

// The font screens' fixture, with the cursor shape saved and no shadow, as in
// interactive mode.
struct DialogTest : FontScreenTest {
  void SetUp() override { Use(AdapterVga); }  // this Use, since Use is not virtual
  void TearDown() override {
    FontScreenTest::TearDown();
    NoShadowFlag = 1;
  }
  void Use(AdapterKind kind) {
    FontScreenTest::Use(kind);
    SaveCursorShape();
    // The main screen leaves colour mode set for the dialogs.
    SetMarkupMode(ColourMode);
  }
  // The interior of the help box, which ShowHelp clears before writing.
  std::string HelpArea() {
    std::string text;
    for (int row = 5; row <= 17; ++row) text += ScreenChars(9, row, 63) + "\n";
    return text;
  }
  // The help text of a context as it shows on a fresh screen.
  std::string HelpText(uint8_t context) {
    Use(AdapterVga);
    TestKeys("x");
    if (TestRun([&] { ShowHelp(context); }) != -1) return {};
    return HelpArea();
  }
  // The rows (screen rows from..to) whose column holds ch.
  std::vector<int> RowsWith(int column, int from, int to, char ch) {
    std::vector<int> rows;
    for (int row = from; row <= to; ++row)
      if (ScreenChars(column, row, 1)[0] == ch) rows.push_back(row);
    return rows;
  }
};

inline void ExpectGoldenDialog(const std::string& file) { ExpectMatchesGolden("fileops/golden/" + file, ScreenDumpText()); }
