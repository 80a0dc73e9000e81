// Font files, the font buffer and the character generator.
#include <algorithm>
#include <array>

#include "fonts/fonts.h"
#include "host/dos.h"
#include "host/pc.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

std::vector<uint8_t> FontBuffer;

int FontHeaderSize(std::string_view name) {
  std::string_view ext = NameExtension(BaseName(name));
  if (ext == ".FNT") return 0;
  if (ext == ".FON") return FonHeaderSize;
  return -1;
}

bool AcceptedHeight(uint8_t height) {
  return height == 8 || height == 10 || height == 11 || height == 14 || height == 16;
}

namespace {


// Row of glyph 0 and the pixels inverted there, per matrix height.
struct GlyphZeroMark {
  uint8_t Height;
  uint8_t Row;
  uint8_t Mask;
};
constexpr std::array<GlyphZeroMark, 5> GlyphZeroMarks = {{
    {8, 6, 0x80},
    {10, 6, 0xA0},
    {11, 6, 0xB0},
    {14, 6, 0xE0},
    {16, 7, 0x01},
}};

void CloseFontFile(DosHandle handle) {
  if (uint16_t rc = DosClose(handle)) RunTimeError(rc);
}

uint8_t RefuseFontFile(DosHandle handle, uint8_t code, bool report, std::string_view message,
                       std::string_view name = {}, std::string_view after = {}) {
  if (report) ShowMessage(message, name, after);
  CloseFontFile(handle);
  return code;
}

void ReleaseFontBuffer() {
  FontBuffer.clear();
  FontBuffer.shrink_to_fit();
}

}  // namespace

// The file is opened for reading only, so fonts with the read-only attribute load.
uint8_t ReadFontFile(std::string_view name, bool report) {
  const DirEntry* highlighted = HighlightedEntry();
  if (highlighted != nullptr && (highlighted->Attr & DosAttrDirectory)) return 6;

  int header = FontHeaderSize(name);
  if (header < 0) return 5;
  if (!ListedFileHolds(name)) return 7;

  DosHandle handle;
  if (DosOpen(name, DosReadOnlyAccess, handle) != DosOk) {
    if (report) ShowMessage("Error opening file ", name, ".");
    return 1;
  }
  uint32_t size;
  if (uint16_t rc = DosSeek(handle, 0, DosSeekEnd, size)) RunTimeError(rc);
  // The height is the low byte of the glyph table's size in 256-byte steps; a ".FON"
  // shorter than its header has none. The refused file's height stays set.
  int64_t tableSize = std::max<int64_t>(int64_t{size} - header, 0);
  MatrixHeight = static_cast<uint8_t>(tableSize / 256);

  if (AdapterClass == ClassEga && MatrixHeight > 14) return RefuseFontFile(handle, 2, report, "Incorrect height!");
  if (!AcceptedHeight(MatrixHeight))
    return RefuseFontFile(handle, 3, report, "Incorect size of file ", name, "!");

  uint32_t wanted = 256u * MatrixHeight;
  FontBuffer.assign(wanted, 0);
  uint32_t position;
  if (uint16_t rc = DosSeek(handle, header, DosSeekStart, position)) RunTimeError(rc);
  uint32_t done = 0;
  if (uint16_t rc = DosRead(handle, FontBuffer.data(), wanted, done)) RunTimeError(rc);
  if (done < wanted) {
    ReleaseFontBuffer();
    return RefuseFontFile(handle, 4, report, "Error reading file!");
  }
  CloseFontFile(handle);
  return 0;
}

// Every failure is silent and leaves the character generator as it was. A font
// lower than the display's cells is shown over a blank font of full cell height,
// so the rows beneath its glyphs are empty.
void LoadFontFile(std::string_view name) {
  if (ReadFontFile(name, false) != 0) return;
  uint8_t height = MatrixHeight;
  if (height < 14) {
    MatrixHeight = AdapterClass == ClassEga ? 14 : 16;
    std::vector<uint8_t> blank(256u * MatrixHeight, 0);
    LoadCharGenerator(blank.data());
    MatrixHeight = height;
  }
  if (AdapterClass == ClassMcga || AdapterClass == ClassVga) MarkGlyphZero();
  LoadCharGenerator(FontBuffer.data());
  ReleaseFontBuffer();
}

// Font block 0, without changing the display's scan lines per row.
void LoadCharGenerator(const uint8_t* table) {
  VideoLoadFont(table, MatrixHeight, false);
  VideoSetBlockSpecifier(0);
}

void MarkGlyphZero() {
  for (const GlyphZeroMark& m : GlyphZeroMarks)
    if (m.Height == MatrixHeight && m.Row < FontBuffer.size()) FontBuffer[m.Row] ^= m.Mask;
}
