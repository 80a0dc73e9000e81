// The sixel encoder: a module of its own, so that only a run whose terminal shows
// sixel maps libsixel. The pictures are palette indices already, so libsixel writes
// them as they are, without quantising.
#include <sixel.h>

#include <string>

#include "frontends/graphics.h"

namespace {

int Append(char* data, int size, void* out) {
  static_cast<std::string*>(out)->append(data, static_cast<size_t>(size));
  return 0;
}

bool Encode(const uint8_t* indices, int width, int height, const uint8_t* palette, int colours, std::string& out) {
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  bool done = SIXEL_SUCCEEDED(sixel_output_new(&output, Append, &out, nullptr)) &&
              SIXEL_SUCCEEDED(sixel_dither_new(&dither, colours, nullptr));
  if (done) {
    sixel_dither_set_palette(dither, const_cast<uint8_t*>(palette));
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    sixel_output_set_encode_policy(output, SIXEL_ENCODEPOLICY_FAST);
    done = SIXEL_SUCCEEDED(sixel_encode(const_cast<uint8_t*>(indices), width, height, 0, dither, output));
  }
  if (dither != nullptr) sixel_dither_unref(dither);
  if (output != nullptr) sixel_output_unref(output);
  return done;
}

}  // namespace

// What the program looks up when it opens this module.
extern "C" const SixelModule GlyfdeskSixelModule = {Encode};
