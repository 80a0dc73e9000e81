// Transforms, the clipboard and the change history of the editor.
#include "fonts/glyphedit.h"

#include <algorithm>
#include <cstddef>

#include "fontrules/glyphfit.h"

GlyphClipboard Clipboard;

namespace {

uint8_t RollLeft(uint8_t b) { return static_cast<uint8_t>(b << 1 | b >> 7); }
uint8_t RollRight(uint8_t b) { return static_cast<uint8_t>(b >> 1 | b << 7); }

uint8_t Mirror(uint8_t b) {
  uint8_t m = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) m = static_cast<uint8_t>(m | 0x80 >> i);
  return m;
}

void TransformRows(uint8_t* rows, uint8_t height, GlyphTransform transform) {
  uint8_t* end = rows + height;
  switch (transform) {
    case ShiftUp: std::rotate(rows, rows + 1, end); break;
    case ShiftDown: std::rotate(rows, end - 1, end); break;
    case ShiftLeft: std::transform(rows, end, rows, RollLeft); break;
    case ShiftRight: std::transform(rows, end, rows, RollRight); break;
    case FlipAcross: std::transform(rows, end, rows, Mirror); break;
    case FlipUpDown: std::reverse(rows, end); break;
    case InvertGlyph: std::transform(rows, end, rows, [](uint8_t b) { return static_cast<uint8_t>(~b); }); break;
    case ClearGlyph: std::fill(rows, end, 0); break;
  }
}

size_t RangeStart(GlyphRange range, uint8_t height) { return size_t{range.First} * height; }
size_t RangeSize(GlyphRange range, uint8_t height) { return size_t{range.Count} * height; }

std::vector<uint8_t> RangeRows(const std::vector<uint8_t>& font, uint8_t height, GlyphRange range) {
  auto from = font.begin() + static_cast<std::ptrdiff_t>(RangeStart(range, height));
  return {from, from + static_cast<std::ptrdiff_t>(RangeSize(range, height))};
}

void PutRows(std::vector<uint8_t>& font, uint8_t height, uint8_t first, const std::vector<uint8_t>& rows) {
  std::copy(rows.begin(), rows.end(), font.begin() + static_cast<std::ptrdiff_t>(size_t{first} * height));
}

}  // namespace

void TransformGlyphs(std::vector<uint8_t>& font, uint8_t height, GlyphRange range, GlyphTransform transform) {
  if (height == 0) return;
  for (uint16_t i = 0; i < range.Count; ++i)
    TransformRows(font.data() + (size_t{range.First} + i) * height, height, transform);
}

uint16_t ClipboardCount() {
  return Clipboard.Height == 0 ? 0 : static_cast<uint16_t>(Clipboard.Rows.size() / Clipboard.Height);
}

void CopyGlyphs(const std::vector<uint8_t>& font, uint8_t height, GlyphRange range) {
  Clipboard.Height = height;
  Clipboard.Rows = RangeRows(font, height, range);
}

GlyphRange PasteRange(uint8_t first) {
  return {first, static_cast<uint16_t>(std::min<int>(ClipboardCount(), 256 - first))};
}

void PasteGlyphs(std::vector<uint8_t>& font, uint8_t height, uint8_t first) {
  const GlyphRange range = PasteRange(first);
  FitGlyphs(Clipboard.Rows.data(), Clipboard.Height, font.data() + RangeStart(range, height), height, range.Count);
}

void OpenChange(EditHistory& history, const std::vector<uint8_t>& font, uint8_t height, GlyphRange range, uint8_t row,
                uint8_t column) {
  history.Pending = FontChange{range.First, RangeRows(font, height, range), {}, row, column};
  history.Open = true;
}

bool CloseChange(EditHistory& history, const std::vector<uint8_t>& font, uint8_t height) {
  if (!history.Open) return false;
  history.Open = false;
  FontChange& change = history.Pending;
  const GlyphRange range{change.First, static_cast<uint16_t>(height == 0 ? 0 : change.Before.size() / height)};
  change.After = RangeRows(font, height, range);
  if (change.After == change.Before) return false;
  history.Changes.resize(history.Done);
  history.Changes.push_back(std::move(change));
  if (history.Changes.size() > UndoLevels) history.Changes.pop_front();
  history.Done = history.Changes.size();
  return true;
}

const FontChange* UndoChange(EditHistory& history, std::vector<uint8_t>& font, uint8_t height) {
  if (history.Done == 0) return nullptr;
  const FontChange& change = history.Changes[--history.Done];
  PutRows(font, height, change.First, change.Before);
  return &change;
}

const FontChange* RedoChange(EditHistory& history, std::vector<uint8_t>& font, uint8_t height) {
  if (history.Done == history.Changes.size()) return nullptr;
  const FontChange& change = history.Changes[history.Done++];
  PutRows(font, height, change.First, change.After);
  return &change;
}
