// The .COM font loader: hand-assembled 8086 code and the glyph table after it.
#include "fileops/loader.h"

#include <algorithm>
#include <array>

namespace {

// A .COM program starts at offset 100h of its segment with CS = DS = ES = SS.
//   0E          push cs
//   07          pop  es
//   BD 17 01    mov  bp, 0117h   ; ES:BP = the glyph table right after the code
//   B8 10 11    mov  ax, 1110h   ; load user font into block 0, set character height
//   BB 00 hh    mov  bx, hh00h   ; BH = bytes per glyph, BL = block 0
//   B9 00 01    mov  cx, 256     ; glyph count
//   31 D2       xor  dx, dx      ; first code 0
//   CD 10       int  10h
//   B8 00 4C    mov  ax, 4C00h   ; end, exit code 0
//   CD 21       int  21h
constexpr std::array<uint8_t, 23> LoaderCode = {
    0x0E, 0x07, 0xBD, 0x17, 0x01, 0xB8, 0x10, 0x11, 0xBB, 0x00, 0x00, 0xB9,
    0x00, 0x01, 0x31, 0xD2, 0xCD, 0x10, 0xB8, 0x00, 0x4C, 0xCD, 0x21,
};
constexpr size_t HeightByte = 10;  // the hh of mov bx
static_assert(0x100 + LoaderCode.size() == 0x117, "the table address in mov bp");

}  // namespace

std::vector<uint8_t> FontLoaderProgram(const std::vector<uint8_t>& font, uint8_t height) {
  const size_t table = 256u * height;
  std::vector<uint8_t> program(LoaderCode.size() + table);
  std::copy(LoaderCode.begin(), LoaderCode.end(), program.begin());
  program[HeightByte] = height;
  std::copy(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(table), program.begin() + LoaderCode.size());
  return program;
}
