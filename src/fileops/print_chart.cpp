// The printed font as a PNG chart, drawn from the glyphs' pixels. The codes along
// the edges are written in the program's own 8x16 font.
#include <algorithm>
#include <cstdio>
#include <string>

#include "fileops/printout.h"
#include "fontdata/font_tables.h"
#include "host/optional.h"
#include "host/pc.h"

namespace {

constexpr uint8_t Ink = 0;
constexpr uint8_t Paper = 255;
constexpr uint8_t Line = 160;
constexpr int LabelHeight = 16;
constexpr int Margin = 24;  // room for the labels: two characters and a gap

struct Picture {
  int Width, Height;
  std::vector<uint8_t> Gray;
  void Fill(int x, int y, int w, int h, uint8_t value) {
    for (int j = std::max(y, 0); j < std::min(y + h, Height); ++j)
      for (int i = std::max(x, 0); i < std::min(x + w, Width); ++i) Gray[static_cast<size_t>(j) * Width + i] = value;
  }
  void Text(int x, int y, std::string_view text) {
    for (unsigned char ch : text) {
      for (int row = 0; row < LabelHeight; ++row)
        for (int col = 0; col < 8; ++col)
          if (BuiltInTable16[ch * LabelHeight + row] & (0x80 >> col)) Fill(x + col, y + row, 1, 1, Ink);
      x += 8;
    }
  }
};

Picture NewPicture(int width, int height) { return Picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, Paper)}; }

bool Encode(Picture& picture, std::vector<uint8_t>& png) {
  std::string error;
  if (!LoadPng(error)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width);
  image.height = static_cast<png_uint_32>(picture.Height);
  image.format = PNG_FORMAT_GRAY;
  return PngWriteToMemory(image, picture.Gray.data(), picture.Width, nullptr, png);
}

std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

// Geometry: each glyph pixel is Scale x Scale image pixels (Scale 2, more for very
// low glyphs so that a cell is as tall as a label), inside a cell with 2 pixels of
// paper around it; 1-pixel grid lines between cells; the grid starts at (Margin, Margin).
// Glyphs are as wide as the screen draws its cells: on nine dots the line-drawing
// codes show their eighth column repeated, as the adapter joins their lines.
bool FontChartPng(const std::vector<uint8_t>& font, uint8_t height, std::vector<uint8_t>& png) {
  const int scale = std::max(2, (12 + height - 1) / height);
  const int dots = VideoCellWidth();
  const bool joinLines = dots == 9 && VideoJoinsLineCodes();
  const int cellWidth = dots * scale + 4;
  const int cellHeight = height * scale + 4;
  Picture picture = NewPicture(Margin + 16 * (cellWidth + 1) + 1 + 8, Margin + 16 * (cellHeight + 1) + 1 + 8);
  for (int i = 0; i <= 16; ++i) {
    picture.Fill(Margin + i * (cellWidth + 1), Margin, 1, 16 * (cellHeight + 1) + 1, Line);
    picture.Fill(Margin, Margin + i * (cellHeight + 1), 16 * (cellWidth + 1) + 1, 1, Line);
  }
  for (int i = 0; i < 16; ++i) {
    picture.Text(Margin + i * (cellWidth + 1) + 1 + (cellWidth - 8) / 2, 4, Hex(i, 1));
    picture.Text(4, Margin + i * (cellHeight + 1) + 1 + (cellHeight - LabelHeight) / 2, Hex(i * 16, 2));
  }
  for (int code = 0; code < 256; ++code) {
    const int left = Margin + (code % 16) * (cellWidth + 1) + 3;
    const int top = Margin + (code / 16) * (cellHeight + 1) + 3;
    const bool joined = joinLines && code >= 0xC0 && code <= 0xDF;
    for (int row = 0; row < height; ++row) {
      const uint8_t bits = font[static_cast<size_t>(code) * height + row];
      for (int col = 0; col < 8; ++col)
        if (bits & (0x80 >> col)) picture.Fill(left + col * scale, top + row * scale, scale, scale, Ink);
      if (joined && (bits & 1) != 0) picture.Fill(left + 8 * scale, top + row * scale, scale, scale, Ink);
    }
  }
  return Encode(picture, png);
}

// One glyph: pixels of 16 x 16 (8 x 8 for glyphs taller than 16 rows) between grid
// lines, under the code in decimal and hexadecimal.
bool GlyphChartPng(const std::vector<uint8_t>& font, uint8_t height, uint8_t code, std::vector<uint8_t>& png) {
  const int scale = height > 16 ? 8 : 16;
  const int left = 8;
  Picture picture = NewPicture(left + 8 * (scale + 1) + 1 + 8, Margin + height * (scale + 1) + 1 + 8);
  char title[16];
  std::snprintf(title, sizeof title, "%d %02Xh", code, code);
  picture.Text(left, 4, title);
  for (int i = 0; i <= 8; ++i) picture.Fill(left + i * (scale + 1), Margin, 1, height * (scale + 1) + 1, Line);
  for (int i = 0; i <= height; ++i) picture.Fill(left, Margin + i * (scale + 1), 8 * (scale + 1) + 1, 1, Line);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < 8; ++col)
      if (font[static_cast<size_t>(code) * height + row] & (0x80 >> col))
        picture.Fill(left + col * (scale + 1) + 1, Margin + row * (scale + 1) + 1, scale, scale, Ink);
  return Encode(picture, png);
}
