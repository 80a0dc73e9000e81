// Chooses the front end: GLYFDESK_DISPLAY, else what the surroundings allow.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "frontends/frontend.h"
#include "frontends/frontends_internal.h"

bool StartFrontEnd() {
  const char* value = std::getenv("GLYFDESK_DISPLAY");
  std::string_view display = value != nullptr ? value : "";
  NoteDumpPath();
  if (display.empty()) {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
      display = "terminal";
    else if (WindowDisplayReachable())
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
  if (display == "window") return StartWindow();
  if (display == "headless") {
    StartHeadless();
    return true;
  }
  std::fprintf(stderr, "glyfdesk: GLYFDESK_DISPLAY must be terminal, window or headless, not \"%.*s\"\n",
               static_cast<int>(display.size()), display.data());
  return false;
}
