// The font editor: one glyph of the font buffer as a grid of pixel cells, a cursor
// over them, Space to invert a pixel, F2 and F3 to save.
#include "fonts/fontsave.h"
#include "fonts/fonts.h"
#include "shell/shell.h"
#include "toolkit/help.h"
#include "toolkit/toolkit.h"

EditorState Editor;

namespace {

// A new font takes the current matrix height when it is a font file height, and the
// adapter's own height otherwise (a refused file may have left any value there).
void StartNewFont() {
  if (!AcceptedHeight(MatrixHeight)) MatrixHeight = AdapterClass == ClassEga ? 14 : 16;
  FontBuffer.assign(256 * MatrixHeight, 0);
  Editor.Origin = FontOrigin{};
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
      return;
    case ScanDown:
      if (Editor.Row < MatrixHeight) ++Editor.Row;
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

}  // namespace

void DrawGlyphCells() {
  HideCursor();
  for (int r = 0; r < MatrixHeight; ++r) {
    MoveCursor(30, r + 5);
    uint8_t b = FontBuffer[static_cast<size_t>(Editor.Glyph) * MatrixHeight + r];
    WriteText(BitPattern(b, ' ', FullBlock));
  }
  ShowCursor();
}

void DrawEditorFrame(std::string_view name) {
  SetWindow(1, 1, 80, 25);
  DrawFontHeader(name);
  DrawGridFrame(30, 3);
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
  WriteMarkup("~End~/~Home~  - To begining/end of file.");
  MoveCursor(5, 5);
  WriteText("Row    :");
  MoveCursor(5, 6);
  WriteText("Col    :");
}

void EditFont(std::string_view name) {
  if (name == NewFontName) {
    StartNewFont();
  } else {
    if (ReadFontFile(name, true) != 0) return;
    KeepFontOrigin(name);
  }
  RedrawFlag = 1;
  Editor.FileName = std::string(name);
  Editor.Marked = AdapterClass == ClassMcga || AdapterClass == ClassVga;
  if (Editor.Marked) MarkGlyphZero();
  Editor.SavedFont = FontBuffer;
  Editor.Row = 1;
  Editor.Column = 1;
  Editor.Glyph = 0;
  Grid.Top = 0;  // every row of an editable height fits the grid
  DrawEditorFrame(Editor.FileName);
  bool leave = false;
  do {
    DrawGlyphCells();
    DrawEditorFields();
    MoveCursor(Editor.Column + 29, Editor.Row + 4);
    ShowCursor();
    LastKey = ReadKeyCode();
    if (LastKey == KeySpace) InvertPixel();
    else if (LastKey == 0) EditorKey(ReadKeyCode());
    else if (LastKey == KeyEsc) leave = ConfirmLeave();
  } while (!leave);
  HideCursor();
  ResetScreen();
  FontBuffer = {};
  Editor.SavedFont = {};
}
