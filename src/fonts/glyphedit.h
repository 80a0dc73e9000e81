#pragma once
// What the editor does to glyphs beyond one pixel: the transforms, the clipboard that
// carries glyphs from font to font for the whole run, and the history of changes
// behind undo and redo. The glyphs are those of a table of 256 glyphs of one height.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

// Glyphs First to First + Count - 1 (Count 1 to 256, never past glyph 255).
struct GlyphRange {
  uint8_t First;
  uint16_t Count;
};

enum GlyphTransform : uint8_t {
  ShiftUp,     // rows roll up: the top row comes round at the bottom
  ShiftDown,
  ShiftLeft,   // columns roll left: the leftmost comes round at the right
  ShiftRight,
  FlipAcross,  // left and right change places
  FlipUpDown,  // top and bottom change places
  InvertGlyph,
  ClearGlyph,
};

// The transform on every glyph of the range.
void TransformGlyphs(std::vector<uint8_t>& font, uint8_t height, GlyphRange range, GlyphTransform transform);

// The row (0-based) a font's capitals stand on: the lowest row of ink that most of A
// to Z share (the lower one of a tie); the last row when they have no ink.
int FontBaseline(const std::vector<uint8_t>& font, uint8_t height);

// The clipboard: Count glyphs of Height rows, empty at first (Height 0), with the
// baseline of the font they came from.
struct GlyphClipboard {
  uint8_t Height = 0;
  std::vector<uint8_t> Rows;
  int Baseline = 0;
};
extern GlyphClipboard Clipboard;
uint16_t ClipboardCount();
void CopyGlyphs(const std::vector<uint8_t>& font, uint8_t height, GlyphRange range);
// The glyphs a paste at glyph first changes: the clipboard's, as many as the font
// has from first on.
GlyphRange PasteRange(uint8_t first);

// What glyphs pasted into a font of another height keep in place: their top rows,
// their middle (an odd row left over goes to the bottom), their bottom rows, or
// their font's baseline on this font's.
enum FitAnchor : uint8_t { AnchorTop, AnchorCentre, AnchorBottom, AnchorBaseline };
inline constexpr int FitAnchorCount = 4;
std::string_view AnchorName(FitAnchor anchor);
// Puts the clipboard's glyphs at the paste range. Between heights their rows are
// fitted to the font's height about the anchor; at the same height they come as copied.
void PasteGlyphs(std::vector<uint8_t>& font, uint8_t height, uint8_t first, FitAnchor anchor);

// One change of the font: the rows of its glyphs before and after, and where the
// edit cursor stood, so that undo and redo go back there.
struct FontChange {
  uint8_t First;
  std::vector<uint8_t> Before;
  std::vector<uint8_t> After;
  uint8_t Row;
  uint8_t Column;
};

// The oldest changes are let go beyond this many.
inline constexpr size_t UndoLevels = 1000;

// The changes of one font, as long as it is edited (a new history for every font).
struct EditHistory {
  std::deque<FontChange> Changes;
  size_t Done = 0;   // Changes[0 .. Done) are in the font; the rest can be redone
  bool Open = false;
  FontChange Pending;  // the change being made, between OpenChange and CloseChange
};

// Before a change of the range: keeps its rows and the cursor.
void OpenChange(EditHistory& history, const std::vector<uint8_t>& font, uint8_t height, GlyphRange range, uint8_t row,
                uint8_t column);
// After it: records it unless it left the rows as they were, and drops what could be
// redone. True when something was recorded.
bool CloseChange(EditHistory& history, const std::vector<uint8_t>& font, uint8_t height);
// Take back the last change or make the next undone one again: the change applied,
// or nullptr when there is none.
const FontChange* UndoChange(EditHistory& history, std::vector<uint8_t>& font, uint8_t height);
const FontChange* RedoChange(EditHistory& history, std::vector<uint8_t>& font, uint8_t height);
