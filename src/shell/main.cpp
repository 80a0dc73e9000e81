// GLYFDESK on the host: the emulated PC is set up from the environment, a front
// end shows it, and the program runs on it.
#include <cstdio>

#include "frontends/frontend.h"
#include "host/dos.h"
#include "host/pc.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  if (AnswerHostOptions(argc - 1, argv + 1, exitCode)) return exitCode;
  AdapterKind kind;
  if (!PcAdapterFromEnvironment(kind)) {
    std::fputs("glyfdesk: GLYFDESK_ADAPTER must be vga, mcga, ega, ega-old, cga or mono\n", stderr);
    return 2;
  }
  PcReset(kind);
  if (!StartFrontEnd()) return 2;
  DosExit(static_cast<uint8_t>(GlyfDeskMain(argc - 1, argv + 1)));
}
