#pragma once
// The shell's operations: start-up, the command line, the main screen and loop,
// running programs. The state they share with every subsystem is in state.h.
#include <cstdint>
#include <string_view>

#include "state/state.h"

// --help and --version, answered on standard output before the PC starts, as Linux
// programs answer them; true when the program ends here, with exitCode (2 for an
// unknown "--" word).
bool AnswerHostOptions(int argc, const char* const* argv, int& exitCode);
void ParseCommandLine(int argc, const char* const* argv);
void DrawMainScreen();
void MainLoop();
// A message for each file whose interrupted rewrite a sweep rolled back.
void TellRolledBackFiles();
// The whole program: start-up, command line or main loop, shutdown. Returns the exit code.
int GlyfDeskMain(int argc, const char* const* argv);

// Running programs and the DOS shell. Each returns the MS-DOS error code of the
// child's start, 0 when it ran.
uint16_t RunProgram(std::string_view path, std::string_view parameters);
uint16_t DosShell();
// The common child start: the path cut to 79 characters, the parameters to 126.
uint16_t ExecChild(std::string_view path, std::string_view parameters);
