// Opening libraries on first use.
#include "host/optional.h"

#include <dlfcn.h>

// Opens the library once: Tried marks the attempt, so later calls skip dlopen and repeat the
// stored result and message. Slots are filled in table order; the first missing symbol marks the
// library unloaded and stops further lookups, and the handle is then closed.
bool LoadOptionalLibrary(OptionalLibrary& library, std::span<const LoadedSymbol> symbols, std::string& error) {
  if (!library.Tried) {
    library.Tried = true;
    // RTLD_NOW: a module that lacks a symbol of the program fails here, with the
    // loader's message, rather than in the middle of a run.
    void* handle = dlopen(library.Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    library.Loaded = handle != nullptr;
    // dlerror holds the loader's message for the failed dlopen.
    if (handle == nullptr) library.Error = dlerror();
    for (const LoadedSymbol& symbol : symbols) {
      if (!library.Loaded) break;
      // Clears any earlier error so that the dlerror after dlsym reports only this lookup.
      dlerror();
      *symbol.Slot = dlsym(handle, symbol.Name);
      if (*symbol.Slot == nullptr) {
        const char* message = dlerror();
        // When dlsym gives null without a message, one naming the symbol and the library is built
        // instead.
        library.Error = message != nullptr ? message : symbol.Name + std::string(": not found in ") + library.Name;
        library.Loaded = false;
      }
    }
    // Only a failed load closes its handle; a loaded library stays open, since the filled slots
    // point into it.
    if (handle != nullptr && !library.Loaded) dlclose(handle);
  }
  // error is written only on failure, so on success it keeps whatever the caller put in it.
  if (!library.Loaded) error = library.Error;
  return library.Loaded;
}

PngCalls Png;

// The static library keeps Tried and Loaded between calls, so libpng is opened at most once per
// run.
bool LoadPng(std::string& error) {
  // The file name of the library whose header this was built with.
  static OptionalLibrary library = {"libpng" GLYF_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." GLYF_TEXT(PNG_LIBPNG_VER_SONUM)};
  // The table is rebuilt on each call but read only on the first, when LoadOptionalLibrary fills
  // Png's members through it.
  const LoadedSymbol symbols[] = {SymbolSlot("png_image_write_to_file", Png.WriteToFile),
                                  SymbolSlot("png_image_write_to_memory", Png.WriteToMemory),
                                  SymbolSlot("png_image_free", Png.Free),
                                  SymbolSlot("png_image_begin_read_from_memory", Png.BeginReadFromMemory),
                                  SymbolSlot("png_image_finish_read", Png.FinishRead),
                                  SymbolSlot("png_create_read_struct", Png.CreateReadStruct),
                                  SymbolSlot("png_create_info_struct", Png.CreateInfoStruct),
                                  SymbolSlot("png_destroy_read_struct", Png.DestroyReadStruct),
                                  SymbolSlot("png_set_keep_unknown_chunks", Png.SetKeepUnknownChunks),
                                  SymbolSlot("png_set_progressive_read_fn", Png.SetProgressiveReadFn),
                                  SymbolSlot("png_process_data", Png.ProcessData),
                                  SymbolSlot("png_progressive_combine_row", Png.ProgressiveCombineRow),
                                  SymbolSlot("png_get_image_width", Png.GetImageWidth),
                                  SymbolSlot("png_get_image_height", Png.GetImageHeight),
                                  SymbolSlot("png_get_rowbytes", Png.GetRowbytes),
                                  SymbolSlot("png_set_expand", Png.SetExpand),
                                  SymbolSlot("png_set_scale_16", Png.SetScale16),
                                  SymbolSlot("png_set_gamma_fixed", Png.SetGammaFixed),
                                  SymbolSlot("png_set_rgb_to_gray_fixed", Png.SetRgbToGrayFixed),
                                  SymbolSlot("png_set_add_alpha", Png.SetAddAlpha),
                                  SymbolSlot("png_set_interlace_handling", Png.SetInterlaceHandling),
                                  SymbolSlot("png_read_update_info", Png.ReadUpdateInfo)};
  return LoadOptionalLibrary(library, symbols, error);
}

bool PngWriteToMemory(png_image& image, const void* pixels, int stride, const void* colormap,
                      std::vector<uint8_t>& png) {
  // The first call only measures.
  png_alloc_size_t size = 0;
  // With a null buffer png_image_write_to_memory sets size to the bytes the PNG needs; the second
  // call writes into a buffer of that size.
  bool written = Png.WriteToMemory(&image, nullptr, &size, 0, pixels, stride, colormap) != 0;
  if (written) {
    png.resize(size);
    written = Png.WriteToMemory(&image, png.data(), &size, 0, pixels, stride, colormap) != 0;
  }
  // png_image_free runs on success and failure alike, releasing what libpng kept in image.
  Png.Free(&image);
  // On success size holds the bytes written, trimming png to them; on failure png is emptied.
  png.resize(written ? size : 0);
  return written;
}

ZlibCalls Zlib;

bool LoadZlib(std::string& error) {
  // zlib's major version is its file name's.
  static OptionalLibrary library = {"libz.so." GLYF_TEXT(ZLIB_VER_MAJOR)};
  const LoadedSymbol symbols[] = {SymbolSlot("deflateInit2_", Zlib.DeflateInit),
                                  SymbolSlot("deflateReset", Zlib.DeflateReset),
                                  SymbolSlot("deflate", Zlib.Deflate),
                                  SymbolSlot("deflateBound", Zlib.DeflateBound),
                                  SymbolSlot("deflateEnd", Zlib.DeflateEnd),
                                  SymbolSlot("inflateInit2_", Zlib.InflateInit),
                                  SymbolSlot("inflate", Zlib.Inflate),
                                  SymbolSlot("inflateReset", Zlib.InflateReset),
                                  SymbolSlot("inflateEnd", Zlib.InflateEnd),
                                  SymbolSlot("crc32", Zlib.Crc32)};
  return LoadOptionalLibrary(library, symbols, error);
}
