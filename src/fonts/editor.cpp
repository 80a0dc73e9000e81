// The font editor: one glyph of the font buffer as a grid of pixel cells, a cursor
// over them, Space or a click to invert a pixel, F2 and F3 to save; the letters undo
// and redo, copy and paste, transform, go to a glyph and preview the font.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fonts/editor.h"
#include "fonts/fonts.h"
#include "fonts/fontsave.h"
#include "fonts/preview.h"
#include "host/pc.h"
#include "state/state.h"
#include "toolkit/help.h"
#include "toolkit/keycodes.h"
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
// (0-based, from Editor.BandTop) on screen row GridTop + 2 + r.
constexpr int GridLeft = 30, GridTop = 3;

// Glyphs taller than the grid show a band of their rows, which follows the cursor:
// the one mapping from the cursor's glyph row to the grid.
void KeepCursorRowInBand() {
  const int row = Editor.Row - 1;
  bool moved = false;
  if (row < Editor.BandTop) moved = MoveGridBand(Editor.BandTop, row);
  else if (row >= Editor.BandTop + GridRows()) moved = MoveGridBand(Editor.BandTop, row - GridRows() + 1);
  if (moved) DrawGridFrame(GridLeft, GridTop, Editor.BandTop);
}

void PlaceCursorOnCell() {
  MoveCursor(GridLeft + Editor.Column - 1, GridTop + 2 + Editor.Row - 1 - Editor.BandTop);
  ShowCursor();
}

size_t CursorByte() { return static_cast<size_t>(Editor.Glyph) * MatrixHeight + Editor.Row - 1; }
uint8_t CursorMask() { return static_cast<uint8_t>(0x80 >> (Editor.Column - 1)); }

void InvertPixel() { FontBuffer[CursorByte()] ^= CursorMask(); }

// One change of the glyphs of the range, recorded for undo; true when it changed them.
template <typename F>
bool ChangeGlyphs(GlyphRange range, F change) {
  OpenChange(Editor.History, FontBuffer, MatrixHeight, range, Editor.Row, Editor.Column);
  change();
  return CloseChange(Editor.History, FontBuffer, MatrixHeight);
}

void DrawEditorFields() {
  DrawGlyphFields(Editor.Glyph);
  HighIntensity();
  MoveCursor(14, 5);
  WriteNumber(Editor.Row, 2);
  MoveCursor(14, 6);
  WriteNumber(Editor.Column, 2);
  LowIntensity();
  DrawMarkAndClip(Editor.Mark, Editor.Glyph);
  DrawNote(Editor.Note);
}

// Undo and redo go back to the glyph and the cursor of the change.
void UndoRedoKey(bool undo) {
  const FontChange* change = undo ? UndoChange(Editor.History, FontBuffer, MatrixHeight)
                                  : RedoChange(Editor.History, FontBuffer, MatrixHeight);
  if (change == nullptr) {
    Editor.Note = undo ? "Nothing to undo." : "Nothing to redo.";
    return;
  }
  Editor.Glyph = change->First;
  Editor.Row = change->Row;
  Editor.Column = change->Column;
  KeepCursorRowInBand();
  const GlyphRange range{change->First, static_cast<uint16_t>(change->Before.size() / MatrixHeight)};
  Editor.Note = (undo ? "Undone: " : "Redone: ") + RangeText(range);
}

// The clipboard's glyphs from the current one on, as many as the font has room for.
void PasteKey() {
  const uint16_t count = ClipboardCount();
  if (count == 0) {
    Editor.Note = "The clipboard is|empty.";
    return;
  }
  const GlyphRange range = PasteRange(Editor.Glyph);
  ChangeGlyphs(range, [] { PasteGlyphs(FontBuffer, MatrixHeight, Editor.Glyph); });
  Editor.Note = range.Count < count ? "Pasted " + std::to_string(range.Count) + " of " + std::to_string(count) + "."
                                    : "Pasted: " + RangeText(range);
  if (Clipboard.Height != MatrixHeight)
    Editor.Note += "|from " + std::to_string(Clipboard.Height) + " to " + std::to_string(MatrixHeight) + " rows";
  else if (range.Count < count)
    Editor.Note += "|255 is the last.";
}

// The glyphs as last read or saved.
void RevertKey(GlyphRange range) {
  const bool changed = ChangeGlyphs(range, [range] {
    const auto from = Editor.SavedFont.begin() + static_cast<ptrdiff_t>(size_t{range.First} * MatrixHeight);
    std::copy(from, from + static_cast<ptrdiff_t>(size_t{range.Count} * MatrixHeight),
              FontBuffer.begin() + static_cast<ptrdiff_t>(size_t{range.First} * MatrixHeight));
  });
  Editor.Note = changed ? "Back as saved." : "Already as saved.";
}

struct TransformKey {
  uint8_t Letter;
  GlyphTransform Transform;
};
constexpr TransformKey TransformKeys[] = {
    {'W', ShiftUp},    {'A', ShiftLeft},  {'S', ShiftDown},   {'D', ShiftRight},
    {'H', FlipAcross}, {'F', FlipUpDown}, {'I', InvertGlyph}, {'Z', ClearGlyph},
};

// The letters, in either case; the transforms and revert act on the marked range.
void EditorLetter(uint8_t letter) {
  const GlyphRange range = MarkedRange(Editor.Mark, Editor.Glyph);
  for (const TransformKey& t : TransformKeys)
    if (t.Letter == letter) {
      ChangeGlyphs(range, [&] { TransformGlyphs(FontBuffer, MatrixHeight, range, t.Transform); });
      return;
    }
  switch (letter) {
    case 'U': UndoRedoKey(true); return;
    case 'R': UndoRedoKey(false); return;
    case 'M': Editor.Note = ToggleMark(Editor.Mark, Editor.Glyph); return;
    case 'C': Editor.Note = CopyMarked(FontBuffer, MatrixHeight, Editor.Mark, Editor.Glyph); return;
    case 'V': PasteKey(); return;
    case 'E': RevertKey(range); return;
    case 'G': AskGlyph(Editor.Glyph); break;
    case 'T': PreviewFont(FontBuffer, MatrixHeight, Editor.FileName); break;
    default: return;
  }
  // The box or the preview drew over the editor.
  DrawEditorFrame(Editor.FileName);
}

// The pixel of the grid under a screen cell of the mouse (0-based); false off the grid.
bool PixelUnder(const MouseEvent& event, uint8_t& row, uint8_t& column) {
  const int x = event.Column + 1 - GridLeft;
  const int y = event.Row + 1 - (GridTop + 2);
  if (x < 0 || x >= 8 || y < 0 || y >= GridRows()) return false;
  column = static_cast<uint8_t>(x + 1);
  row = static_cast<uint8_t>(Editor.BandTop + y + 1);
  return true;
}

void EndStroke() {
  if (!Editor.Painting) return;
  Editor.Painting = false;
  CloseChange(Editor.History, FontBuffer, MatrixHeight);
}

// The stroke goes on to the cell through every cell between, since a quick mouse
// leaves cells out; each takes the value of the stroke's first pixel.
void PaintTo(uint8_t row, uint8_t column) {
  const int rows = row - Editor.PaintRow, columns = column - Editor.PaintColumn;
  const int steps = std::max(std::abs(rows), std::abs(columns));
  for (int i = 1; i <= steps; ++i) {
    Editor.Row = static_cast<uint8_t>(Editor.PaintRow + std::lround(double(rows) * i / steps));
    Editor.Column = static_cast<uint8_t>(Editor.PaintColumn + std::lround(double(columns) * i / steps));
    if (Editor.PaintValue) FontBuffer[CursorByte()] |= CursorMask();
    else FontBuffer[CursorByte()] &= static_cast<uint8_t>(~CursorMask());
  }
  Editor.PaintRow = row;
  Editor.PaintColumn = column;
}

// A press on a pixel flips it and starts a stroke, moves paint on, the release ends
// it: one change. The wheel steps through the glyphs as PgUp and PgDn do.
void EditorMouse(const MouseEvent& event) {
  uint8_t row = 0, column = 0;
  switch (event.Action) {
    case MouseWheelUp:
    case MouseWheelDown:
      EndStroke();
      Editor.Glyph = static_cast<uint8_t>(Editor.Glyph + (event.Action == MouseWheelUp ? 1 : -1));
      return;
    case MousePress:
      EndStroke();
      if (!PixelUnder(event, row, column)) return;
      Editor.Row = row;
      Editor.Column = column;
      OpenChange(Editor.History, FontBuffer, MatrixHeight, {Editor.Glyph, 1}, row, column);
      InvertPixel();
      Editor.Painting = true;
      Editor.PaintValue = (FontBuffer[CursorByte()] & CursorMask()) != 0;
      Editor.PaintRow = row;
      Editor.PaintColumn = column;
      return;
    case MouseMove:
    case MouseRelease:
      if (Editor.Painting && PixelUnder(event, row, column)) PaintTo(row, column);
      if (event.Action == MouseRelease) EndStroke();
      return;
  }
}

void EditorKey(uint8_t scan) {
  switch (scan) {
    case ScanF1: ShowHelp(HelpEditor); break;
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
  Editor.Mark = GlyphMark{false, 0};
  Editor.Note.clear();
  Editor.Painting = false;
  Editor.History = EditHistory{};
  Editor.BandTop = 0;
  DrawEditorFrame(Editor.FileName);
  MouseSetEvents(true);
  bool leave = false;
  do {
    DrawGlyphCells();
    DrawEditorFields();
    PlaceCursorOnCell();
    UnsavedWorkFlag = FontBuffer == Editor.SavedFont ? 0 : 1;
    MouseEvent event{};
    if (ReadMouseEvent(event)) {
      EditorMouse(event);
      continue;
    }
    EndStroke();
    Editor.Note.clear();
    LastKey = ReadKeyCode();
    if (LastKey == KeySpace) ChangeGlyphs({Editor.Glyph, 1}, InvertPixel);
    else if (LastKey == 0) EditorKey(ReadKeyCode());
    else if (LastKey == KeyEsc) leave = ConfirmLeave();
    // Letters in either case (Ctrl+C is the break and shifted arrows do not reach a terminal).
    else EditorLetter(AsciiUpper(LastKey));
    // What the mouse did over a box or the preview was not meant for the grid.
    MouseSetEvents(true);
  } while (!leave);
  MouseSetEvents(false);
  UnsavedWorkFlag = 0;
  HideCursor();
  ResetScreen();
  FontBuffer = {};
  Editor.SavedFont = {};
  Editor.History = EditHistory{};
}

}  // namespace

// The one place that draws the band of the glyph's rows.
void DrawGlyphCells() {
  HideCursor();
  for (int i = 0; i < GridRows(); ++i) {
    MoveCursor(GridLeft, GridTop + 2 + i);
    uint8_t b = FontBuffer[static_cast<size_t>(Editor.Glyph) * MatrixHeight + Editor.BandTop + i];
    WriteText(BitPattern(b, ' ', FullBlock));
  }
  ShowCursor();
}

void DrawEditorFrame(std::string_view name) {
  SetWindow(1, 1, 80, 25);
  DrawFontHeader(name);
  DrawGridFrame(GridLeft, GridTop, Editor.BandTop);
  MoveCursor(3, 24);
  WriteMarkup("~F2~  - Save");
  MoveCursor(3, 25);
  WriteMarkup("~F3~  - Save as . . .");
  MoveCursor(59, 23);
  WriteMarkup("~ESC~ - Exit to menu");
  // F1's box leads on to a page of the letter keys and the mouse.
  MoveCursor(66, 25);
  WriteMarkup("~F1~ - More keys");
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
    if (ReadFontFile(name, true) != FontRead) return;
    KeepFontOrigin(name);
  }
  RunEditor(name);
}

void EditNewFont(uint8_t height) {
  StartNewFont(height);
  RunEditor(NewFontName);
}
