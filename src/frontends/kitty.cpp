// The picture in pieces of the kitty graphics protocol: each piece a PNG file of
// the PC palette, written here over one zlib stream, sent in base64.
// Ref: the kitty terminal graphics protocol; PNG (ISO/IEC 15948).
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/frontends_internal.h"
#include "frontends/graphics_internal.h"
#include "host/optional.h"

namespace {

// Pictures of the kitty protocol are kept by number, from here: one per piece of
// KittyPieceColumns cells of a terminal row, so that a change sends only its pieces
// again and each replaces the one it covers.
constexpr int KittyFirstImage = 0x47460000;
constexpr int KittyPieces = ScreenColumns / KittyPieceColumns;
// The protocol's largest piece of base64 in one command.
constexpr size_t KittyChunk = 4096;
// How the pieces are compressed: zlib's fastest level, and a small hash table (a
// piece is a few kilobytes, and the table is cleared for each).
constexpr int KittyLevel = 1, KittyMemLevel = 2;
// A piece's lines are whole bytes of two pixels.
static_assert(KittyPieceColumns % 2 == 0);

struct KittyState {
  // One deflate stream for every picture of the run, reset between them: setting one
  // up costs more than compressing a piece.
  z_stream Deflater;
  bool DeflaterReady;
  std::vector<uint8_t> Lines;     // a picture's lines, packed
  std::vector<uint8_t> Deflated;  // its compressed lines
  std::vector<uint8_t> Png;
};
KittyState Kitty;

void AppendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) | (i + 2 < size ? data[i + 2] : 0);
    out += Digits[b >> 18];
    out += Digits[(b >> 12) & 63];
    out += i + 1 < size ? Digits[(b >> 6) & 63] : '=';
    out += i + 2 < size ? Digits[b & 63] : '=';
  }
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG chunk: BeginChunk puts its type after room for its length, EndChunk fills
// in the length and adds the check sum of what came after start.
size_t BeginChunk(std::vector<uint8_t>& png, std::string_view type) {
  const size_t start = png.size();
  PutBig32(png, 0);
  png.insert(png.end(), type.begin(), type.end());
  return start;
}
void EndChunk(std::vector<uint8_t>& png, size_t start) {
  const uint32_t length = static_cast<uint32_t>(png.size() - start - 8);
  for (int i = 0; i < 4; ++i) png[start + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  PutBig32(png, static_cast<uint32_t>(Zlib.Crc32(0, &png[start + 4], length + 4)));
}

// The band (width x height palette indices, width even) as a PNG of the PC palette,
// four bits a pixel, lines unfiltered, into Kitty.Png. Written here rather than by
// libpng: its simplified writer (PngWriteToMemory, fast flag) sets up a deflate
// stream for each of the dozen pieces of a key and writes each twice to size it,
// and measured 5.2 M instructions per Down key against 1.4 M here (10x20 cells;
// 16x32: 7.1 M against 2.0 M), beyond the 2 M that bench/graphics.sh holds a key to.
bool EncodePng(int width, int height) {
  std::vector<uint8_t>& png = Kitty.Png;
  png.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  size_t chunk = BeginChunk(png, "IHDR");
  PutBig32(png, static_cast<uint32_t>(width));
  PutBig32(png, static_cast<uint32_t>(height));
  png.insert(png.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, deflate, no filter, not interlaced
  EndChunk(png, chunk);
  chunk = BeginChunk(png, "PLTE");
  for (const Rgb& c : PcPalette) png.insert(png.end(), {c.R, c.G, c.B});
  EndChunk(png, chunk);

  // Each line: filter 0 (none), then two pixels a byte. A line like the one above
  // it (scaled up, or blank) is copied.
  const size_t lineBytes = 1 + static_cast<size_t>(width) / 2;
  Kitty.Lines.resize(lineBytes * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* pixel = &Gfx.Band[static_cast<size_t>(y) * width];
    uint8_t* line = &Kitty.Lines[y * lineBytes];
    if (y > 0 && std::memcmp(pixel, pixel - width, static_cast<size_t>(width)) == 0) {
      std::memcpy(line, line - lineBytes, lineBytes);
      continue;
    }
    line[0] = 0;
    for (size_t i = 1; i < lineBytes; ++i) line[i] = static_cast<uint8_t>(pixel[2 * i - 2] << 4 | pixel[2 * i - 1]);
  }
  Zlib.DeflateReset(&Kitty.Deflater);
  std::vector<uint8_t>& packed = Kitty.Deflated;
  packed.resize(std::max<size_t>(packed.size(), Zlib.DeflateBound(&Kitty.Deflater, static_cast<uLong>(Kitty.Lines.size()))));
  Kitty.Deflater.next_in = Kitty.Lines.data();
  Kitty.Deflater.avail_in = static_cast<uInt>(Kitty.Lines.size());
  Kitty.Deflater.next_out = packed.data();
  Kitty.Deflater.avail_out = static_cast<uInt>(packed.size());
  if (Zlib.Deflate(&Kitty.Deflater, Z_FINISH) != Z_STREAM_END) return false;
  chunk = BeginChunk(png, "IDAT");
  png.insert(png.end(), packed.begin(), packed.end() - Kitty.Deflater.avail_out);
  EndChunk(png, chunk);
  EndChunk(png, BeginChunk(png, "IEND"));
  return true;
}

}  // namespace

bool LoadKitty(std::string& error) {
  // zlib is opened with the first picture (as libpng is for a dump), so that a run
  // without them maps no zlib.
  if (!LoadZlib(error)) return false;
  if (!Kitty.DeflaterReady) {
    Kitty.DeflaterReady = Zlib.DeflateInit(&Kitty.Deflater, KittyLevel, Z_DEFLATED, MAX_WBITS, KittyMemLevel,
                                    Z_DEFAULT_STRATEGY, ZLIB_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
    if (!Kitty.DeflaterReady) error = "zlib cannot compress";
  }
  return Kitty.DeflaterReady;
}

bool AppendKittyPiece(int row, int piece) {
  const int left = piece * KittyPieceColumns;
  FillBand(row, row + 1, left, left + KittyPieceColumns);
  if (!EncodePng(KittyPieceColumns * Gfx.Layout.CellWidth, Gfx.Layout.CellHeight)) return false;
  std::string& out = Gfx.Output;
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(left + 1) + "H";
  std::string data;
  AppendBase64(data, Kitty.Png.data(), Kitty.Png.size());
  for (size_t at = 0; at < data.size(); at += KittyChunk) {
    out += "\x1b_G";
    if (at == 0) out += "a=T,f=100,q=2,C=1,p=1,i=" + std::to_string(KittyFirstImage + row * KittyPieces + piece) + ",";
    out += at + KittyChunk < data.size() ? "m=1;" : "m=0;";
    out.append(data, at, KittyChunk);
    out += "\x1b\\";
  }
  return true;
}

void AppendKittyDeletes(std::string& out) {
  for (int image = 0; image < ScreenRows * KittyPieces; ++image)
    out += "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(KittyFirstImage + image) + "\x1b\\";
}
