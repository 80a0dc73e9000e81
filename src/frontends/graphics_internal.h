#pragma once
// What the parts of the terminal's picture share: the asking (graphics_query.cpp),
// the layout and the changes (graphics_layout.cpp), and the two ways of sending
// pixels (kitty.cpp, sixel_pictures.cpp).
#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/graphics.h"
#include "host/pc.h"
#include "host/writeall.h"

// A stretch of columns that changed, from From up to To (none when From >= To).
struct Span {
  int From = INT_MAX, To = 0;
  void Add(int from, int to) {
    From = std::min(From, from);
    To = std::max(To, to);
  }
  bool Empty() const { return From >= To; }
};

struct CursorLook {
  bool Shown;
  uint8_t Column, Row, Start, End;
  bool operator==(const CursorLook&) const = default;
};

struct GraphicsState {
  std::string Setting;  // auto, sixel or kitty
  GraphicsKind Kind;
  const SixelModule* Sixel;
  int In, Out;
  // The answers did not all come in time: they are looked for in the input, and
  // the keys among them handed on, until the device attributes come.
  bool Late;
  TerminalAnswers Answers;  // what came so far
  bool CellSizeAnswered;  // by CSI 16 t; else from the window size's pixels
  int CellWidth, CellHeight;
  int TerminalColumns, TerminalRows;  // 0: not known
  bool ReadsMouse;  // the mouse's reports over the picture are read here, not by curses
  int MaxWidth, MaxHeight;  // the largest sixel picture; 0: not said
  bool Valid;               // the terminal shows Screen as laid out in Layout
  PictureLayout Layout;
  int LaidOutHeight;
  std::vector<int> SourceColumn, SourceLine;  // per picture column and line: the screen's, -1 in the margin
  std::vector<uint8_t> Screen;                // palette indices, 640 x ScreenPixelHeight()
  std::array<TextCell, ScreenColumns * MaxTextRows> ShownCells;
  uint32_t ShownScreenSerial, ShownFontSerial;
  CursorLook ShownCursor;
  std::vector<uint8_t> Row;                   // a character row as it is now
  std::vector<Span> LineChanges;              // per line of the screen, in its pixels
  std::vector<uint8_t> Band;                  // cells of the picture, by FillBand
  std::string Output;
};
extern GraphicsState Gfx;

// Reads the terminal's columns and rows, and the cell size where the terminal did not say it.
void ReadWindowSize();
// Builds what GraphicsClear writes, for the kind of picture chosen.
void BuildClearSequence();
// Band: the cells of terminal rows first to end - 1 and columns left to right - 1 of
// the picture, as palette indices.
void FillBand(int first, int end, int left = 0, int right = ScreenColumns);

// --- Kitty pictures ----------------------------------------------------------

// Pictures go out in pieces of this many cells of a terminal row.
inline constexpr int KittyPieceColumns = 16;
// Makes ready what the pictures need (zlib) on first use; false with the reason in error.
bool LoadKitty(std::string& error);
// A piece of terminal row row as a PNG picture of the kitty protocol, replacing the
// piece's picture; the cursor stays where it is.
bool AppendKittyPiece(int row, int piece);
// Appends the commands that delete every piece's picture.
void AppendKittyDeletes(std::string& out);

// --- Sixel pictures ----------------------------------------------------------

// Opens the sixel module on first use; nullptr with the reason in error.
const SixelModule* LoadSixel(std::string& error);
// The cells of terminal rows first to end - 1 and columns from to to - 1 as sixel
// pictures, each placed at its top left cell, in as few pieces of whole cells as the
// terminal's largest picture allows.
bool AppendSixelRows(int first, int end, int from = 0, int to = ScreenColumns);
