#pragma once
// Support for the viewer, editor and dialog tests: a fresh PC and temporary directory per
// test, font file contents, and screen dumps compared with files in golden/.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fonts/fonts.h"
#include "fonts/glyphedit.h"
#include "host/screendump.h"
#include "list/entries.h"
#include "state/state.h"
#include "support/testpc.h"
#include "toolkit/toolkit.h"

// Glyph rows that differ from glyph to glyph and row to row.
inline uint8_t PatternByte(int glyph, int row) { return static_cast<uint8_t>(glyph * 13 + row * 41 + 7); }

inline std::string GlyphTable(int height) {
  std::string table;
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < height; ++r) table += static_cast<char>(PatternByte(g, r));
  return table;
}

inline const std::string FonHeader = "FON HEADER 20 BYTES!";

struct FontScreenTest : ::testing::Test {
  TempDir Dir;
  // The clipboard lasts for the whole run: a test starts with it empty, whatever ran before.
  void SetUp() override {
    Use(AdapterVga);
    Clipboard = GlyphClipboard{};
  }
  void TearDown() override { FontBuffer.clear(); }
  void Use(AdapterKind kind) {
    TestPcStart(kind);
    ResetShellState();
    AdapterClass = DetectAdapter();
    MatrixHeight = kind == AdapterEga ? 14 : 16;
    RedrawFlag = 0;
    RescanFlag = 0;
  }
  // Runs an action with a key script; 124 means it was still waiting for a key.
  template <typename F>
  int Run(std::string_view keys, F action) {
    TestKeys(keys);
    return TestRun(action);
  }
};

// Rows 1 (the full path of the temporary directory) and its attribute line vary
// from run to run; the tests check them apart.
inline std::string GoldenScreen() {
  std::istringstream in(ScreenDumpText());
  std::string out, line;
  for (int n = 1; std::getline(in, line); ++n) out += (n == 1 || n == 27 ? std::string("(file name row)") : line) + "\n";
  return out;
}

inline void ExpectGoldenScreen(const std::string& file) { ExpectMatchesGolden("fonts/golden/" + file, GoldenScreen()); }
