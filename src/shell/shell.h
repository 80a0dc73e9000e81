#pragma once
// Shell state: the flags and values through which the actions and the main loop
// talk to each other, the adapter class and the current matrix, and the
// operations of start-up and the main loop.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

extern uint8_t RedrawFlag;    // 1: the next turn redraws the whole main screen
extern uint8_t RescanFlag;    // 1: the next turn rebuilds the directory list
extern uint8_t ExitFlag;      // 1: leave
extern uint8_t NoShadowFlag;  // 0: help and dialog boxes get a shadow (command-line mode)
extern uint8_t LastKey;       // first code ReadKeyCode gave for the current key
extern std::string CurrentFile;  // highlighted entry's name, at most 12 characters
extern std::string CurrentDir;   // "C:\..." at most 79 characters

enum : uint8_t { ClassMono = 1, ClassCga = 2, ClassMcga = 3, ClassEga = 4, ClassVga = 5 };
extern uint8_t AdapterClass;  // 1 to 5
extern uint8_t MatrixWidth;   // always 8
extern uint8_t MatrixHeight;  // scan lines per glyph of the current font

uint8_t DetectAdapter();
// --help and --version, answered on standard output before the PC starts, as Linux
// programs answer them; true when the program ends here, with exitCode (2 for an
// unknown "--" word).
bool AnswerHostOptions(int argc, const char* const* argv, int& exitCode);
void ParseCommandLine(int argc, const char* const* argv);
void DrawMainScreen();
void MainLoop();
// The whole program: start-up, command line or main loop, shutdown. Returns the exit code.
int GlyfDeskMain(int argc, const char* const* argv);

// Running programs and the DOS shell.
void RunProgram(std::string_view path, std::string_view parameters);
void DosShell();
// The common child start: the path cut to 79 characters, the parameters to 126.
void ExecChild(std::string_view path, std::string_view parameters);
extern uint16_t ExecError;  // MS-DOS error code of the last child start, 0 when it ran
