// The font editor: one glyph of the font buffer as a grid of pixel cells, a cursor
// over them, Space to invert a pixel, F2 and F3 to save.
#include "fonts/fontsave.h"
#include "fonts/fonts.h"
#include "host/pc.h"
#include "shell/shell.h"
#include "toolkit/help.h"
#include "toolkit/toolkit.h"

EditorState Editor;

namespace {

// A new empty font of the given height.
void StartNewFont(uint8_t height) {
  MatrixHeight = height;
  FontBuffer.assign(256 * MatrixHeight, 0);
  Editor.Origin = FontOrigin{};
}

// The name gives a new font only while no such file exists; a real NONAME.FNT is edited.
bool NewFontFileExists() {
  DosSearch found;
  return DosFindFirst(NewFontName, DosAttrHidden | DosAttrSystem, found) == DosOk;
}

// The grid's place: pixel cells from column GridLeft, glyph row r of the band
// (0-based, from Grid.Top) on screen row GridTop + 2 + r.
constexpr int GridLeft = 30, GridTop = 3;

// Glyphs taller than the grid show a band of their rows, which follows the cursor:
// the one mapping from the cursor's glyph row to the grid.
void KeepCursorRowInBand() {
  const int row = Editor.Row - 1;
  bool moved = false;
  if (row < Grid.Top) moved = MoveGridBand(row);
  else if (row >= Grid.Top + GridRows()) moved = MoveGridBand(row - GridRows() + 1);
  if (moved) DrawGridFrame(GridLeft, GridTop);
}

void PlaceCursorOnCell() {
  MoveCursor(GridLeft + Editor.Column - 1, GridTop + 2 + Editor.Row - 1 - Grid.Top);
  ShowCursor();
}

size_t CursorByte() { return static_cast<size_t>(Editor.Glyph) * MatrixHeight + Editor.Row - 1; }

void InvertPixel() { FontBuffer[CursorByte()] ^= static_cast<uint8_t>(0x80 >> (Editor.Column - 1)); }

void DrawEditorFields() {
  DrawGlyphFields(Editor.Glyph);
  HighIntensity();
  MoveCursor(14, 5);
  WriteNumber(Editor.Row, 2);
  MoveCursor(14, 6);
  WriteNumber(Editor.Column, 2);
  LowIntensity();
}

void EditorKey(uint8_t scan) {
  switch (scan) {
    case ScanF1: ShowHelp(2); break;
    case ScanF2: SaveFontKey(); break;
    case ScanF3: SaveFontAsKey(); break;
    case ScanLeft:
      if (Editor.Column > 1) --Editor.Column;
      return;
    case ScanRight:
      if (Editor.Column < 8) ++Editor.Column;
      return;
    case ScanUp:
      if (Editor.Row > 1) --Editor.Row;
      KeepCursorRowInBand();
      return;
    case ScanDown:
      if (Editor.Row < MatrixHeight) ++Editor.Row;
      KeepCursorRowInBand();
      return;
    case ScanPgUp: ++Editor.Glyph; return;
    case ScanPgDn: --Editor.Glyph; return;
    case ScanHome: Editor.Glyph = 0; return;
    case ScanEnd: Editor.Glyph = 255; return;
    default: return;
  }
  // Help and the save dialogs drew over the editor.
  DrawEditorFrame(Editor.FileName);
}

// Esc leaves at once when nothing changed since the last read or save.
bool ConfirmLeave() {
  if (FontBuffer == Editor.SavedFont) return true;
  if (AskYes(" Press ~Y~ to leave the editor", "", "|   without saving, or|\t~ESC~ to go back.")) return true;
  DrawEditorFrame(Editor.FileName);
  return false;
}

// The editor on the font buffer, which holds the font to edit under the name.
void RunEditor(std::string_view name) {
  RedrawFlag = 1;
  Editor.FileName = std::string(name);
  // Glyph 0 shows as it is saved: the mark a load puts on it is not drawn here.
  Editor.SavedFont = FontBuffer;
  Editor.Row = 1;
  Editor.Column = 1;
  Editor.Glyph = 0;
  Grid.Top = 0;
  DrawEditorFrame(Editor.FileName);
  bool leave = false;
  do {
    DrawGlyphCells();
    DrawEditorFields();
    PlaceCursorOnCell();
    UnsavedWorkFlag = FontBuffer == Editor.SavedFont ? 0 : 1;
    LastKey = ReadKeyCode();
    if (LastKey == KeySpace) InvertPixel();
    else if (LastKey == 0) EditorKey(ReadKeyCode());
    else if (LastKey == KeyEsc) leave = ConfirmLeave();
  } while (!leave);
  UnsavedWorkFlag = 0;
  HideCursor();
  ResetScreen();
  FontBuffer = {};
  Editor.SavedFont = {};
}

}  // namespace

// The one place that draws the band of the glyph's rows.
void DrawGlyphCells() {
  HideCursor();
  for (int i = 0; i < GridRows(); ++i) {
    MoveCursor(GridLeft, GridTop + 2 + i);
    uint8_t b = FontBuffer[static_cast<size_t>(Editor.Glyph) * MatrixHeight + Grid.Top + i];
    WriteText(BitPattern(b, ' ', FullBlock));
  }
  ShowCursor();
}

void DrawEditorFrame(std::string_view name) {
  SetWindow(1, 1, 80, 25);
  DrawFontHeader(name);
  DrawGridFrame(GridLeft, GridTop);
  MoveCursor(3, 24);
  WriteMarkup("~F2~  - Save");
  MoveCursor(3, 25);
  WriteMarkup("~F3~  - Save as . . .");
  MoveCursor(59, 23);
  WriteMarkup("~ESC~ - Exit to menu");
  MoveCursor(27, 23);
  WriteMarkup("~Space~     - Put/clear point.");
  MoveCursor(27, 24);
  WriteMarkup("~PgUp~/~PgDn~ - Forward/backward one char.");
  MoveCursor(27, 25);
  WriteMarkup("~End~/~Home~  - To end/beginning of file.");
  MoveCursor(5, 5);
  WriteText("Row    :");
  MoveCursor(5, 6);
  WriteText("Col    :");
}

void EditFont(std::string_view name) {
  if (name == NewFontName && !NewFontFileExists()) {
    // A refused file may have left any height; a new font then takes the adapter's own.
    StartNewFont(AcceptedHeight(MatrixHeight) ? MatrixHeight : AdapterClass == ClassEga ? 14 : 16);
  } else {
    if (ReadFontFile(name, true) != 0) return;
    KeepFontOrigin(name);
  }
  RunEditor(name);
}

void EditNewFont(uint8_t height) {
  StartNewFont(height);
  RunEditor(NewFontName);
}
