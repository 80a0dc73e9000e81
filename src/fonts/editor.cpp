// The font editor: one glyph of the font buffer as a grid of pixel cells, a cursor
// over them, Space or a click to invert a pixel, F2 and F3 to save; the letters undo
// and redo, copy and paste, transform, go to a glyph and preview the font. Beside the
// grid the glyph and its neighbours show at their real size, and K shows the glyph
// as last saved.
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

// A new font of the given glyphs and height.
void StartNewFont(std::vector<uint8_t> glyphs, uint8_t height) {
  MatrixHeight = height;
  FontBuffer = std::move(glyphs);
  Editor.Origin = FontOrigin{};
}

std::vector<uint8_t> BlankGlyphs(uint8_t height) { return std::vector<uint8_t>(256u * height, 0); }

// The name gives a new font only while no such file exists; a real NONAME.FNT is edited.
bool NewFontFileExists() {
  DosSearch found;
  return DosFindFirst(NewFontName, DosAttrHidden | DosAttrSystem, found) == DosOk;
}

// The grid's place: pixel cells from column GridLeft, glyph row r of the band
// (0-based, from Editor.BandTop) on screen row GridTop + 2 + r.
constexpr int GridLeft = 30, GridTop = 3;
// K's grid of the glyph as saved: the same band of rows, framed from column SavedLeft - 1.
constexpr int SavedLeft = 48;

// The real size goes through the character generator, the one thing every front end
// draws a cell from (the window, terminal pictures, the Linux console's font, the PNG
// dump): the glyphs go into codes that no screen of the editor writes, its frame,
// boxes and help included, and the sample writes those codes. Code page 437 has
// arrows and symbols there. A second font block would not do: the console and the
// terminal know one font. Codes from SampleFirst on hold the glyph two before the
// current one to two after it, then the glyph as saved.
constexpr uint8_t SampleFirst = 0x12;
constexpr int SampleGlyphs = 5;
constexpr int SampleCodes = SampleGlyphs + 1;
// The sample's place: column SampleLeft on row SampleRow, the saved glyph under the current one.
constexpr int SampleLeft = 14, SampleRow = 9;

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
  std::string anchor(AnchorName(Editor.Anchor));
  anchor.resize(8, ' ');
  MoveCursor(14, 7);
  WriteText(anchor);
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
  ChangeGlyphs(range, [] { PasteGlyphs(FontBuffer, MatrixHeight, Editor.Glyph, Editor.Anchor); });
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
    case 'N': Editor.Anchor = static_cast<FitAnchor>((Editor.Anchor + 1) % FitAnchorCount); return;
    // The saved grid's frame comes and goes with the screen.
    case 'K': Editor.Compare = !Editor.Compare; break;
    case 'G': AskGlyph(Editor.Glyph); break;
    case 'T': PreviewFont(FontBuffer, MatrixHeight, Editor.FileName); break;
    default: return;
  }
  // The box or the preview drew over the editor, or K changed it.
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

// The glyph and its neighbours in the font as edited, at their real size, the
// current one in high intensity; with K, the glyph as saved under it.
void DrawTrueSize() {
  std::vector<uint8_t> glyphs;
  const auto append = [&glyphs](const std::vector<uint8_t>& font, uint8_t glyph) {
    const auto from = font.begin() + static_cast<ptrdiff_t>(size_t{glyph} * MatrixHeight);
    glyphs.insert(glyphs.end(), from, from + MatrixHeight);
  };
  for (int i = 0; i < SampleGlyphs; ++i)
    append(FontBuffer, static_cast<uint8_t>(Editor.Glyph + i - SampleGlyphs / 2));
  append(Editor.SavedFont, Editor.Glyph);
  PutGlyphsAtCodes(glyphs.data(), MatrixHeight, SampleFirst, SampleCodes);
  for (int i = 0; i < SampleGlyphs; ++i) {
    if (i == SampleGlyphs / 2) HighIntensity();
    VideoPutCell(SampleLeft - 1 + i, SampleRow - 1, static_cast<uint8_t>(SampleFirst + i), Console.TextAttr);
    LowIntensity();
  }
  if (Editor.Compare) {
    HighIntensity();
    VideoPutCell(SampleLeft - 1 + SampleGlyphs / 2, SampleRow, SampleFirst + SampleGlyphs, Console.TextAttr);
    LowIntensity();
  }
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
  Editor.Anchor = AnchorTop;
  Editor.Compare = false;
  const auto held = Video.CharGen.begin() + SampleFirst * MaxGlyphRows;
  Editor.HeldCodes.assign(held, held + SampleCodes * MaxGlyphRows);
  DrawEditorFrame(Editor.FileName);
  MouseSetEvents(true);
  bool leave = false;
  do {
    DrawGlyphCells();
    DrawTrueSize();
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
  PutGlyphsAtCodes(Editor.HeldCodes.data(), MaxGlyphRows, SampleFirst, SampleCodes);
  FontBuffer = {};
  Editor.SavedFont = {};
  Editor.History = EditHistory{};
}

}  // namespace

// The one place that draws the band of the glyph's rows, and with K the same rows as saved.
void DrawGlyphCells() {
  HideCursor();
  const auto drawRow = [](const std::vector<uint8_t>& font, int left, int i) {
    MoveCursor(left, GridTop + 2 + i);
    uint8_t b = font[static_cast<size_t>(Editor.Glyph) * MatrixHeight + Editor.BandTop + i];
    WriteText(BitPattern(b, ' ', FullBlock));
    if (left == GridLeft) DrawNinthDot(left + MatrixWidth + 1, GridTop + 2 + i, Editor.Glyph, b);
  };
  for (int i = 0; i < GridRows(); ++i) {
    drawRow(FontBuffer, GridLeft, i);
    if (Editor.Compare) drawRow(Editor.SavedFont, SavedLeft, i);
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
  // N: what a paste from a font of another height keeps in place.
  MoveCursor(5, 7);
  WriteText("Fit    :");
  MoveCursor(5, SampleRow);
  WriteText("True   :");
  if (!Editor.Compare) return;
  MoveCursor(5, SampleRow + 1);
  WriteText("Saved  :");
  MoveCursor(SavedLeft + 1, GridTop);
  WriteText("Saved");
  SetTextColor(0);
  SetBackground(7);
  DrawBox(SavedLeft - 1, GridTop + 1, SavedLeft + 8, GridTop + GridRows() + 2, SingleBox, 0);
  SetWindow(1, 1, 80, 25);
  SetTextColor(7);
  SetBackground(1);
}

void EditFont(std::string_view name) {
  if (name == NewFontName && !NewFontFileExists()) {
    // A refused file may have left any height; a new font then takes the adapter's own.
    const uint8_t height = AcceptedHeight(MatrixHeight) ? MatrixHeight : AdapterClass == ClassEga ? 14 : 16;
    StartNewFont(BlankGlyphs(height), height);
  } else {
    if (ReadFontFile(name, true) != FontRead) return;
    KeepFontOrigin(name);
  }
  RunEditor(name);
}

void EditNewFont(uint8_t height) { EditNewFontFrom(BlankGlyphs(height), height); }

void EditNewFontFrom(std::vector<uint8_t> glyphs, uint8_t height) {
  StartNewFont(std::move(glyphs), height);
  RunEditor(NewFontName);
}
