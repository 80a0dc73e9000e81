// The emulated screen as a picture in a terminal that shows pixels. The screen is
// kept as palette indices; the cells that changed are drawn again, and of the
// picture over the 80 x 25 cells only the terminal cells whose pixels changed are
// encoded and sent (sixel: a rectangle of cells per run of rows; kitty: PNG pieces
// of rows), all in one write.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "frontends/frontends_internal.h"
#include "frontends/graphics.h"
#include "frontends/graphics_internal.h"
#include "host/pc.h"

GraphicsState Gfx;

namespace {

// What takes the picture away: built at the start, only read after, so the crash
// handler may write it.
std::string ClearSequence;
volatile sig_atomic_t Drawn = 0;

// The lines the screen of screenHeight pixel lines takes shown (at 4:3, three quarters
// of its width).
int ShownHeight(int screenHeight) { return PictureLook.FourThree ? ScreenPixelWidth() * 3 / 4 : screenHeight; }

CursorLook CurrentCursor() {
  return {VideoCursorShown(), Video.CursorColumn, Video.CursorRow, Video.CursorStart, Video.CursorEnd};
}

void TurnOff() {
  GraphicsClear();
  Gfx.Kind = GraphicsNone;
}

// Lays the picture out for the cell size and the character height; false when the
// picture cannot be drawn so.
bool LayOut() {
  PictureLayout& l = Gfx.Layout;
  if (!LayOutPicture(Gfx.CellWidth, Gfx.CellHeight, ScreenPixelHeight(), l, Gfx.TerminalColumns, Gfx.TerminalRows))
    return false;
  // The rows at the terminal's bottom go out as one picture from the top left (below).
  if (Gfx.Kind == GraphicsSixel && Gfx.TerminalRows <= l.Rows && Gfx.MaxWidth > 0 &&
      (l.Width > Gfx.MaxWidth || l.Height > Gfx.MaxHeight))
    return false;
  Gfx.LaidOutHeight = ScreenPixelHeight();
  Gfx.SourceColumn.assign(static_cast<size_t>(l.Width), -1);
  Gfx.SourceLine.assign(static_cast<size_t>(l.Height), -1);
  for (int x = 0; x < l.ScaledWidth; ++x) Gfx.SourceColumn[l.Left + x] = x * ScreenPixelWidth() / l.ScaledWidth;
  for (int y = 0; y < l.ScaledHeight; ++y) Gfx.SourceLine[l.Top + y] = y * Gfx.LaidOutHeight / l.ScaledHeight;
  Gfx.Screen.resize(static_cast<size_t>(ScreenPixelWidth()) * Gfx.LaidOutHeight);
  Gfx.LineChanges.assign(static_cast<size_t>(Gfx.LaidOutHeight), Span{});
  return true;
}

// The cells of each character row shown that differ from what the terminal shows.
std::array<Span, MaxTextRows> ChangedCells() {
  std::array<Span, MaxTextRows> changed;
  const int rows = VideoShownRows();
  for (int row = 0; row < rows; ++row) {
    const TextCell* now = &Video.Cells[row * ScreenColumns];
    const TextCell* was = &Gfx.ShownCells[row * ScreenColumns];
    if (std::memcmp(now, was, sizeof(TextCell) * ScreenColumns) == 0) continue;
    auto same = [&](int col) { return now[col].Char == was[col].Char && now[col].Attr == was[col].Attr; };
    int from = 0, to = ScreenColumns;
    while (same(from)) ++from;
    while (same(to - 1)) --to;
    changed[row].Add(from, to);
  }
  const CursorLook cursor = CurrentCursor();
  if (!(cursor == Gfx.ShownCursor)) {
    const CursorLook& old = Gfx.ShownCursor;
    if (old.Shown && old.Row < rows) changed[old.Row].Add(old.Column, old.Column + 1);
    if (cursor.Shown && cursor.Row < rows) changed[cursor.Row].Add(cursor.Column, cursor.Column + 1);
  }
  return changed;
}

}  // namespace

// The terminal's columns and rows, and the cell size from the pixels of the window size where
// the terminal fills them in (they may count a border: the division leaves it out)
// and did not answer CSI 16 t.
void ReadWindowSize() {
  winsize size{};
  if (ioctl(Gfx.Out, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return;
  Gfx.TerminalColumns = size.ws_col;
  Gfx.TerminalRows = size.ws_row;
  if (Gfx.CellSizeAnswered) return;
  Gfx.CellWidth = size.ws_xpixel / size.ws_col;
  Gfx.CellHeight = size.ws_ypixel / size.ws_row;
}

void BuildClearSequence() {
  ClearSequence.clear();
  if (Gfx.Kind == GraphicsKitty)
    AppendKittyDeletes(ClearSequence);
  else
    ClearSequence = "\x1b[2J";  // sixel pictures are part of the cells
  ClearSequence += "\x1b[H";
}

void FillBand(int first, int end, int left, int right) {
  const PictureLayout& l = Gfx.Layout;
  const int x0 = left * l.CellWidth, x1 = right * l.CellWidth;
  const size_t width = static_cast<size_t>(x1 - x0);
  Gfx.Band.resize(width * (end - first) * l.CellHeight);
  // The screen's columns in the band; the margins beside them are black.
  const int from = std::clamp(l.Left, x0, x1), to = std::clamp(l.Left + l.ScaledWidth, from, x1);
  const bool unscaled = l.ScaledWidth == ScreenPixelWidth();
  for (int y = first * l.CellHeight; y < end * l.CellHeight; ++y) {
    const int line = Gfx.SourceLine[y];
    uint8_t* band = &Gfx.Band[(y - first * l.CellHeight) * width];
    // A line scaled up repeats the one above it.
    if (line >= 0 && y > first * l.CellHeight && Gfx.SourceLine[y - 1] == line) {
      std::memcpy(band, band - width, width);
      continue;
    }
    if (line < 0 || from == to) {
      std::memset(band, 0, width);
      continue;
    }
    std::memset(band, 0, static_cast<size_t>(from - x0));
    std::memset(band + (to - x0), 0, static_cast<size_t>(x1 - to));
    uint8_t* target = band + (from - x0);
    const uint8_t* source = &Gfx.Screen[static_cast<size_t>(line) * ScreenPixelWidth()];
    if (unscaled)
      std::memcpy(target, source + (from - l.Left), static_cast<size_t>(to - from));
    else  // (the columns through a pointer of their own: the bytes written may alias the vector's)
      for (const int *column = &Gfx.SourceColumn[from], *stop = column + (to - from); column < stop; ++column)
        *target++ = source[*column];
  }
}

bool LayOutPicture(int cellWidth, int cellHeight, int screenHeight, PictureLayout& l, int columns, int rows) {
  if (cellWidth <= 0 || cellHeight <= 0 || screenHeight <= 0) return false;
  if (cellWidth > MaxCellWidth || cellHeight > MaxCellHeight || ScreenColumns * cellWidth > MaxPictureSide ||
      ScreenRows * cellHeight > MaxPictureSide)
    return false;
  l.CellWidth = cellWidth;
  l.CellHeight = cellHeight;
  l.Columns = columns > 0 ? std::min(columns, ScreenColumns) : ScreenColumns;
  l.Rows = rows > 0 ? std::min(rows, ScreenRows) : ScreenRows;
  l.Width = l.Columns * cellWidth;
  l.Height = l.Rows * cellHeight;
  const int shownWidth = ScreenPixelWidth(), shownHeight = ShownHeight(screenHeight);
  const int scale = std::min(l.Width / shownWidth, l.Height / shownHeight);
  if (scale >= 1) {
    l.ScaledWidth = shownWidth * scale;
    l.ScaledHeight = shownHeight * scale;
  } else if (l.Width * shownHeight <= l.Height * shownWidth) {  // the width decides
    l.ScaledWidth = l.Width;
    l.ScaledHeight = shownHeight * l.Width / shownWidth;
  } else {
    l.ScaledWidth = shownWidth * l.Height / shownHeight;
    l.ScaledHeight = l.Height;
  }
  l.Left = (l.Width - l.ScaledWidth) / 2;
  l.Top = (l.Height - l.ScaledHeight) / 2;
  return true;
}

bool GraphicsOn() { return Gfx.Kind != GraphicsNone; }

bool PictureHasRoom(int cellWidth, int cellHeight, int columns, int rows, int screenHeight) {
  if (columns >= ScreenColumns && rows >= ScreenRows) return true;
  return cellWidth > 0 && cellHeight > 0 && columns * cellWidth >= ScreenPixelWidth() &&
         rows * cellHeight >= ShownHeight(screenHeight);
}

bool PicturePointAt(const PictureLayout& l, int x, int y, int& cellColumn, int& cellRow) {
  x -= l.Left;
  y -= l.Top;
  if (x < 0 || y < 0 || x >= l.ScaledWidth || y >= l.ScaledHeight) return false;
  cellColumn = x * ScreenColumns / l.ScaledWidth;
  cellRow = ScreenRowAt(y, l.ScaledHeight);
  return true;
}

bool PictureCellAt(const PictureLayout& l, int column, int row, int& cellColumn, int& cellRow) {
  return PicturePointAt(l, column * l.CellWidth + l.CellWidth / 2, row * l.CellHeight + l.CellHeight / 2, cellColumn,
                        cellRow);
}

bool GraphicsMouseCellAt(int x, int y, bool pixels, int& cellColumn, int& cellRow) {
  if (!GraphicsOn() || !Gfx.Valid) {
    cellColumn = x;
    cellRow = y;
    return !pixels && x >= 0 && x < ScreenColumns && y >= 0 && y < ScreenRows;
  }
  return pixels ? PicturePointAt(Gfx.Layout, x, y, cellColumn, cellRow)
                : PictureCellAt(Gfx.Layout, x, y, cellColumn, cellRow);
}

bool GraphicsHasRoom() {
  ReadWindowSize();
  // A terminal that does not tell its size is taken to have the cells.
  return Gfx.TerminalColumns == 0 ||
         PictureHasRoom(Gfx.CellWidth, Gfx.CellHeight, Gfx.TerminalColumns, Gfx.TerminalRows, ScreenPixelHeight());
}

bool GraphicsPresent(bool whole) {
  if (Gfx.Kind == GraphicsNone) return false;
  if (whole) {
    Gfx.Valid = false;
    ReadWindowSize();
  }
  if (Gfx.Valid && Gfx.ShownScreenSerial == Video.ScreenSerial && Gfx.ShownFontSerial == Video.FontSerial)
    return true;
  std::array<Span, MaxTextRows> changed;
  const bool all = !Gfx.Valid || Gfx.ShownFontSerial != Video.FontSerial || Gfx.LaidOutHeight != ScreenPixelHeight();
  if (all) {
    if (!LayOut()) {
      TurnOff();
      return false;
    }
    changed.fill(Span{0, ScreenColumns});
  } else {
    changed = ChangedCells();
  }
  // The changed rows drawn again; the lines whose pixels differ noted (of a last row
  // in part, those shown).
  const int charHeight = std::clamp<int>(Video.CharHeight, 1, MaxGlyphRows);
  const size_t rowPixels = static_cast<size_t>(ScreenPixelWidth()) * charHeight;
  Gfx.Row.resize(rowPixels);
  for (int row = 0; row < VideoShownRows(); ++row) {
    if (changed[row].Empty()) continue;
    RenderCharacterRow(row, true, true, Gfx.Row.data(), changed[row].From, changed[row].To);
    uint8_t* shown = &Gfx.Screen[row * rowPixels];
    const int left = changed[row].From * ScreenCellWidth(),
              width = (changed[row].To - changed[row].From) * ScreenCellWidth();
    const int lines = std::min(charHeight, Gfx.LaidOutHeight - row * charHeight);
    for (int line = 0; line < lines; ++line) {
      const uint8_t* now = &Gfx.Row[static_cast<size_t>(line) * ScreenPixelWidth()];
      uint8_t* was = shown + line * ScreenPixelWidth();
      if (std::memcmp(now + left, was + left, static_cast<size_t>(width)) == 0) continue;
      int from = left, to = left + width;
      while (now[from] == was[from]) ++from;
      while (now[to - 1] == was[to - 1]) --to;
      std::memcpy(was + from, now + from, static_cast<size_t>(to - from));
      Gfx.LineChanges[row * charHeight + line].Add(from, to);
    }
  }

  // The cells of each terminal row that show a changed pixel of the screen (all of
  // them, margins too, when everything is drawn anew).
  const PictureLayout& l = Gfx.Layout;
  std::array<Span, ScreenRows> send;
  for (int y = 0; y < l.Height; ++y) {
    const int line = Gfx.SourceLine[y];
    if (all) {
      send[y / l.CellHeight].Add(0, l.Columns);
    } else if (line >= 0 && !Gfx.LineChanges[line].Empty()) {
      const Span& x = Gfx.LineChanges[line];
      const int left = l.Left + x.From * l.ScaledWidth / ScreenPixelWidth();
      const int right = l.Left + (x.To * l.ScaledWidth + ScreenPixelWidth() - 1) / ScreenPixelWidth();
      send[y / l.CellHeight].Add(left / l.CellWidth, (right + l.CellWidth - 1) / l.CellWidth);
    }
  }
  std::fill(Gfx.LineChanges.begin(), Gfx.LineChanges.end(), Span{});
  Gfx.Output.clear();
  bool encoded = true;
  // A sixel picture that reaches the terminal's last line scrolls the screen (the
  // cursor goes below it). In sixel display mode a picture starts at the top left and
  // moves nothing, so the rows from the top down to there go out so.
  if (Gfx.Kind == GraphicsSixel && Gfx.TerminalRows <= l.Rows && !send[l.Rows - 1].Empty()) {
    Gfx.Output += "\x1b[?80h";
    encoded = AppendSixelRows(0, l.Rows, 0, l.Columns);
    Gfx.Output += "\x1b[?80l";
    send.fill(Span{});
  }
  // Kitty pictures are pieces of rows (a piece's picture replaces the one before);
  // sixel ones cover the changed columns of a run of rows.
  for (int row = 0; row < ScreenRows && encoded;) {
    if (send[row].Empty()) {
      ++row;
      continue;
    }
    int end = row + 1;
    Span columns = send[row];
    for (; end < ScreenRows && !send[end].Empty(); ++end) columns.Add(send[end].From, send[end].To);
    if (Gfx.Kind == GraphicsSixel)
      encoded = AppendSixelRows(row, end, columns.From, std::min(columns.To, l.Columns));
    else
      for (int r = row; r < end; ++r)
        for (int piece = send[r].From / KittyPieceColumns; encoded && piece * KittyPieceColumns < send[r].To; ++piece)
          encoded = AppendKittyPiece(r, piece);
    row = end;
  }
  if (!encoded) {
    TurnOff();
    return false;
  }
  // Curses left the cursor at the top left and takes it to be there still.
  Gfx.Output += "\x1b[H";
  Drawn = 1;
  WriteAll(Gfx.Out, Gfx.Output);
  Gfx.Valid = true;
  Gfx.ShownCells = Video.Cells;
  Gfx.ShownCursor = CurrentCursor();
  Gfx.ShownScreenSerial = Video.ScreenSerial;
  Gfx.ShownFontSerial = Video.FontSerial;
  return true;
}

void GraphicsClear() {
  Gfx.Valid = false;
  if (Drawn == 0) return;
  Drawn = 0;
  [[maybe_unused]] const int error = WriteAll(Gfx.Out, ClearSequence);
}
