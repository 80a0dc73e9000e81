/*
 * Renders the video screen as text, reading each cell through VideoGetCell twice: first its
 * characters through the code page 437 table, then its attribute bytes as hexadecimal pairs.
 */
#include "host/screendump.h"

#include "host/cp437.h"
#include "host/pc.h"

std::string ScreenDumpText() {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(ScreenRows * (ScreenColumns * 5 + 2) + 1);
  for (int row = 0; row < ScreenRows; ++row) {
    for (int col = 0; col < ScreenColumns; ++col) AppendUtf8(out, Cp437Unicode[VideoGetCell(col, row).Char]);
    out += '\n';
  }
  out += '\n';
  for (int row = 0; row < ScreenRows; ++row) {
    for (int col = 0; col < ScreenColumns; ++col) {
      uint8_t a = VideoGetCell(col, row).Attr;
      // High nibble first, so attribute 0x1F gives "1F".
      out += Hex[a >> 4];
      out += Hex[a & 15];
    }
    out += '\n';
  }
  return out;
}
