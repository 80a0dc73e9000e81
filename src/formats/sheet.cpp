#include "formats/sheet.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "host/optional.h"

namespace {

constexpr uint32_t GridSide = 16;
constexpr uint8_t Threshold = 128;

// What libpng's callbacks share with ReadSheet while png_process_data runs. libpng's
// errors leave through Jump, past the callbacks and libpng's own frames, so nothing
// that must be freed lives in those frames: it lives here or in ReadSheet.
struct SheetReading {
  std::jmp_buf Jump;
  std::string Failure;  // libpng's message
  bool Damaged;         // libpng warned after the image data began, before the last row
  FontStatus Status;
  uint32_t Width, Height;
  uint32_t Scale;
  int LastPass;                 // 6 when interlaced
  size_t RowBytes;              // 2 × SheetWidth once the transformations are set
  std::vector<uint8_t> Pixels;  // grey and alpha, 8 bits each, row after row
  bool Complete;                // the last row arrived
};
SheetReading Reading;

// libpng's own ways out (an error that returns, a warning on standard error) do not
// suit a converter, whose output is its messages. Damaged image data is only a
// warning to libpng, after which no more rows come, and its words for the damage
// are zlib's guesses: the warning only tells a damaged sheet from a short one.
[[noreturn]] void OnPngError(png_structp, png_const_charp message) {
  Reading.Failure = message;
  std::longjmp(Reading.Jump, 1);
}
void OnPngWarning(png_structp, png_const_charp) {
  if (!Reading.Pixels.empty() && !Reading.Complete) Reading.Damaged = true;
}

void OnInfo(png_structp png, png_infop info) {
  Reading.Width = Png.GetImageWidth(png, info);
  Reading.Height = Png.GetImageHeight(png, info);
  const uint32_t scale = Reading.Scale = Reading.Width / SheetWidth;
  if (Reading.Width % SheetWidth != 0 || scale < 1 || scale > MaxSheetScale)
    Reading.Status = FontNotEightWide;
  else if (Reading.Height % (GridSide * scale) != 0 || Reading.Height < GridSide * scale * MinFontHeight ||
           Reading.Height > GridSide * scale * MaxFontHeight)
    Reading.Status = FontBadHeight;
  if (Reading.Status != FontOk) std::longjmp(Reading.Jump, 1);
  // Grey and alpha, so that neither colour nor transparency needs a background:
  // palettes, small depths and a transparent colour widen to 8 bits and alpha, 16
  // bits round to 8.
  Png.SetExpand(png);
  Png.SetScale16(png);
  Png.SetAddAlpha(png, 0xFF, PNG_FILLER_AFTER);
  // Colour is weighed as light, with the file taken to be sRGB whatever its colour
  // chunks said (they were passed over), so a picture reads as an image editor shows
  // its pixels. Grey stays as it is at either depth: mid grey is mid grey.
  Png.SetGammaFixed(png, PNG_DEFAULT_sRGB, PNG_DEFAULT_sRGB);
  Png.SetRgbToGrayFixed(png, PNG_ERROR_ACTION_NONE, PNG_RGB_TO_GRAY_DEFAULT, PNG_RGB_TO_GRAY_DEFAULT);
  Reading.LastPass = Png.SetInterlaceHandling(png) - 1;
  Png.ReadUpdateInfo(png, info);
  Reading.RowBytes = Png.GetRowbytes(png, info);
  Reading.Pixels.assign(Reading.RowBytes * Reading.Height, 0);
}

// With interlacing every pass brings every row, rows it does not hold as null. Once
// the last row is in, libpng inflates no more of its chunk: the rest of the stream,
// which could inflate a thousandfold, is passed over.
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  Png.ProgressiveCombineRow(png, &Reading.Pixels[number * Reading.RowBytes], row);
  if (pass == Reading.LastPass && number + 1 == Reading.Height) Reading.Complete = true;
}

// libpng's structures, freed however the reading ends.
struct PngReader {
  png_structp Read = nullptr;
  png_infop Info = nullptr;
  ~PngReader() {
    if (Read != nullptr) Png.DestroyReadStruct(&Read, Info != nullptr ? &Info : nullptr, nullptr);
  }
};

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

FontStatus ReadSheet(const std::vector<uint8_t>& png, Cp437Font& font, uint32_t& scale, std::string& why) {
  Reading.Failure.clear();
  Reading.Damaged = false;
  Reading.Status = FontOk;
  Reading.Pixels.clear();
  Reading.Complete = false;
  PngReader reader;
  reader.Read = Png.CreateReadStruct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (reader.Read != nullptr) reader.Info = Png.CreateInfoStruct(reader.Read);
  if (reader.Info == nullptr) {
    why = "libpng cannot start: out of memory.";
    return FontNotKind;
  }
  if (setjmp(Reading.Jump) != 0) {
    if (Reading.Status != FontOk) {
      why = "A sheet is " + std::to_string(SheetWidth) + " pixels wide (or " + std::to_string(2 * SheetWidth) + ", " +
            std::to_string(3 * SheetWidth) + ", ... " + std::to_string(MaxSheetScale * SheetWidth) +
            " for a sheet scaled 2, 3, ... " + std::to_string(MaxSheetScale) + " times) and " +
            std::to_string(GridSide * MinFontHeight) + " to " + std::to_string(GridSide * MaxFontHeight) +
            " rows high in steps of " + std::to_string(GridSide) + ", times the same scale; this one is " +
            std::to_string(Reading.Width) + "x" + std::to_string(Reading.Height) + ".";
      return Reading.Status;
    }
    why = "libpng: " + Reading.Failure + ".";
    return FontNotKind;
  }
  // Only the pixels matter: every chunk but the header, palette, transparency and
  // image data is passed over unread, so text, profiles and unknown chunks cost no
  // more than their bytes, however far they would inflate.
  Png.SetKeepUnknownChunks(reader.Read, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  Png.SetProgressiveReadFn(reader.Read, nullptr, OnInfo, OnRow, nullptr);
  // The signature, then a chunk at a time, so that reading ends with the chunk that
  // holds the last row, its check sum read: what follows (more of the stream, more
  // chunks, damage) is not read at all.
  size_t at = 0, piece = 0, whole = 0;
  while (at < png.size() && !Reading.Complete) {
    whole = at == 0 ? 8 : png.size() - at < 4 ? 12 : 12 + size_t{png_get_uint_32(&png[at])};
    piece = std::min(whole, png.size() - at);
    Png.ProcessData(reader.Read, reader.Info, const_cast<uint8_t*>(&png[at]), piece);
    at += piece;
  }
  if (!Reading.Complete || piece < whole) {
    why = Reading.Damaged          ? "The image data is damaged."
          : Reading.Pixels.empty() ? "The file ends before the image data."
          : piece < whole          ? "The file ends inside the image data."
                                   : "The image data ends before the picture's last row.";
    return FontNotKind;
  }
  scale = Reading.Scale;
  const uint32_t h = Reading.Height / GridSide / scale;
  StartCp437Font(font, h, true);
  for (uint32_t y = 0; y < GridSide * h; ++y)
    for (uint32_t x = 0; x < SheetWidth; ++x) {
      const uint32_t centre = scale / 2;
      const uint8_t* pixel = &Reading.Pixels[(y * scale + centre) * Reading.RowBytes + (x * scale + centre) * 2];
      if (pixel[0] < Threshold && pixel[1] >= Threshold)
        font.Glyphs[(y / h * GridSide + x / 8) * h + y % h] |= static_cast<uint8_t>(0x80 >> x % 8);
    }
  return FontOk;
}

bool WriteSheetBack(const std::vector<uint8_t>& png, uint32_t scale, const Cp437Font& font, const Cp437Font& edited,
                    std::vector<uint8_t>& out, std::string& why) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (Png.BeginReadFromMemory(&image, png.data(), png.size()) == 0) {
    why = std::string("libpng: ") + image.message + ".";
    return false;
  }
  // Its own colour type at 8 bits a channel, as the reader saw it.
  image.format &= ~PNG_FORMAT_FLAG_LINEAR;
  const bool mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  const uint32_t channels = PNG_IMAGE_SAMPLE_CHANNELS(image.format);
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> colours(256 * 4);
  if (Png.FinishRead(&image, nullptr, pixels.data(), 0, colours.data()) == 0) {
    why = std::string("libpng: ") + image.message + ".";
    Png.Free(&image);
    return false;
  }
  const uint32_t h = font.Height, pixelSize = mapped ? 1 : channels;
  auto at = [&](uint32_t x, uint32_t y) { return &pixels[(size_t{y} * image.width + x) * pixelSize]; };
  // Ink and paper as the reader found them, at the centre of a font pixel's block.
  std::vector<uint8_t> ink, paper;
  for (uint32_t y = 0; y < GridSide * h && (ink.empty() || paper.empty()); ++y)
    for (uint32_t x = 0; x < SheetWidth; ++x) {
      const bool set = font.Glyphs[(y / h * GridSide + x / 8) * h + y % h] & (0x80 >> x % 8);
      std::vector<uint8_t>& colour = set ? ink : paper;
      const uint8_t* pixel = at(x * scale + scale / 2, y * scale + scale / 2);
      if (colour.empty()) colour.assign(pixel, pixel + pixelSize);
    }
  // A sheet without ink (or paper) gets black (or white), opaque; a palette gets the
  // colour where it has room.
  for (std::vector<uint8_t>* colour : {&ink, &paper}) {
    if (!colour->empty()) continue;
    std::vector<uint8_t> value(channels, colour == &ink ? 0 : 0xFF);
    if (image.format & PNG_FORMAT_FLAG_ALPHA) value[channels - 1] = 0xFF;
    if (!mapped) {
      *colour = value;
      continue;
    }
    uint32_t entry = 0;
    while (entry < image.colormap_entries && !std::equal(value.begin(), value.end(), &colours[entry * channels]))
      ++entry;
    if (entry == 256) {
      why = "The sheet's palette has no room for " + std::string(colour == &ink ? "ink." : "paper.");
      return false;
    }
    if (entry == image.colormap_entries) {
      std::memcpy(&colours[entry * channels], value.data(), channels);
      ++image.colormap_entries;
    }
    colour->assign(1, static_cast<uint8_t>(entry));
  }
  for (uint32_t code = 0; code < 256; ++code) {
    const uint8_t* now = &edited.Glyphs[code * h];
    if (std::equal(now, now + h, &font.Glyphs[code * h])) continue;
    const uint32_t left = code % GridSide * 8 * scale, top = code / GridSide * h * scale;
    for (uint32_t y = 0; y < h * scale; ++y)
      for (uint32_t x = 0; x < 8 * scale; ++x) {
        const std::vector<uint8_t>& colour = now[y / scale] & (0x80 >> x / scale) ? ink : paper;
        std::memcpy(at(left + x, top + y), colour.data(), pixelSize);
      }
  }
  image.opaque = nullptr;
  std::vector<uint8_t> written;
  if (!PngWriteToMemory(image, pixels.data(), 0, mapped ? colours.data() : nullptr, written)) {
    why = "libpng cannot write the sheet: out of memory.";
    return false;
  }
  out.swap(written);
  return true;
}
