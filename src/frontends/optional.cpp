// Libraries that only some runs use (SDL for the window, libpng for a PNG dump,
// libcrypto for a text dump) are opened when first used, so that a terminal or
// headless run maps none of them and starts without their loading cost.
#include <dlfcn.h>

#include "frontends/frontends_internal.h"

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
