/*
 * Builds a code page information file in memory from each code page's font tables. The file header
 * points at offset 23, where the number of code pages is written. Each page then gets a 28-byte
 * entry, a font data header, and each table behind its own 6-byte font header. A page's next-entry
 * field is written as 0 and patched once that page's bytes are all written.
 */
#include "formats/cpiwrite.h"

#include <string_view>

namespace {

// Values are stored little-endian, low byte first.
void PutWord(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8 & 0xFF); }
void PutLong(std::vector<uint8_t>& b, uint32_t v) { PutWord(b, v & 0xFFFF), PutWord(b, v >> 16); }
// Overwrites four bytes already in the buffer, so `at + 3` must be below its size.
void SetLong(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> 8 * k);
}
void PutText(std::vector<uint8_t>& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }

constexpr uint32_t FileHeaderSize = 23;
constexpr uint32_t EntrySize = 28;

}  // namespace

// Each code page's entry, then its font data header and fonts, as DISPLAY.SYS reads
// them in one pass; the last entry's next offset is 0.
std::vector<uint8_t> MakeCodePageFile(std::span<const CpiPageFonts> pages) {
  std::vector<uint8_t> b = {0xFF};
  PutText(b, "FONT   ");
  // Zero-fills the reserved bytes: 8 written plus 8, then 2 + 1 + 4 more makes 23.
  b.resize(16, 0);
  PutWord(b, 1);  // one pointer, of type 1: the font information header
  b.push_back(1);
  PutLong(b, FileHeaderSize);
  PutWord(b, static_cast<uint32_t>(pages.size()));
  for (size_t p = 0; p < pages.size(); ++p) {
    const CpiPageFonts& page = pages[p];
    const size_t entry = b.size();
    PutWord(b, EntrySize);
    PutLong(b, 0);
    PutWord(b, 1);
    PutText(b, "EGA     ");
    PutWord(b, page.CodePage);
    b.resize(b.size() + 6, 0);
    // The font data header comes right after the 28-byte entry.
    PutLong(b, static_cast<uint32_t>(entry + EntrySize));
    uint32_t fontBytes = 0;
    for (const auto& table : page.Tables) fontBytes += 6 + static_cast<uint32_t>(table.size());
    PutWord(b, 1);
    PutWord(b, static_cast<uint32_t>(page.Tables.size()));
    PutWord(b, fontBytes);
    for (const auto& table : page.Tables) {
      // The height comes from the table's size: 4096 bytes / 256 = 16 rows.
      b.push_back(static_cast<uint8_t>(table.size() / 256));
      b.push_back(8);
      b.push_back(0), b.push_back(0);
      PutWord(b, 256);
      b.insert(b.end(), table.begin(), table.end());
    }
    // The next entry begins at the current end of the buffer.
    if (p + 1 < pages.size()) SetLong(b, entry + 2, static_cast<uint32_t>(b.size()));
  }
  return b;
}
