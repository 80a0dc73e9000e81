// Running programs, batch files and the DOS shell: the child-process frame that
// hands the screen to the child and takes it back.
#include "fonts/fonts.h"
#include "host/cpu.h"
#include "host/dos.h"
#include "host/exec.h"
#include "host/pc.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::string_view ReturnLine = "Type EXIT to return to GLYFDESK . . .";

void ClearForChild() {
  SetWindow(1, 1, 80, 25);
  SetBackground(0);
  SetTextColor(7);
  ClearWindow();
}

// A child that left another video mode leaves the screen to be set up again. The mode
// set goes through interrupt 10h as well, where a resident program may have hooked it.
void RepairMode(uint8_t savedMode) {
  if (Video.Mode == savedMode) return;
  SetTextMode();
  CpuVideoSetMode(3);
  LoadBuiltInFont(false);
}

}  // namespace

// Nothing to exchange: the child on the emulated CPU finds the vectors as MS-DOS
// leaves them, and one in DOSBox or on the host is a process of its own.
uint16_t ExecChild(std::string_view path, std::string_view parameters) {
  return DosExec(path.substr(0, 79), parameters.substr(0, 126));
}

uint16_t RunProgram(std::string_view path, std::string_view parameters) {
  ClearForChild();
  ShowCursor();
  const uint8_t savedMode = Video.Mode;
  const uint16_t error = ExecChild(path, parameters);
  WriteMarkup(ReturnLine);
  // The key stays in the buffer: it is the main loop's next key.
  KbdWaitForKey();
  RepairMode(savedMode);
  RedrawFlag = 1;
  RescanFlag = 1;
  HideCursor();
  return error;
}

uint16_t DosShell() {
  ClearForChild();
  WriteText(ReturnLine);
  ShowCursor();
  const uint8_t savedMode = Video.Mode;
  const uint16_t error = ExecChild(DosGetEnvironment("COMSPEC"), "");
  // No terminal to run it in: the screen says so until a key is pressed.
  if (error == DosGeneralFailure) KbdReadKey();
  HideCursor();
  RepairMode(savedMode);
  RedrawFlag = 1;
  RescanFlag = 1;
  return error;
}
