// Chooses the front end: GLYFDESK_DISPLAY, else what the surroundings allow.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "frontends/frontend.h"
#include "frontends/frontends_internal.h"

namespace {

// Opens the window module on first use; nullptr with a message on standard error
// when it cannot be opened.
const WindowModule* LoadWindowModule() {
  static OptionalLibrary library = {ModuleBesideProgram(GLYF_WINDOW_MODULE)};
  static void* table = nullptr;
  const LoadedSymbol symbols[] = {SymbolSlot(WindowModuleSymbol, table)};
  std::string error;
  if (LoadOptionalLibrary(library, symbols, error)) return static_cast<const WindowModule*>(table);
  std::fprintf(stderr, "glyfdesk: the window display is not available: %s\n", error.c_str());
  return nullptr;
}

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Only a run that may show a window opens the module (and with it SDL).
bool WindowReachable() {
  if (!DisplayNamed()) return false;
  const WindowModule* module = LoadWindowModule();
  return module != nullptr && module->DisplayReachable();
}

}  // namespace

std::string ModuleBesideProgram(const char* fileName) {
  char exe[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return fileName;
  const std::filesystem::path folder = std::filesystem::path(std::string(exe, static_cast<size_t>(length))).parent_path();
  const std::filesystem::path beside = folder / fileName;
  std::error_code error;
  if (std::filesystem::exists(beside, error)) return beside;
  return folder.parent_path() / GLYF_MODULE_DIR / fileName;
}

bool StartFrontEnd() {
  const char* value = std::getenv("GLYFDESK_DISPLAY");
  std::string_view display = value != nullptr ? value : "";
  NoteDumpPath();
  if (!ReadPictureSettings()) return false;
  if (display.empty()) {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      display = "terminal";
    else if (WindowReachable())
      display = "window";
    else {
      // Nobody would see the screen: say why the program ends at its first key wait.
      display = "headless";
      if (std::getenv("GLYFDESK_KEYS") == nullptr)
        std::fputs("glyfdesk: no terminal and no graphical display; running headless without keys "
                   "(see GLYFDESK_DISPLAY and GLYFDESK_KEYS)\n", stderr);
    }
  }
  if (display == "terminal") return StartTerminal();
  if (display == "window") {
    const WindowModule* module = LoadWindowModule();
    return module != nullptr && module->Start();
  }
  if (display == "headless") {
    StartHeadless();
    return true;
  }
  std::fprintf(stderr, "glyfdesk: GLYFDESK_DISPLAY must be terminal, window or headless, not \"%.*s\"\n",
               static_cast<int>(display.size()), display.data());
  return false;
}
