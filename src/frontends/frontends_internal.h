#pragma once
// What the three front ends share among themselves: the pixel picture of the
// screen, the screen dump, key translation, and the end-of-program signals.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/keyscript.h"
#include "host/optional.h"
#include "host/pc.h"

// --- Picture and dump -------------------------------------------------------

struct Rgb {
  uint8_t R, G, B;
};
extern const Rgb PcPalette[16];

// How pictures of the screen are drawn: GLYFDESK_DOTS (host's VideoDotsChosen, which
// the printed chart follows too) and GLYFDESK_ASPECT (FourThree: the window and
// terminal pictures stretched to the 4:3 of a PC's monitor; dumps keep square pixels).
struct PictureSettings {
  bool FourThree;
};
extern PictureSettings PictureLook;
// Reads both settings; false, with a message on standard error, for an unknown value.
bool ReadPictureSettings();
// Pixels across a character cell: 9 where the sequencer clocks nine dots, else 8.
int ScreenCellWidth();
// Pixels across the picture: 80 cells.
int ScreenPixelWidth();
// Lines of the picture: the adapter's scan lines (VideoScanLines), which show
// VideoShownRows() character rows of Video.CharHeight lines, the last perhaps in part.
int ScreenPixelHeight();
// The size the window and terminal pictures show the screen at: its pixels, or at
// 4:3 as wide and three quarters of that high.
void ScreenShownSize(int& width, int& height);
// The character row under line y of the picture drawn pictureHeight lines high.
int ScreenRowAt(int y, int pictureHeight);
// Draws character row row from the character generator as palette indices,
// ScreenPixelWidth() x Video.CharHeight of them, line after line; only the cells from
// firstColumn up to endColumn are drawn.
void RenderCharacterRow(int row, bool blinkVisible, bool cursorVisible, uint8_t* indices, int firstColumn = 0,
                        int endColumn = ScreenColumns);
// Draws the screen from the character generator into rgb (3 bytes a pixel,
// ScreenPixelWidth() x ScreenPixelHeight()). blinkVisible: blinking characters show their
// foreground; cursorVisible: the cursor's scan lines are drawn when it is shown.
void RenderScreenRgb(std::vector<uint8_t>& rgb, bool blinkVisible, bool cursorVisible);

// Lower-case hexadecimal SHA-256 of the whole character generator; false with the
// reason in error when the hash library cannot be loaded.
bool FontSha256Hex(std::string& hex, std::string& error);
// The text dump: screen rows, attributes, then the status lines; false as FontSha256Hex.
bool ScreenDumpReport(int exitCode, std::string& report, std::string& error);
// Writes the dump to path (".png": a picture, else text). False with errno-style
// message in error when the file cannot be written.
bool WriteScreenDump(const std::string& path, int exitCode, std::string& error);
// Takes the name in GLYFDESK_DUMP as a full path, so that a program that changes
// its directory still writes the dump where it was asked for.
void NoteDumpPath();
// Writes the dump noted by NoteDumpPath, if any; failures go to standard error.
void WriteDumpIfAsked(int exitCode);

// --- Keys -------------------------------------------------------------------

// A PC key (character and scan code) for a typed character; false when code page
// 437 has no such character.
bool PcKeyOfChar(char32_t ch, ScriptKey& key);
// One row of a front end's key table: its key code and the PC key for it.
struct PcKeyCode {
  int32_t Key;
  uint8_t Char;
  uint8_t Scan;
};
// The PC key for key in table; false when the table has no row for it.
bool LookUpPcKey(std::span<const PcKeyCode> table, int32_t key, ScriptKey& out);
// Ctrl+letter: character 1..26 with the letter's scan code.
ScriptKey PcKeyOfCtrlLetter(char letter);
// Alt+letter or Alt+digit: character 0 with the key's Alt scan code; false for others.
bool PcKeyOfAltChar(char32_t ch, ScriptKey& key);
// Ctrl+C / Ctrl+Break: the break request with an empty key to wake a reader.
inline constexpr ScriptKey BreakKey = {0, 0, true};
// Raises the break request when asked and puts the key in the keyboard buffer; a
// mouse event goes to the mouse driver.
void DeliverPcKey(const ScriptKey& key);

// ncurses get_wch result (isKeyCode: KEY_CODE_YES) -> PC key; false for keys the
// PC has no code for.
bool TerminalKeyToPc(bool isKeyCode, uint32_t key, ScriptKey& out);
// An ncurses mouse report (the screen's cell, mmask_t state) -> the mouse driver's
// events, how many (0 to 2): the left button's press, release and moves with it
// held, and the wheel. buttonDown follows the left button from report to report.
int TerminalMouseToPc(int column, int row, unsigned long state, bool& buttonDown, MouseEvent out[2]);
// The button of an SGR mouse report (xterm's CSI < button ; x ; y M or m) as the
// curses state TerminalMouseToPc takes: the left button's press, release and moves
// with it held, and the wheel; 0 for the other buttons.
unsigned long SgrMouseState(int button, bool release);
// Teaches curses the codes other terminals send for Home, End and the cursor keys,
// where the terminal's entry leaves them free.
void DefineOtherKeyCodes();
// A point of the window's picture (pictureWidth x pictureHeight) -> the screen's cell
// under it; false outside the picture.
bool WindowPointToCell(int x, int y, int pictureWidth, int pictureHeight, uint8_t& column, uint8_t& row);
// SDL key-down (SDL_Keycode, SDL_Keymod) -> PC key for keys that give no text
// input; false for keys left to text input or unknown.
bool WindowKeyToPc(int32_t keycode, uint16_t modifiers, ScriptKey& out);

// --- Signals ----------------------------------------------------------------

// What a front end does around a stop for job control: BeforeStop gives the terminal
// back before SIGTSTP stops the process; AfterContinue, once it goes on (SIGCONT, also
// after a stop that could not be caught), takes it again and draws everything anew,
// since meanwhile anything may have been written there. Null: SIGTSTP stops the
// process at once, and SIGCONT changes nothing.
struct JobControl {
  void (*BeforeStop)();
  void (*AfterContinue)();
};
// SIGTERM and SIGHUP only note the signal (and wake the waiting front end through
// SignalWakeFd); SIGINT raises a break; SIGTSTP and SIGCONT are noted for jobs; crash
// signals (and SIGQUIT and the other signals that end a process outright, the
// real-time ones included) call crashRestore and end the children, then die as they
// would have. The signals that would end the process yet mean nothing here (SIGPIPE,
// SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO) are ignored.
void InstallSignalHandlers(void (*crashRestore)(), const JobControl& jobs = {nullptr, nullptr});
// Read end of a pipe that becomes readable when a signal arrives.
int SignalWakeFd();
void DrainSignalWake();
// Ends the program (128 + signal) when SIGTERM or SIGHUP arrived, stops or goes on
// for jobs, and turns a pending SIGINT into the break key; true when that put a key
// in the buffer.
bool ActOnSignals();

// --- Front ends -------------------------------------------------------------

bool StartTerminal();
void StartHeadless();

// The path of a module of the program (the window, the sixel encoder): in the
// program's own folder where it is there (the build tree, a copy), else in
// lib/glyfdesk beside the program's folder (installed: bin/glyfdesk), so that each
// copy of the program opens its own.
std::string ModuleBesideProgram(const char* fileName);

// The window front end lives in a module of its own (it alone needs SDL), beside the
// program, and exports this table under WindowModuleSymbol.
struct WindowModule {
  bool (*Start)();
  // Whether SDL can open a display here.
  bool (*DisplayReachable)();
};
inline constexpr const char* WindowModuleSymbol = "GlyfdeskWindowModule";
bool StartWindow();
bool WindowDisplayReachable();
