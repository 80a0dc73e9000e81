// Opening libraries on first use.
#include "host/optional.h"

#include <dlfcn.h>

bool LoadOptionalLibrary(OptionalLibrary& library, std::span<const LoadedSymbol> symbols, std::string& error) {
  if (!library.Tried) {
    library.Tried = true;
    // RTLD_NOW: a module that lacks a symbol of the program fails here, with the
    // loader's message, rather than in the middle of a run.
    void* handle = dlopen(library.Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    library.Loaded = handle != nullptr;
    if (handle == nullptr) library.Error = dlerror();
    for (const LoadedSymbol& symbol : symbols) {
      if (!library.Loaded) break;
      dlerror();
      *symbol.Slot = dlsym(handle, symbol.Name);
      if (*symbol.Slot == nullptr) {
        const char* message = dlerror();
        library.Error = message != nullptr ? message : symbol.Name + std::string(": not found in ") + library.Name;
        library.Loaded = false;
      }
    }
    if (handle != nullptr && !library.Loaded) dlclose(handle);
  }
  if (!library.Loaded) error = library.Error;
  return library.Loaded;
}


PngCalls Png;

bool LoadPng(std::string& error) {
  // The file name of the library whose header this was built with.
  static OptionalLibrary library = {"libpng" GLYF_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." GLYF_TEXT(PNG_LIBPNG_VER_SONUM)};
  const LoadedSymbol symbols[] = {{"png_image_write_to_file", reinterpret_cast<void**>(&Png.WriteToFile)},
                                  {"png_image_write_to_memory", reinterpret_cast<void**>(&Png.WriteToMemory)},
                                  {"png_image_free", reinterpret_cast<void**>(&Png.Free)},
                                  {"png_create_read_struct", reinterpret_cast<void**>(&Png.CreateReadStruct)},
                                  {"png_create_info_struct", reinterpret_cast<void**>(&Png.CreateInfoStruct)},
                                  {"png_destroy_read_struct", reinterpret_cast<void**>(&Png.DestroyReadStruct)},
                                  {"png_set_keep_unknown_chunks", reinterpret_cast<void**>(&Png.SetKeepUnknownChunks)},
                                  {"png_set_progressive_read_fn", reinterpret_cast<void**>(&Png.SetProgressiveReadFn)},
                                  {"png_process_data", reinterpret_cast<void**>(&Png.ProcessData)},
                                  {"png_progressive_combine_row", reinterpret_cast<void**>(&Png.ProgressiveCombineRow)},
                                  {"png_get_image_width", reinterpret_cast<void**>(&Png.GetImageWidth)},
                                  {"png_get_image_height", reinterpret_cast<void**>(&Png.GetImageHeight)},
                                  {"png_get_rowbytes", reinterpret_cast<void**>(&Png.GetRowbytes)},
                                  {"png_set_expand", reinterpret_cast<void**>(&Png.SetExpand)},
                                  {"png_set_scale_16", reinterpret_cast<void**>(&Png.SetScale16)},
                                  {"png_set_gamma_fixed", reinterpret_cast<void**>(&Png.SetGammaFixed)},
                                  {"png_set_rgb_to_gray_fixed", reinterpret_cast<void**>(&Png.SetRgbToGrayFixed)},
                                  {"png_set_add_alpha", reinterpret_cast<void**>(&Png.SetAddAlpha)},
                                  {"png_set_interlace_handling", reinterpret_cast<void**>(&Png.SetInterlaceHandling)},
                                  {"png_read_update_info", reinterpret_cast<void**>(&Png.ReadUpdateInfo)}};
  return LoadOptionalLibrary(library, symbols, error);
}

bool PngWriteToMemory(png_image& image, const void* pixels, int stride, const void* colormap,
                      std::vector<uint8_t>& png) {
  // The first call only measures.
  png_alloc_size_t size = 0;
  bool written = Png.WriteToMemory(&image, nullptr, &size, 0, pixels, stride, colormap) != 0;
  if (written) {
    png.resize(size);
    written = Png.WriteToMemory(&image, png.data(), &size, 0, pixels, stride, colormap) != 0;
  }
  Png.Free(&image);
  png.resize(written ? size : 0);
  return written;
}
