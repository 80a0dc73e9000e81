// PNG font sheets as they come from elsewhere: chunks that are not pixels, damaged
// and cut files, and one picture in every form a PNG can hold it.
#include <gtest/gtest.h>
#include <zlib.h>

#include "converter_run.h"
#include "support/testpc.h"

namespace {

const std::string Title = "GLYFCONV - Fonts between FNT, FON, PSF, BDF, PNG, HEX, C, TTF and OTB. Version 1.0";
const std::string NotSheet = "Error: Source is not a PNG font sheet!";
const char* const ImageMagick = "/usr/bin/convert";

constexpr uint32_t SheetWidth = 128;
constexpr uint32_t Height = 14;  // of a glyph
constexpr uint32_t Rows = 16 * Height;
// An ink that a reader which applied a gAMA of 1.0 would take for paper.
constexpr uint8_t Ink = 0x60;
constexpr uint8_t Paper = 0xE0;

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  const std::string named = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(named.data()), static_cast<uInt>(named.size()));
  return Be32(static_cast<uint32_t>(data.size())) + named + Be32(static_cast<uint32_t>(crc));
}

// A zlib stream of bytes, then, when zeros is not 0, as many zeros more in the same
// stream (a thousandfold smaller than they inflate).
std::string Zlib(const std::string& bytes, size_t zeros = 0) {
  z_stream z = {};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::string out;
  const std::string block(1 << 20, '\0');
  auto feed = [&](const std::string& in, size_t size, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(size);
    int rc;
    do {
      char buffer[1 << 14];
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      rc = deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  };
  feed(bytes, bytes.size(), Z_NO_FLUSH);
  for (size_t left = zeros; left > 0; left -= std::min(left, block.size()))
    feed(block, std::min(left, block.size()), Z_NO_FLUSH);
  feed(block, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

std::string Header(uint32_t width, uint32_t height) {
  return Chunk("IHDR", Be32(width) + Be32(height) + std::string("\x08\x00\x00\x00\x00", 5));  // 8-bit grey
}

// The font's glyphs as 8-bit grey rows, each after its filter byte.
std::string SheetRows(const std::string& font) {
  std::string rows;
  for (uint32_t y = 0; y < Rows; ++y) {
    rows += '\0';
    for (uint32_t x = 0; x < SheetWidth; ++x) {
      const uint8_t bits = static_cast<uint8_t>(font[(y / Height * 16 + x / 8) * Height + y % Height]);
      rows += static_cast<char>(bits & 0x80 >> x % 8 ? Ink : Paper);
    }
  }
  return rows;
}

const std::string Signature = "\x89PNG\r\n\x1A\n";

// A sheet with what goes before and after its image data.
std::string Sheet(const std::string& before, const std::string& idat, const std::string& after = Chunk("IEND", "")) {
  return Signature + Header(SheetWidth, Rows) + before + idat + after;
}

// A zlib stream in IDAT chunks of size bytes.
std::string Split(const std::string& stream, size_t size) {
  std::string chunks;
  for (size_t at = 0; at < stream.size(); at += size) chunks += Chunk("IDAT", stream.substr(at, size));
  return chunks;
}

std::string Repeated(const std::string& chunk, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += chunk;
  return all;
}

class SheetReader : public ::testing::Test {
 protected:
  TempDir Dir;
  const std::string Font = PatternBytes(256 * Height, 21);
  const std::string Pixels = SheetRows(Font);
  const std::string Image = Chunk("IDAT", Zlib(Pixels));

  // GLYFCONV's font from the sheet, empty when it refused the sheet.
  std::string Read(const std::string& label, const std::string& png) {
    WriteHostFile("SOURCE.PNG", png);
    std::filesystem::remove("OUT.FNT");
    ProgramResult r = RunProgram(GLYFCONV_BIN, {"SOURCE.PNG", "OUT.FNT"});
    EXPECT_EQ(r.Status, 0) << label << r.Output;
    return ReadHostFile("OUT.FNT");
  }
};

// Only the pixels decide the font: text, colour profiles and private chunks that
// inflate far beyond the file, colour chunks, a stream that goes on past the image,
// junk after it, image data in one-byte chunks, chunks after the image with no IEND
// after them, and damage after the image all read as the plain sheet does. Transparency is part of the
// pixels: transparent paper changes nothing, transparent ink is no ink.
TEST_F(SheetReader, OnlyThePixelsCount) {
  const std::string eightMegabytes = Zlib("", 8'000'000);
  const std::string zeros = Zlib(Pixels, 64'000'000);
  const struct {
    std::string Name;
    std::string Bytes;
    bool Blank = false;  // no ink at all
  } cases[] = {
      {"plain", Sheet("", Image)},
      {"tRNS paper", Sheet(Chunk("tRNS", std::string("\0", 1) + static_cast<char>(Paper)), Image)},
      {"tRNS ink", Sheet(Chunk("tRNS", std::string("\0", 1) + static_cast<char>(Ink)), Image), true},
      {"zTXt", Sheet(Repeated(Chunk("zTXt", std::string("Comment\0\0", 9) + eightMegabytes), 16), Image)},
      {"iTXt", Sheet(Chunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + eightMegabytes), Image)},
      {"iCCP", Sheet(Chunk("iCCP", std::string("profile\0\0", 9) + eightMegabytes), Image)},
      {"private", Sheet(Repeated(Chunk("prVt", "x"), 5000), Image)},
      {"gAMA 1.0", Sheet(Chunk("gAMA", Be32(100000)), Image)},
      {"iCCP not ICC", Sheet(Chunk("iCCP", std::string("profile\0\0", 9) + Zlib(std::string(200, 'x'))), Image)},
      {"zeros after", Sheet("", Chunk("IDAT", zeros))},
      {"zeros after, in chunks", Sheet("", Split(zeros, 4096))},
      {"junk after", Sheet("", Chunk("IDAT", Zlib(Pixels) + std::string(100'000, '\xFF')))},
      {"bytewise", Sheet("", Split(Zlib(Pixels), 1))},
      {"after, no IEND", Sheet("", Image,
                               Chunk("tEXt", std::string("Comment\0x", 9)) +
                                   Chunk("zTXt", std::string("Comment\0\0", 9) + eightMegabytes))},
      {"damage after", Sheet("", Image, Chunk("IHDR", std::string(38, 'x')) + std::string(100, '\xFF'))},
  };
  for (const auto& c : cases) {
    ASSERT_LE(c.Bytes.size(), 4u << 20) << c.Name;
    EXPECT_TRUE(Read(c.Name, c.Bytes) == (c.Blank ? std::string(Font.size(), '\0') : Font)) << c.Name;
  }
}

// A refused sheet says why on the line after the refusal, which stays as it was; a
// picture of the wrong size keeps its own message and says the sizes a sheet has.
TEST_F(SheetReader, RefusalsSayWhy) {
  const std::string Sizes =
      "A sheet is 128 pixels wide (or 256, 384, ... 1024 for a sheet scaled 2, 3, ... 8 times) and 16 to 512 rows "
      "high in steps of 16, times the same scale; this one is ";
  const std::string plain = Sheet("", Image);
  std::string damaged = plain;
  damaged[plain.find("IDAT") + 40] ^= 0x10;
  std::string badStream = Zlib(Pixels);
  badStream[2] |= 0x06;  // a block of the reserved type
  const struct {
    std::string Name;
    std::string Bytes;
    int Status;
    std::string Message;
  } cases[] = {
      {"empty", "", 5, NotSheet + "\r\nThe file ends before the image data."},
      {"gif", "GIF89a\x80\0\xE0\0", 5, NotSheet + "\r\nlibpng: Not a PNG file."},
      {"cut", plain.substr(0, plain.size() / 2), 5, NotSheet + "\r\nThe file ends inside the image data."},
      {"no check sum", plain.substr(0, plain.size() - 16), 5, NotSheet + "\r\nThe file ends inside the image data."},
      {"no image", Signature + Header(SheetWidth, Rows) + Chunk("IEND", ""), 5,
       NotSheet + "\r\nlibpng: IEND: out of place."},
      {"crc", damaged, 5, NotSheet + "\r\nlibpng: IDAT: CRC error."},
      {"stream", Sheet("", Chunk("IDAT", badStream)), 5, NotSheet + "\r\nThe image data is damaged."},
      {"short", Sheet("", Chunk("IDAT", Zlib(Pixels.substr(0, Pixels.size() / 2)))), 5,
       NotSheet + "\r\nThe image data ends before the picture's last row."},
      {"over 4 MiB", Sheet(Chunk("prVt", std::string(4 << 20, 'x')), Image), 5,
       NotSheet + "\r\nIt is larger than 4 MiB, more than any sheet takes."},
      {"wide", Signature + Header(136, Rows) + Image + Chunk("IEND", ""), 6,
       "Error: Source glyphs are not 8 pixels wide!\r\n" + Sizes + "136x224."},
      {"tall", Signature + Header(SheetWidth, 250) + Image + Chunk("IEND", ""), 7,
       "Error: Source height is not 1 to 32 rows!\r\n" + Sizes + "128x250."},
  };
  for (const auto& c : cases) {
    WriteHostFile("SOURCE.PNG", c.Bytes);
    ProgramResult r = RunProgram(GLYFCONV_BIN, {"SOURCE.PNG", "OUT.FNT"});
    EXPECT_EQ(r.Status, c.Status) << c.Name;
    EXPECT_EQ(r.Output, Banner(Title) + c.Message + "\r\n\r\n") << c.Name;
    EXPECT_FALSE(std::filesystem::exists("OUT.FNT")) << c.Name;
  }
}

// One picture saved by an image editor in every form a PNG has: grey of 1 to 16
// bits, colour, palettes, with alpha, each interlaced or not. Ink and paper are
// 16-bit greys whose two bytes differ (0x199A, 0xB333), so that a reader mixing them
// up shows; the forms below 8 bits hold the black and white sheet, which they can.
TEST_F(SheetReader, EveryFormOfOnePictureGivesOneFont) {
  if (access(ImageMagick, X_OK) != 0) GTEST_SKIP() << "ImageMagick is not installed";
  WriteHostFile("FONT.FNT", Font);
  ASSERT_EQ(RunProgram(GLYFCONV_BIN, {"FONT.FNT", "SHEET.PNG"}).Status, 0);
  ASSERT_EQ(RunProgram(ImageMagick,
                       {"SHEET.PNG", "-type", "Grayscale", "-depth", "16", "+level", "10%,70%", "-strip", "GREYS.PNG"})
                .Status,
            0);
  const struct {
    std::string Source;
    int ColourType, Depth;  // as the file's header says them
  } forms[] = {
      {"GREYS.PNG", 0, 16}, {"GREYS.PNG", 0, 8},  {"SHEET.PNG", 0, 4}, {"SHEET.PNG", 0, 2},  {"SHEET.PNG", 0, 1},
      {"GREYS.PNG", 2, 16}, {"GREYS.PNG", 2, 8},  {"GREYS.PNG", 3, 8}, {"GREYS.PNG", 3, 4},  {"GREYS.PNG", 3, 2},
      {"SHEET.PNG", 3, 1},  {"GREYS.PNG", 4, 16}, {"GREYS.PNG", 4, 8}, {"GREYS.PNG", 6, 16}, {"GREYS.PNG", 6, 8},
  };
  for (const auto& form : forms)
    for (bool interlaced : {false, true}) {
      const std::string label = form.Source + " type " + std::to_string(form.ColourType) + ", " +
                                std::to_string(form.Depth) + " bits" + (interlaced ? ", interlaced" : "");
      std::vector<std::string> args = {form.Source};
      if (form.ColourType >= 4) args.insert(args.end(), {"-alpha", "on"});
      args.insert(args.end(), {"-define", "png:color-type=" + std::to_string(form.ColourType), "-define",
                               "png:bit-depth=" + std::to_string(form.Depth), "-interlace", interlaced ? "PNG" : "None",
                               "FORM.PNG"});
      ASSERT_EQ(RunProgram(ImageMagick, args).Status, 0) << label;
      const std::string png = ReadHostFile("FORM.PNG");
      ASSERT_GT(png.size(), 29u) << label;
      EXPECT_EQ(png[24], form.Depth) << label;
      EXPECT_EQ(png[25], form.ColourType) << label;
      EXPECT_EQ(png[28], interlaced ? 1 : 0) << label;
      EXPECT_TRUE(Read(label, png) == Font) << label;
    }
}

}  // namespace
