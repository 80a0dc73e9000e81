#pragma once
// Pixels in a terminal: where the terminal shows images (sixel, the kitty graphics
// protocol), the terminal front end draws the emulated screen as a picture over the
// 80 x 25 cells (or fewer that hold it), from the character generator, as the window
// does. Only the
// terminal cells whose pixels changed go out again.
// GLYFDESK_GRAPHICS=auto|sixel|kitty|off chooses; auto asks the terminal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/pc.h"

enum GraphicsKind : uint8_t { GraphicsNone, GraphicsSixel, GraphicsKitty };

// Reads GLYFDESK_GRAPHICS and, unless it is off, asks the terminal on in/out what it
// shows (before curses takes the terminal), waiting at most GraphicsAskMs for the
// answers. Bytes that came in meanwhile and were no answer (keys typed early) are
// left in typedAhead, in order, for the front end to read as keys. False, with a
// message on standard error, for an unknown setting.
bool GraphicsStart(int in, int out, std::string& typedAhead);
inline constexpr int GraphicsAskMs = 100;
// True while answers may still come in the input, or the mouse is read over the
// picture: meanwhile only GraphicsReadInput reads the terminal, so that no answer or
// mouse report is taken for keys.
bool GraphicsReadsInput();
// A mouse report of xterm's SGR encoding (CSI < button ; x ; y M, m for a release):
// X and Y as the terminal sent them, 1-based cells or, in SGR-pixel mode, 0-based
// pixels of the text area.
struct SgrMouseReport {
  int Button, X, Y;
  bool Release;
};
// Reads the input that arrived, takes the answers in it, and while the mouse is read
// over the picture its reports into mouse; appends the rest (keys, in order) to typed.
// redraw: the last answer came, and the screen is to be drawn anew (as a picture or
// not). The number of bytes read.
int GraphicsReadInput(std::string& typed, std::vector<SgrMouseReport>& mouse, bool& redraw);
// True while the screen is drawn as a picture.
bool GraphicsOn();
// Brings the picture up to date in one write; whole: the terminal was cleared, so
// every row goes out again (and the cell size is read anew). False when the picture
// cannot be drawn (graphics are then off for good and the cells take over).
bool GraphicsPresent(bool whole);
// Takes the picture away and leaves the cursor at the top left; the next
// GraphicsPresent draws everything again. Only a write, so the crash handler may call it.
void GraphicsClear();

// --- Parts, for the tests ----------------------------------------------------

// What the terminal said to the questions, read from the bytes that came back.
struct TerminalAnswers {
  bool Complete;  // the device attributes came, and terminals answer in order
  bool Sixel;     // the device attributes list sixel (4)
  bool Kitty;     // the graphics query was answered OK
  int ColourRegisters;  // 0: not said
  int MaxSixelWidth, MaxSixelHeight;
  int CellWidth, CellHeight;  // from CSI 16 t
  bool PixelMouse;            // SGR-pixel mouse reports (mode 1016) are known (DECRQM)
  std::vector<SgrMouseReport> Mouse;  // taken only when asked for
  std::string Other;    // bytes that were no answer
  std::string Pending;  // the start of an answer still arriving
};
// mouse: SGR mouse reports are taken out (and one still arriving waits in Pending).
TerminalAnswers ReadTerminalAnswers(std::string_view bytes, bool mouse = false);
// The questions, the device attributes last: their answer ends the wait.
extern const std::string_view GraphicsQuestions;

// Where the screen stands in the picture over the terminal's cells, 80 x 25 of them
// or as many as the terminal has where it has fewer: at the size it is shown
// (ScreenShownSize), scaled by the largest whole factor that fits and centred, or
// scaled down evenly when the cells are smaller than the adapter's.
struct PictureLayout {
  int CellWidth, CellHeight;
  int Columns, Rows;              // the terminal cells under the picture
  int Width, Height;              // the picture: those cells
  int ScaledWidth, ScaledHeight;  // the screen in it
  int Left, Top;
};
// The largest cells and picture taken from what a terminal says, whatever it says:
// beyond them the cells are drawn, so that the picture's memory and time stay small.
inline constexpr int MaxCellWidth = 64, MaxCellHeight = 128, MaxPictureSide = 4096;
// False when the cell size is unknown or the picture would be larger than the above.
// columns, rows: the terminal's (0: not known, taken as 80 x 25).
bool LayOutPicture(int cellWidth, int cellHeight, int screenHeight, PictureLayout& layout,
                   int columns = ScreenColumns, int rows = ScreenRows);
// Whether a terminal of columns x rows cells has room for the picture: 80 x 25 cells
// (where smaller cells take it scaled down), or fewer that hold its pixels unscaled.
bool PictureHasRoom(int cellWidth, int cellHeight, int columns, int rows, int screenHeight);
// The screen's cell under a point of the picture, x and y in the pixels of the
// terminal's text area; false in the margin around the screen.
bool PicturePointAt(const PictureLayout& layout, int x, int y, int& cellColumn, int& cellRow);
// The screen's cell under the middle of a terminal cell of the picture; false in
// the margin around the screen.
bool PictureCellAt(const PictureLayout& layout, int column, int row, int& cellColumn, int& cellRow);
// The screen's cell under the mouse: x and y a 0-based terminal cell, or with pixels a
// pixel of the text area (reported only over a picture). While the picture is shown
// they are mapped through it (false in the margin); otherwise the cells are the
// terminal's own.
bool GraphicsMouseCellAt(int x, int y, bool pixels, int& cellColumn, int& cellRow);
// While the picture is shown: whether the terminal has room for it (the window size
// is read anew), and whether it reports the mouse in pixels (SGR-pixel mode).
bool GraphicsHasRoom();
bool GraphicsPixelMouse();
// The mouse's reports over the picture are read by GraphicsReadInput (on) or by
// curses (off).
void GraphicsReadMouse(bool on);

// The encoder of sixel pictures lives in a module of its own (it alone needs
// libsixel), beside the program, and exports this table under SixelModuleSymbol.
struct SixelModule {
  // Appends the sixel picture of width x height palette indices to out; false when
  // the encoder fails.
  bool (*Encode)(const uint8_t* indices, int width, int height, const uint8_t* palette, int colours,
                 std::string& out);
};
inline constexpr const char* SixelModuleSymbol = "GlyfdeskSixelModule";
