#pragma once
// The screen toolkit: the text console (active window, current attribute, cursor,
// line input), framed boxes, markup text, the message box, key reading and the
// text cursor. Coordinates are 1-based; MoveCursor and CursorColumn/CursorRow are
// relative to the active window, SetWindow and DrawBox take screen coordinates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos.h"

struct MouseEvent;

using BoxStyle = std::array<uint8_t, 11>;
// top-left, top tee, top-right, left tee, cross, right tee, bottom-left, bottom tee,
// bottom-right, horizontal, vertical
inline constexpr BoxStyle SingleBox = {218, 194, 191, 195, 197, 180, 192, 193, 217, 196, 179};
inline constexpr BoxStyle DoubleBox = {201, 203, 187, 204, 206, 185, 200, 202, 188, 205, 186};

struct ConsoleState {
  uint8_t WindowLeft, WindowTop, WindowRight, WindowBottom;  // screen coordinates
  uint8_t TextAttr;                                          // current attribute
  uint8_t StartupAttr;
};
extern ConsoleState Console;

enum : uint8_t { IntensityMode = 0, ColourMode = 1 };
struct MarkupState {
  uint8_t Highlight;  // 1 = on
  uint8_t Mode;       // ColourMode or any other value for intensity mode
};
extern MarkupState Markup;

// Brings the console up: keeps a text mode (0-3, 7) or sets mode 3, reads the
// start-up attribute, makes the whole screen the active window.
void StartConsole();
// The adapter class (ClassMono to ClassVga of state.h) the video BIOS answers for.
uint8_t DetectAdapter();

void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetTextColor(uint8_t colour);
void SetBackground(uint8_t colour);
void HighIntensity();
void LowIntensity();
void SetTextMode();
void WriteChar(uint8_t ch);
void WriteText(std::string_view text);
void WriteNumber(int32_t value, int width);
std::string ReadLine(int capacity);
int32_t ReadNumber();
void Beep(unsigned frequency, unsigned milliseconds);

void DrawBox(int left, int top, int right, int bottom, const BoxStyle& style, uint8_t shadow);
// The help and dialog box, black on light grey, columns 8 to 72 and rows 4 to 18,
// with a shadow in command-line mode; its cleared interior is the active window.
void DrawDialogBox();
void WriteMarkup(std::string_view text);
void SetMarkupMode(uint8_t mode);
void ResetHighlight();
void ShowMessage(std::string_view text);
// The message box around a name: the name is written as it stands, so a "~" in it
// (as in every alias) shows instead of switching the highlight. A "|" in the markup
// parts starts the second row.
void ShowMessage(std::string_view before, std::string_view name, std::string_view after);
// The one-key question box (black on light grey): markup head, a file name written
// as it stands, markup rest. The caller reads the answer; its colours are as they were.
void ShowQuestion(std::string_view head, std::string_view name, std::string_view rest);
// The box in which the copy and save-as dialogs ask for a name (black on light
// grey, rows 8 to 13), its text area the active window, the cursor shown.
void OpenNameBox();
// The question box answered at once: true for Y in either case; any other key is
// no (an extended key as a whole, its scan code read too). LastKey is left alone.
bool AskYes(std::string_view head, std::string_view name, std::string_view rest);
// The question whether to replace a file (shown as shownName), answered at once: true for Y.
bool AskReplace(std::string_view shownName);
// A name typed in a name field, whole. The field holds the cells from the cursor to
// the end of the active window; a longer name is not cut but refused with a message
// box saying how many characters fit, and the result is false with name unchanged.
bool ReadName(std::string& name);
// A name as typed in a name field, which holds code page 437 already (it is no host
// text): "/" is read as "\", as MS-DOS reads it.
std::string TypedName(std::string_view typed);
// The same in MS-DOS form: the blanks around it dropped, upper case as MS-DOS makes
// it; empty for a blank line.
std::string TypedDosName(std::string_view typed);
// Writes a whole file under a DOS name through the one writer (host/replace.h).
// When ask is true and a file has the name, only after Y at the question whether to
// replace it, which shows the last part of shownName. A failure shows the message box
// "Error writing file" with shownName and, on the row below, why. True when the
// file was written. A hostPath given is written instead of the file name reaches,
// and must still be the file own names (another file there is refused). own, when
// given, names the written file afterwards.
bool SaveWholeFile(std::string_view name, std::string_view shownName, const void* bytes, size_t size, bool ask,
                   const std::string* hostPath = nullptr, DosFileIdentity* own = nullptr);
void ResetScreen();
bool KeyWaiting();
uint8_t ReadKeyCode();
// Waits for a key or, while the mouse events are on, a mouse event: true with the
// event taken when the mouse came first, false when a key waits for ReadKeyCode.
bool ReadMouseEvent(MouseEvent& event);
void FlushKeyboard();
void HideCursor();
void ShowCursor();
void SaveCursorShape();
