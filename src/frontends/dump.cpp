// The screen as a picture (shared by the window and the PNG dump) and the final
// screen dump that GLYFDESK_DUMP asks for.
// Only the declarations of libpng and libcrypto are used here: both libraries are
// opened when a dump of their kind is written (LoadOptionalLibrary).
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>

#include "frontends/frontends_internal.h"
#include "host/pc.h"
#include "host/screendump.h"

// Ref: the standard VGA text palette (6 is brown, not dark yellow).
const Rgb PcPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

// Empty means no dump was asked for; NoteDumpPath sets it and WriteDumpIfAsked reads it, so the
// environment is read only once.
std::string DumpPath;

// The file names of the libraries whose headers this was built with.
constexpr const char* CryptoLibrary = "libcrypto.so." GLYF_TEXT(OPENSSL_SHLIB_VERSION);

// Filled by LoadCrypto from the library opened at run time. The types come from the header's
// declarations, so each call through them is checked against the real signatures.
struct {
  decltype(&EVP_Digest) Digest;
  decltype(&EVP_sha256) Sha256;
} Crypto;

bool LoadCrypto(std::string& error) {
  // Static, so each call to LoadCrypto hands LoadOptionalLibrary the same library object; its
  // result and error are passed straight through.
  static OptionalLibrary library = {CryptoLibrary};
  const LoadedSymbol symbols[] = {SymbolSlot("EVP_Digest", Crypto.Digest),
                                  SymbolSlot("EVP_sha256", Crypto.Sha256)};
  return LoadOptionalLibrary(library, symbols, error);
}

// Clamped because CharGen is indexed as Char * MaxGlyphRows + line. A zero height would draw
// nothing, and a height past MaxGlyphRows would read into the next glyph's slot.
int CellHeight() { return std::clamp<int>(Video.CharHeight, 1, MaxGlyphRows); }

// Per glyph line: the eight pixels, in order in memory, all ones where a bit is set.
constexpr std::array<uint64_t, 256> PixelMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<uint8_t, 8> pixels{};
    // Bit 7 is the leftmost pixel. For example, bits A0h gives the pixels FF 00 FF 00 00 00 00 00,
    // and bit_cast keeps that memory order whatever the byte order, so one 8-byte memcpy lays
    // pixel 0 first.
    for (int x = 0; x < 8; ++x) pixels[x] = (bits & (0x80 >> x)) ? 0xFF : 0;
    masks[bits] = std::bit_cast<uint64_t>(pixels);
  }
  return masks;
}();

}  // namespace

PictureSettings PictureLook;

bool ReadPictureSettings() {
  // Both settings are reset first, so an unset variable always means the default: no dot choice
  // (0) and square pixels.
  PictureLook = PictureSettings{};
  VideoDotsChosen = 0;
  const char* dots = std::getenv("GLYFDESK_DOTS");
  const std::string_view d = dots != nullptr ? dots : "";
  if (d == "8" || d == "9") {
    // Only "8" or "9" reach this line, so the digit's value is 8 or 9.
    VideoDotsChosen = static_cast<uint8_t>(d[0] - '0');
  } else if (!d.empty()) {
    std::fprintf(stderr, "glyfdesk: GLYFDESK_DOTS must be 8 or 9, not \"%s\"\n", dots);
    return false;
  }
  const char* aspect = std::getenv("GLYFDESK_ASPECT");
  const std::string_view a = aspect != nullptr ? aspect : "";
  if (a == "4:3") {
    PictureLook.FourThree = true;
  } else if (!a.empty() && a != "square") {
    std::fprintf(stderr, "glyfdesk: GLYFDESK_ASPECT must be square or 4:3, not \"%s\"\n", aspect);
    return false;
  }
  return true;
}

int ScreenCellWidth() { return VideoCellWidth(); }

int ScreenPixelWidth() { return ScreenColumns * ScreenCellWidth(); }

int ScreenPixelHeight() { return VideoScanLines(); }

void ScreenShownSize(int& width, int& height) {
  width = ScreenPixelWidth();
  // For example, 80 cells of 9 pixels give 720 across and 540 down at 4:3.
  height = PictureLook.FourThree ? width * 3 / 4 : ScreenPixelHeight();
}

int ScreenRowAt(int y, int pictureHeight) {
  if (Video.DisplayLines == 0) return y * ScreenRows / pictureHeight;
  return std::min(y * Video.DisplayLines / pictureHeight / CellHeight(), VideoShownRows() - 1);
}

void RenderCharacterRow(int row, bool blinkVisible, bool cursorVisible, uint8_t* indices, int firstColumn,
                        int endColumn) {
  // lineWidth is always the whole row's width, so the caller's buffer must hold ScreenPixelWidth()
  // x CellHeight() bytes even when only some columns are drawn.
  const int h = CellHeight(), cellWidth = ScreenCellWidth(), lineWidth = ScreenColumns * cellWidth;
  const bool cursorHere = cursorVisible && VideoCursorShown() && row == Video.CursorRow;
  // Without blinking, attribute bit 7 picks the bright backgrounds.
  const bool blinks = (Video.AttrMode & 0x08) != 0;
  const uint8_t backgroundMask = blinks ? 0x07 : 0x0F;
  const bool joinLines = VideoJoinsLineCodes();
  constexpr uint64_t EveryByte = 0x0101010101010101;
  for (int col = firstColumn; col < endColumn; ++col) {
    const TextCell cell = Video.Cells[row * ScreenColumns + col];
    const uint8_t fgIndex = cell.Attr & 0x0F, bgIndex = (cell.Attr >> 4) & backgroundMask;
    // Multiplying spreads the 4-bit index into all eight bytes (0Eh becomes 0E0E…0Eh); the pixel
    // mask then picks foreground or background byte by byte.
    const uint64_t fg = fgIndex * EveryByte, bg = bgIndex * EveryByte;
    // Only in blink mode, and only in the hidden phase, does a cell with bit 7 set show nothing
    // but its background.
    const bool hideGlyph = blinks && (cell.Attr & 0x80) != 0 && !blinkVisible;
    const bool cursorCell = cursorHere && col == Video.CursorColumn;
    const bool joined = joinLines && cell.Char >= 0xC0 && cell.Char <= 0xDF;
    for (int line = 0; line < h; ++line) {
      uint8_t bits = hideGlyph ? 0 : Video.CharGen[cell.Char * MaxGlyphRows + line];
      // Only the low five bits of the cursor start and end count. A start below the end's line
      // range, that is start greater than end, draws no cursor line.
      const bool cursorLine =
          cursorCell && line >= (Video.CursorStart & 0x1F) && line <= (Video.CursorEnd & 0x1F);
      if (cursorLine) bits = 0xFF;
      const uint64_t eight = (fg & PixelMasks[bits]) | (bg & ~PixelMasks[bits]);
      uint8_t* at = indices + static_cast<size_t>(line) * lineWidth + col * cellWidth;
      std::memcpy(at, &eight, 8);
      // The ninth column is foreground on a cursor line, or for codes C0h to DFh when line joining
      // is on and the eighth pixel (bit 0) is set; every other ninth column is background.
      if (cellWidth == 9) at[8] = cursorLine || (joined && (bits & 1) != 0) ? fgIndex : bgIndex;
    }
  }
}

void RenderScreenRgb(std::vector<uint8_t>& rgb, bool blinkVisible, bool cursorVisible) {
  const size_t rowPixels = static_cast<size_t>(ScreenPixelWidth()) * CellHeight();
  const size_t screenPixels = static_cast<size_t>(ScreenPixelWidth()) * ScreenPixelHeight();
  rgb.resize(screenPixels * 3);
  std::vector<uint8_t> indices(rowPixels);
  uint8_t* p = rgb.data();
  for (int row = 0; row < VideoShownRows(); ++row) {
    RenderCharacterRow(row, blinkVisible, cursorVisible, indices.data());
    // A last row in part shows its top lines.
    const size_t shown = std::min(rowPixels, screenPixels - row * rowPixels);
    for (uint8_t index : std::span(indices).first(shown)) {
      const Rgb& c = PcPalette[index];
      *p++ = c.R;
      *p++ = c.G;
      *p++ = c.B;
    }
  }
}

bool FontSha256Hex(std::string& hex, std::string& error) {
  if (!LoadCrypto(error)) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The hash covers the whole character generator, every glyph slot and all its rows, not only the
  // rows in use; length comes back as 32 for SHA-256.
  if (Crypto.Digest(Video.CharGen.data(), Video.CharGen.size(), digest, &length, Crypto.Sha256(), nullptr) != 1) {
    error = "SHA-256 failed";
    return false;
  }
  static constexpr char Hex[] = "0123456789abcdef";
  hex.clear();
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 3Ah gives "3a".
    hex += Hex[digest[i] >> 4];
    hex += Hex[digest[i] & 15];
  }
  return true;
}

bool ScreenDumpReport(int exitCode, std::string& report, std::string& error) {
  std::string hash;
  // Hashing comes first, so a missing library leaves report untouched. The cursor is written
  // 1-based, column then row.
  if (!FontSha256Hex(hash, error)) return false;
  report = ScreenDumpText();
  report += '\n';
  report += "mode: " + std::to_string(Video.Mode) + '\n';
  report += "char-height: " + std::to_string(Video.CharHeight) + '\n';
  report += "cursor: " + std::to_string(Video.CursorColumn + 1) + ' ' + std::to_string(Video.CursorRow + 1) +
            (VideoCursorShown() ? " shown\n" : " hidden\n");
  report += "font: " + hash + '\n';
  report += "exit: " + std::to_string(exitCode) + '\n';
  return true;
}

bool WriteScreenDump(const std::string& path, int exitCode, std::string& error) {
  // The suffix test is case-sensitive, so ".PNG" gets the text dump. The picture needs only libpng
  // and does not use exitCode.
  const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  if (png) {
    if (!LoadPng(error)) return false;
    std::vector<uint8_t> rgb;
    // The picture shows blinking characters in their visible phase and no cursor, so it does not
    // depend on when it was taken.
    RenderScreenRgb(rgb, true, false);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(ScreenPixelWidth());
    image.height = static_cast<png_uint_32>(ScreenPixelHeight());
    image.format = PNG_FORMAT_RGB;
    if (Png.WriteToFile(&image, path.c_str(), 0, rgb.data(), ScreenPixelWidth() * 3, nullptr) == 0) {
      error = image.message;
      Png.Free(&image);
      return false;
    }
    return true;
  }
  std::string text;
  if (!ScreenDumpReport(exitCode, text, error)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // errno is kept from fwrite before fclose can change it, so a write failure is reported instead
  // of a close failure.
  int savedErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    error = std::strerror(written ? errno : savedErrno);
    return false;
  }
  return true;
}

void NoteDumpPath() {
  const char* path = std::getenv("GLYFDESK_DUMP");
  DumpPath.clear();
  if (path == nullptr || *path == '\0') return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If making the path absolute fails, the name is kept as given.
  DumpPath = ec ? std::string(path) : absolute.string();
}

void WriteDumpIfAsked(int exitCode) {
  if (DumpPath.empty()) return;
  std::string error;
  if (!WriteScreenDump(DumpPath, exitCode, error))
    std::fprintf(stderr, "glyfdesk: cannot write the screen dump %s: %s\n", DumpPath.c_str(), error.c_str());
}
