// The preview: a font put into the character generator for as long as a screen of
// its glyphs, sample text and frames is up; then the generator gets back what it held.
#include <algorithm>
#include <array>
#include <string>

#include "fonts/preview.h"

#include "fonts/fonts.h"
#include "host/cp437.h"
#include "host/pc.h"
#include "state/state.h"
#include "toolkit/toolkit.h"

namespace {

// The generator as a program reads it back: font block 0 from plane 2 and the
// character height from the BIOS data area.
struct GeneratorCopy {
  std::array<uint8_t, 256 * MaxGlyphRows> Rows;
  uint8_t Height;
};

GeneratorCopy ReadGenerator() { return {Video.CharGen, Video.CharHeight}; }

void RestoreGenerator(const GeneratorCopy& copy) {
  if (Video.CharHeight != copy.Height) {
    // Function 11h/10h with a font of the old height sets the cells back to it.
    std::vector<uint8_t> table(256u * copy.Height);
    for (int g = 0; g < 256; ++g)
      std::copy_n(&copy.Rows[g * MaxGlyphRows], copy.Height, &table[size_t(g) * copy.Height]);
    VideoLoadFont(table.data(), copy.Height, true);
  }
  LoadCharGenerator(copy.Rows.data(), MaxGlyphRows);
  HideCursor();
}

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// The 16 x 16 table in a double frame, columns 2 to 38 and rows 2 to 20: glyph g at
// column 6 + 2 x (g mod 16), row 4 + g div 16, written straight into its cell so that
// control codes show as glyphs too.
void DrawGlyphTable() {
  DrawBox(2, 2, 38, 20, DoubleBox, 0);
  SetWindow(1, 1, 80, 25);
  for (int i = 0; i < 16; ++i) {
    MoveCursor(6 + 2 * i, 3);
    WriteChar(static_cast<uint8_t>(HexDigits[i]));
    MoveCursor(4, 4 + i);
    WriteChar(static_cast<uint8_t>(HexDigits[i]));
  }
  HighIntensity();
  for (int g = 0; g < 256; ++g) VideoPutCell(5 + 2 * (g % 16), 3 + g / 16, static_cast<uint8_t>(g), Console.TextAttr);
  LowIntensity();
}

constexpr std::string_view SampleLines[] = {
    "The quick brown fox jumps over the",
    "lazy dog. 0123456789 ()[]{}<>!?.,;:",
    "ÄÖÜ äöü ß éèê àç ñ £¥ ½¼ «» αΓπΣµΩ∞",
};

// Every kind of frame code page 437 has: single, double and the two mixes.
constexpr std::string_view FrameRows[] = {
    "┌───┬───┐ ╔═══╦═══╗ ╒═══╤═══╕ ╓───╥───╖",
    "│   │   │ ║   ║   ║ │   │   │ ║   ║   ║",
    "├───┼───┤ ╠═══╬═══╣ ╞═══╪═══╡ ╟───╫───╢",
    "│   │   │ ║   ║   ║ │   │   │ ║   ║   ║",
    "└───┴───┘ ╚═══╩═══╝ ╘═══╧═══╛ ╙───╨───╜",
    "░░░ ▒▒▒ ▓▓▓ ███ ▀▀▀ ▄▄▄ ▌▐ ■ ·∙ √ ²ⁿ°",
};

void DrawPreviewScreen(std::string_view name, uint8_t height) {
  SetWindow(1, 1, 80, 25);
  SetBackground(1);
  SetTextColor(15);
  ClearWindow();
  LowIntensity();
  SetMarkupMode(IntensityMode);
  ResetHighlight();
  MoveCursor(2, 1);
  WriteMarkup("Preview of ~");
  WriteText(name);
  WriteMarkup("~, 8x");
  WriteNumber(height, 0);
  DrawGlyphTable();
  DrawBox(41, 2, 79, 6, SingleBox, 0);
  SetWindow(1, 1, 80, 25);
  HighIntensity();
  for (int i = 0; i < 3; ++i) {
    MoveCursor(43, 3 + i);
    WriteText(Cp437Text(SampleLines[i]));
  }
  LowIntensity();
  for (int i = 0; i < 6; ++i) {
    MoveCursor(41, 8 + i + (i == 5 ? 1 : 0));
    WriteText(Cp437Text(FrameRows[i]));
  }
  uint16_t cells = 0;
  uint8_t lastRow = 0;
  VideoFontInformation(cells, lastRow);
  if (cells < height) {
    // The EGA's cells stop at 14 scan lines.
    MoveCursor(41, 17);
    WriteText("The cells show " + std::to_string(cells) + " of the " + std::to_string(height) + " rows.");
  }
  MoveCursor(2, 22);
  WriteMarkup("The glyphs are shown as they are now, saved or not.");
  MoveCursor(2, 24);
  WriteMarkup("~Any key~ - Back, with the screen font as it was.");
}

}  // namespace

void PutGlyphsAtCodes(const uint8_t* table, uint8_t height, uint8_t first, int count) {
  GeneratorCopy copy = ReadGenerator();
  const int rows = std::min<int>(height, MaxGlyphRows);
  for (int i = 0; i < count; ++i) {
    uint8_t* glyph = &copy.Rows[size_t(first + i) * MaxGlyphRows];
    std::fill_n(std::copy_n(table + size_t(i) * height, rows, glyph), MaxGlyphRows - rows, 0);
  }
  if (copy.Rows != Video.CharGen) LoadCharGenerator(copy.Rows.data(), MaxGlyphRows);
}

void PreviewFont(const std::vector<uint8_t>& font, uint8_t height, std::string_view name) {
  const GeneratorCopy held = ReadGenerator();
  PutFontInGenerator(font.data(), height);
  HideCursor();
  DrawPreviewScreen(name, height);
  // A click returns as a key does; the rest of what the mouse does is passed over.
  for (;;) {
    MouseEvent event{};
    if (!ReadMouseEvent(event)) {
      if (ReadKeyCode() == 0) ReadKeyCode();
      break;
    }
    if (event.Action == MousePress) break;
  }
  RestoreGenerator(held);
  RedrawFlag = 1;
}
