#include "converters/sheet.h"

#include "host/optional.h"

namespace {

constexpr uint32_t GridSide = 16;
constexpr uint8_t Threshold = 128;

}  // namespace

bool SheetsAvailable(std::string& error) { return LoadPng(error); }

bool WriteSheet(const Cp437Font& font, std::vector<uint8_t>& png) {
  const uint32_t h = font.Height;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = SheetWidth;
  image.height = GridSide * h;
  // Two colours make libpng write 1 bit a pixel; index 1 is ink, as a set bit is.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 2;
  static constexpr uint8_t Colours[] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
  std::vector<uint8_t> pixels(size_t{image.width} * image.height);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint32_t code = y / h * GridSide + x / 8;
      pixels[size_t{y} * image.width + x] = font.Glyphs[code * h + y % h] >> (7 - x % 8) & 1;
    }
  return PngWriteToMemory(image, pixels.data(), 0, Colours, png);
}

FontStatus ReadSheet(const std::vector<uint8_t>& png, Cp437Font& font) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (Png.BeginReadFromMemory(&image, png.data(), png.size()) == 0) return FontNotKind;
  FontStatus status = FontOk;
  if (image.width != SheetWidth)
    status = FontNotEightWide;
  else if (image.height % GridSide != 0 || image.height < GridSide * MinFontHeight ||
           image.height > GridSide * MaxFontHeight)
    status = FontBadHeight;
  if (status != FontOk) {
    Png.Free(&image);
    return status;
  }
  // Grey and alpha, so that neither colour nor transparency needs a background.
  image.format = PNG_FORMAT_GA;
  // 16-bit samples with no colour space said are sRGB, as 8-bit ones are, not linear
  // light: mid grey is mid grey at either depth.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  const bool read = Png.FinishRead(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  Png.Free(&image);
  if (!read) return FontNotKind;
  const uint32_t h = image.height / GridSide;
  StartCp437Font(font, h, true);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* pixel = &pixels[(size_t{y} * image.width + x) * 2];
      if (pixel[0] < Threshold && pixel[1] >= Threshold)
        font.Glyphs[(y / h * GridSide + x / 8) * h + y % h] |= static_cast<uint8_t>(0x80 >> x % 8);
    }
  return FontOk;
}
