#pragma once
// Code page 437 as the font converters' tests expect it, worked out without the
// project's own table.
#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

// Code page 437 from outside the project: glibc's converter for 20h to FFh, NUL for
// code 0 and the shapes a PC shows for the control codes.
inline std::vector<char32_t> ReferenceCp437() {
  static const char32_t shapes[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                      0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                      0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                      0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  std::vector<char32_t> ref(shapes, shapes + 32);
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int code = 32; code < 256; ++code) {
    char in = static_cast<char>(code);
    char32_t out = 0;
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ref.push_back(out);
  }
  iconv_close(cd);
  ref[127] = 0x2302;
  return ref;
}

