/*
 * Tests the screen dump in its two forms. The text report holds the character rows, then the
 * attribute rows as hex, then status lines. The PNG draws each cell from the character generator
 * in the 16-colour PC palette. SetUp resets to a VGA adapter before each test, and the tests write
 * dumps under relative names that they then read back from Dir.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/frontends_internal.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

// The text dump, which must be made.
std::string Report(int exitCode) {
  std::string report, error;
  // EXPECT rather than ASSERT, so a failed report is recorded but the text, possibly empty, is
  // still returned to the caller.
  EXPECT_TRUE(ScreenDumpReport(exitCode, report, error)) << error;
  return report;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each newline, so a trailing newline adds no empty last element; the counts of 57
  // rely on this.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A font whose glyph g has every one of its 16 rows equal to g.
void LoadCountingFont() {
  // Glyph g occupies bytes g*16 to g*16+15; for example 'A' (65) fills bytes 1040 to 1055 with 65.
  std::vector<uint8_t> table(256 * 16);
  for (int g = 0; g < 256; ++g)
    for (int r = 0; r < 16; ++r) table[g * 16 + r] = static_cast<uint8_t>(g);
  VideoLoadFont(table.data(), 16, false);
}

struct Picture {
  png_uint_32 Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  uint32_t At(int x, int y) const {
    // Rows are packed at three bytes per pixel; at width 640, pixel (7,15) starts at byte
    // (15*640+7)*3 = 28821.
    const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
};

bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE, so that the buffer is sized for RGB and not the
  // file's own format.
  image.format = PNG_FORMAT_RGB;
  picture.Width = image.width;
  picture.Height = image.height;
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) != 0;
}

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override { PcReset(AdapterVga); }
  TempDir Dir;
};

TEST_F(DumpTest, TextDumpHasScreenAttributesAndStatusLines) {
  LoadCountingFont();
  VideoPutCell(0, 0, 'A', 0x1E);
  VideoPutCell(79, 24, 0xC9, 0x70);
  VideoSetCursorPosition(4, 2);
  std::vector<std::string> lines = Lines(Report(124));
  // 25 character rows, a blank line, 25 attribute rows, a blank line and 5 status lines make 57.
  ASSERT_EQ(lines.size(), 57u);
  EXPECT_EQ(lines[0].substr(0, 2), "A ");
  // Cell byte 0xC9 comes out as U+2554, which takes three bytes in UTF-8.
  EXPECT_EQ(lines[24].substr(lines[24].size() - 3), "\u2554");
  EXPECT_EQ(lines[25], "");
  // Each cell takes two hex digits, so 80 cells make 160 characters and substr(156) holds the
  // attributes of columns 78 and 79.
  EXPECT_EQ(lines[26].substr(0, 4), "1E07");
  EXPECT_EQ(lines[50].substr(156), "0770");
  EXPECT_EQ(lines[51], "");
  EXPECT_EQ(lines[52], "mode: 3");
  EXPECT_EQ(lines[53], "char-height: 16");
  // The position set as (4,2) is reported 1-based.
  EXPECT_EQ(lines[54], "cursor: 5 3 shown");
  EXPECT_EQ(lines[55], "font: 97ebc30fd5c17e937daddfe53d3c51f411869f9b2a9fdb22f6938fd33b4068d9");
  EXPECT_EQ(lines[56], "exit: 124");
}

TEST_F(DumpTest, TextDumpReportsHiddenCursorEgaHeightAndEmptyGenerator) {
  PcReset(AdapterEga);
  Video.CharGen.fill(0);
  // A start line of 0x20 has bit 5 set, and the report calls the cursor hidden.
  VideoSetCursorShape(0x20, 0x00);
  std::vector<std::string> lines = Lines(Report(0));
  ASSERT_EQ(lines.size(), 57u);
  EXPECT_EQ(lines[53], "char-height: 14");
  EXPECT_EQ(lines[54], "cursor: 1 1 hidden");
  EXPECT_EQ(lines[55], "font: 9f1dcbc35c350d6027f98be0f5c8b43b42ca52b7604459c0c42be3aa88913d47");
  EXPECT_EQ(lines[56], "exit: 0");
}

TEST_F(DumpTest, WritesTextFileAndReportsUnwritableNames) {
  VideoPutCell(3, 3, 'Z', 0x4F);
  std::string error;
  ASSERT_TRUE(WriteScreenDump("screen.txt", 255, error)) << error;
  EXPECT_EQ(Dir.Read("screen.txt"), Report(255));
  // Dir has no "missing" folder, so both the text and the PNG write fail and must leave a message.
  for (const char* bad : {"missing/screen.txt", "missing/screen.png"}) {
    error.clear();
    EXPECT_FALSE(WriteScreenDump(bad, 0, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST_F(DumpTest, PngShowsGeneratorGlyphsInPcPaletteWithoutCursor) {
  // The foreground is the low nibble: 0xE is 0xFFFF55.
  VideoPutCell(0, 0, 0xDB, 0x1E);  // full block: all foreground, yellow
  VideoPutCell(1, 0, 0xDB, 0x9C);  // blinking: drawn in its visible phase
  VideoPutCell(2, 0, ' ', 0x46);   // background takes bits 4-6 only
  VideoPutCell(3, 0, ' ', 0xC6);   // blink bit is not a bright background
  std::fill_n(&Video.CharGen[1 * MaxGlyphRows], MaxGlyphRows, 0);
  Video.CharGen[1 * MaxGlyphRows + 5] = 0x80;  // glyph 1, row 5: leftmost pixel only
  VideoPutCell(4, 1, 1, 0x07);
  VideoSetCursorPosition(5, 0);  // shown, over a blank in 07h
  std::string error;
  ASSERT_TRUE(WriteScreenDump("screen.png", 0, error)) << error;
  Picture p;
  ASSERT_TRUE(ReadPng(Dir.Path / "screen.png", p));
  // 80 columns of 8 pixels by 25 rows of 16 lines.
  EXPECT_EQ(p.Width, 640u);
  EXPECT_EQ(p.Height, 400u);
  EXPECT_EQ(p.At(0, 0), 0xFFFF55u);
  EXPECT_EQ(p.At(7, 15), 0xFFFF55u);
  EXPECT_EQ(p.At(8, 0), 0xFF5555u);
  EXPECT_EQ(p.At(16, 8), 0xAA0000u);
  EXPECT_EQ(p.At(24, 8), 0xAA0000u);
  EXPECT_EQ(p.At(32, 16 + 5), 0xAAAAAAu);
  EXPECT_EQ(p.At(33, 16 + 5), 0x000000u);
  EXPECT_EQ(p.At(32, 16 + 4), 0x000000u);
  // Column 40 is the cursor cell; staying black on all 16 lines shows the PNG draws no cursor.
  for (int line = 0; line < 16; ++line) EXPECT_EQ(p.At(40, line), 0x000000u) << line;
}

TEST_F(DumpTest, PngFollowsTheCharacterHeight) {
  PcReset(AdapterEga);
  std::string error;
  ASSERT_TRUE(WriteScreenDump("ega.png", 0, error)) << error;
  Picture p;
  ASSERT_TRUE(ReadPng(Dir.Path / "ega.png", p));
  EXPECT_EQ(p.Width, 640u);
  EXPECT_EQ(p.Height, 350u);
}

// After a program's font load that recalculates, the picture keeps the adapter's
// scan lines and shows every row that fits, the last in part; the text dump keeps
// GLYFDESK's 25 rows.
TEST_F(DumpTest, PngShowsTheRowsTheAdaptersScanLinesHold) {
  struct Case {
    AdapterKind Kind;
    int Height, Lines, LastRow;
  } cases[] = {{AdapterVga, 8, 400, 49}, {AdapterVga, 14, 400, 28}, {AdapterEga, 8, 350, 43}, {AdapterVga, 32, 400, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PcAdapterName(c.Kind)) + " " + std::to_string(c.Height));
    PcReset(c.Kind);
    std::vector<uint8_t> table(256u * c.Height, 0);
    std::fill_n(&table[0xDB * c.Height], c.Height, 0xFF);
    VideoLoadFontService(table.data(), static_cast<uint8_t>(c.Height), true);
    VideoFitRowsToDisplay();
    VideoPutCell(1, c.LastRow, 0xDB, 0x0E);
    std::string error;
    ASSERT_TRUE(WriteScreenDump("rows.png", 0, error)) << error;
    Picture p;
    ASSERT_TRUE(ReadPng(Dir.Path / "rows.png", p));
    EXPECT_EQ(p.Width, 640u);
    ASSERT_EQ(p.Height, static_cast<png_uint_32>(c.Lines));
    EXPECT_EQ(p.At(8, c.LastRow * c.Height), 0xFFFF55u);
    // The block at column 1 covers x 8 to 15, so the last scan line is lit there and x 16 is
    // black.
    EXPECT_EQ(p.At(15, c.Lines - 1), 0xFFFF55u);
    EXPECT_EQ(p.At(16, c.Lines - 1), 0x000000u);
    EXPECT_EQ(Lines(Report(0)).size(), 57u);  // 25 rows, 25 of attributes, the status
  }
}

TEST_F(DumpTest, RenderingShowsCursorLinesAndBlinkOffPhase) {
  VideoPutCell(0, 0, 0xDB, 0x8E);
  VideoSetCursorPosition(1, 0);
  VideoSetCursorShape(13, 14);
  std::vector<uint8_t> rgb;
  // With these flags the render shows the blink-off phase and draws the cursor.
  RenderScreenRgb(rgb, false, true);
  auto at = [&](int x, int y) {
    const uint8_t* q = &rgb[(static_cast<size_t>(y) * ScreenPixelWidth() + x) * 3];
    return static_cast<uint32_t>(q[0] << 16 | q[1] << 8 | q[2]);
  };
  EXPECT_EQ(at(0, 0), 0x000000u);  // blinking glyph in its hidden phase
  EXPECT_EQ(at(8, 12), 0x000000u);
  EXPECT_EQ(at(8, 13), 0xAAAAAAu);
  EXPECT_EQ(at(15, 14), 0xAAAAAAu);
  EXPECT_EQ(at(8, 15), 0x000000u);
}

}  // namespace
