#pragma once
// Libraries that only some runs use (SDL for the window and libsixel for sixel
// pictures, each through a module of the program; libpng for a PNG dump, a printed
// chart or a font sheet; libcrypto for a text dump; zlib for kitty pictures and
// packed console fonts) are opened when first used, all through LoadOptionalLibrary with a table of
// SymbolSlot rows, so that a run that needs none of them maps none of them.
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A library's file name from the version numbers of its header.
#define GLYF_TEXT(x) GLYF_TEXT_OF(x)
#define GLYF_TEXT_OF(x) #x

// A function or object to look up by name in a library opened at run time.
struct LoadedSymbol {
  const char* Name;
  void** Slot;
};
// The table row that fills the pointer slot (a function pointer with the type of the
// library's declaration, or a module's table) with the symbol name.
template <typename T>
LoadedSymbol SymbolSlot(const char* name, T*& slot) {
  return {name, reinterpret_cast<void**>(&slot)};
}
// A library opened on first use: Name is a name the dynamic loader searches for,
// or a path.
struct OptionalLibrary {
  std::string Name;
  bool Tried = false;
  bool Loaded = false;
  std::string Error = {};
};
// Opens the library and fills every slot the first time; false with the loader's
// message in error when the library or a symbol is missing. Later calls give the
// first call's result. The library stays loaded for the rest of the run.
bool LoadOptionalLibrary(OptionalLibrary& library, std::span<const LoadedSymbol> symbols, std::string& error);

// libpng's calls, filled by LoadPng; only png.h's declarations are used at build
// time. Pictures are written with the simplified calls; font sheets are read with
// the progressive reader, which can pass over chunks and stop at the last row, and
// read whole with the simplified calls when one is written back.
struct PngCalls {
  decltype(&png_image_write_to_file) WriteToFile;
  decltype(&png_image_write_to_memory) WriteToMemory;
  decltype(&png_image_free) Free;
  decltype(&png_image_begin_read_from_memory) BeginReadFromMemory;
  decltype(&png_image_finish_read) FinishRead;
  decltype(&png_create_read_struct) CreateReadStruct;
  decltype(&png_create_info_struct) CreateInfoStruct;
  decltype(&png_destroy_read_struct) DestroyReadStruct;
  decltype(&png_set_keep_unknown_chunks) SetKeepUnknownChunks;
  decltype(&png_set_progressive_read_fn) SetProgressiveReadFn;
  decltype(&png_process_data) ProcessData;
  decltype(&png_progressive_combine_row) ProgressiveCombineRow;
  decltype(&png_get_image_width) GetImageWidth;
  decltype(&png_get_image_height) GetImageHeight;
  decltype(&png_get_rowbytes) GetRowbytes;
  decltype(&png_set_expand) SetExpand;
  decltype(&png_set_scale_16) SetScale16;
  decltype(&png_set_gamma_fixed) SetGammaFixed;
  decltype(&png_set_rgb_to_gray_fixed) SetRgbToGrayFixed;
  decltype(&png_set_add_alpha) SetAddAlpha;
  decltype(&png_set_interlace_handling) SetInterlaceHandling;
  decltype(&png_read_update_info) ReadUpdateInfo;
};
extern PngCalls Png;
bool LoadPng(std::string& error);
// The picture described by image (rows of stride bytes; colormap for a colour-mapped
// format) as a PNG file in memory, in png; false, with png empty, when libpng failed.
// LoadPng must have succeeded.
bool PngWriteToMemory(png_image& image, const void* pixels, int stride, const void* colormap,
                      std::vector<uint8_t>& png);

// zlib's calls, filled by LoadZlib; only zlib.h's declarations are used at build time.
// The Init calls are the functions behind zlib's macros: they take ZLIB_VERSION and
// sizeof(z_stream) as their last two arguments.
struct ZlibCalls {
  decltype(&deflateInit2_) DeflateInit;
  decltype(&deflateReset) DeflateReset;
  decltype(&deflate) Deflate;
  decltype(&deflateBound) DeflateBound;
  decltype(&deflateEnd) DeflateEnd;
  decltype(&inflateInit2_) InflateInit;
  decltype(&inflate) Inflate;
  decltype(&inflateReset) InflateReset;
  decltype(&inflateEnd) InflateEnd;
  decltype(&crc32) Crc32;
};
extern ZlibCalls Zlib;
bool LoadZlib(std::string& error);
