// BDF fonts whose bounding box offsets lie near the ends of the 32-bit range, through
// the real GLYFCONV. Where a glyph stands in the cell is worked out from sums of those
// offsets; a sum that wrapped around once put a glyph gigabytes away from the font.
#include <gtest/gtest.h>

#include "converter_run.h"
#include "support/testpc.h"

namespace {

// One glyph, "A", all ink, in a font of 8x16 cells.
std::string OneGlyphBdf(const std::string& fontBox, const std::string& glyphBox) {
  std::string text = "STARTFONT 2.1\nFONT -Misc-Fixed-Medium-R-Normal--16-160-75-75-C-80-ISO10646-1\n"
                     "FONTBOUNDINGBOX " + fontBox + "\nCHARS 1\nSTARTCHAR A\nENCODING 65\nBBX " + glyphBox +
                     "\nBITMAP\n";
  for (int y = 0; y < 16; ++y) text += "FF\n";
  return text + "ENDCHAR\nENDFONT\n";
}

TEST(BdfHostile, FarOffsets) {
  TempDir dir;
  const std::string notBdf = "Error: Source is not a BDF font!\r\n\r\n";
  const std::string tooWide = "Error: Source glyphs are not 8 pixels wide!\r\n\r\n";
  std::string filledA(256 * 16, '\0');
  filledA.replace(65 * 16, 16, 16, '\xFF');
  struct Case {
    std::string Label;
    std::string FontBox, GlyphBox;
    int Status;
    std::string Ending;  // of the output; for status 0 the glyph's rows are checked instead
  };
  const Case cases[] = {
      // the cell as written here, and far offsets that agree: the glyph fills the cell
      {"plain", "8 16 0 -4", "8 16 0 -4", 0, ""},
      {"both far up", "8 16 0 2147483647", "8 16 0 2147483647", 0, ""},
      {"both far left", "8 16 -2147483648 -4", "8 16 -2147483648 -4", 0, ""},
      // a glyph far above the cell, a cell far above its glyph, a glyph far to its left
      {"glyph far up", "8 16 0 -4", "8 16 0 2147483647", 5, notBdf},
      {"cell far up", "8 16 0 2147483647", "8 16 0 0", 5, notBdf},
      {"glyph far left", "8 16 1 -4", "8 16 -2147483648 -4", 5, notBdf},
      {"glyph far down", "8 16 0 2147483647", "8 16 0 -2147483648", 5, notBdf},
      // far to the right is past the eighth column, as one pixel to the right is
      {"glyph far right", "8 16 0 -4", "8 16 2147483647 -4", 6, tooWide},
      {"cell far left", "8 16 -2147483648 -4", "8 16 0 -4", 6, tooWide},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("OUT.FNT");
    WriteHostFile("HOSTILE.BDF", OneGlyphBdf(c.FontBox, c.GlyphBox));
    ProgramResult r = RunProgram(GLYFCONV_BIN, {"HOSTILE.BDF", "OUT.FNT"});
    EXPECT_EQ(r.Status, c.Status) << c.Label;
    if (c.Status != 0) {
      EXPECT_TRUE(r.Output.ends_with(c.Ending)) << c.Label << ":\n" << r.Output;
      EXPECT_FALSE(std::filesystem::exists("OUT.FNT")) << c.Label;
    } else {
      EXPECT_TRUE(ReadHostFile("OUT.FNT") == filledA) << c.Label;
    }
  }
}

}  // namespace
