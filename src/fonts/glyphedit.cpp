// Transforms, the clipboard and the change history of the editor.
#include "fonts/glyphedit.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fontrules/glyphfit.h"

// Shared by every font the editor opens in one run; a Height of 0 marks it empty, which
// ClipboardCount relies on.
GlyphClipboard Clipboard;

namespace {

// The top bit comes round to bit 0: 0x81 becomes 0x03.
uint8_t RollLeft(uint8_t b) { return static_cast<uint8_t>(b << 1 | b >> 7); }
// Bit 0 comes round to the top: 0x81 becomes 0xC0.
uint8_t RollRight(uint8_t b) { return static_cast<uint8_t>(b >> 1 | b << 7); }

// Bit i moves to bit 7 - i, so 0x0F becomes 0xF0.
uint8_t Mirror(uint8_t b) {
  uint8_t m = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) m = static_cast<uint8_t>(m | 0x80 >> i);
  return m;
}

// Works in place on the height rows of one glyph; rows + 1 and end - 1 need height of at least 1,
// which TransformGlyphs ensures.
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

// Byte offset and length of a range, computed in size_t so that glyph 255 at 32 rows (8160) does
// not overflow: First 65 at height 16 starts at byte 1040.
size_t RangeStart(GlyphRange range, uint8_t height) { return size_t{range.First} * height; }
size_t RangeSize(GlyphRange range, uint8_t height) { return size_t{range.Count} * height; }

// Copies the range out; the font must hold 256 * height bytes and the range must stay within glyph
// 255.
std::vector<uint8_t> RangeRows(const std::vector<uint8_t>& font, uint8_t height, GlyphRange range) {
  auto from = font.begin() + static_cast<std::ptrdiff_t>(RangeStart(range, height));
  return {from, from + static_cast<std::ptrdiff_t>(RangeSize(range, height))};
}

// The length of rows decides how many glyphs are overwritten from glyph first on.
void PutRows(std::vector<uint8_t>& font, uint8_t height, uint8_t first, const std::vector<uint8_t>& rows) {
  std::copy(rows.begin(), rows.end(), font.begin() + static_cast<std::ptrdiff_t>(size_t{first} * height));
}

}  // namespace

void TransformGlyphs(std::vector<uint8_t>& font, uint8_t height, GlyphRange range, GlyphTransform transform) {
  // With no rows there is nothing to change, and TransformRows would form pointers before the
  // table.
  if (height == 0) return;
  for (uint16_t i = 0; i < range.Count; ++i)
    TransformRows(font.data() + (size_t{range.First} + i) * height, height, transform);
}

uint16_t ClipboardCount() {
  // Whole glyphs held; the Height test avoids a division by zero on an empty clipboard.
  return Clipboard.Height == 0 ? 0 : static_cast<uint16_t>(Clipboard.Rows.size() / Clipboard.Height);
}

// Each capital counts once, on the lowest row that has ink; capitals with no ink add nothing.
int FontBaseline(const std::vector<uint8_t>& font, uint8_t height) {
  std::array<int, 256> lowest{};  // how many capitals have their lowest ink on each row
  for (int g = 'A'; g <= 'Z'; ++g)
    for (int r = height - 1; r >= 0; --r)
      if (font[size_t(g) * height + size_t(r)] != 0) {
        ++lowest[size_t(r)];
        break;
      }
  int baseline = height - 1;
  for (int r = 0; r < height; ++r)
    if (lowest[size_t(r)] > 0 && lowest[size_t(r)] >= lowest[size_t(baseline)]) baseline = r;
  return baseline;
}

void CopyGlyphs(const std::vector<uint8_t>& font, uint8_t height, GlyphRange range) {
  Clipboard.Height = height;
  Clipboard.Rows = RangeRows(font, height, range);
  // The source font's baseline is kept for a later paste anchored on baselines.
  Clipboard.Baseline = FontBaseline(font, height);
}

GlyphRange PasteRange(uint8_t first) {
  // Clipped at glyph 255: first 250 with 10 glyphs held gives a Count of 6.
  return {first, static_cast<uint16_t>(std::min<int>(ClipboardCount(), 256 - first))};
}

std::string_view AnchorName(FitAnchor anchor) {
  constexpr std::string_view Names[FitAnchorCount] = {"top", "centre", "bottom", "baseline"};
  // The anchor must be below FitAnchorCount.
  return Names[anchor];
}

void PasteGlyphs(std::vector<uint8_t>& font, uint8_t height, uint8_t first, FitAnchor anchor) {
  const GlyphRange range = PasteRange(first);
  // The clipboard's rows passed over at the top (blank rows added there when negative);
  // the font's baseline is taken before the paste changes its capitals.
  const int32_t extra = int32_t{Clipboard.Height} - height;
  int32_t skip = 0;
  // Clipboard 16 rows into a font of 8: centre skips 4, bottom 8; a baseline of 12 onto one of 6
  // skips 6. Equal heights skip nothing for any anchor.
  if (extra != 0) switch (anchor) {
      case AnchorTop: break;
      case AnchorCentre: skip = extra / 2; break;
      case AnchorBottom: skip = extra; break;
      case AnchorBaseline: skip = Clipboard.Baseline - FontBaseline(font, height); break;
    }
  FitGlyphs(Clipboard.Rows.data(), Clipboard.Height, font.data() + RangeStart(range, height), height, range.Count,
            skip);
}

void OpenChange(EditHistory& history, const std::vector<uint8_t>& font, uint8_t height, GlyphRange range, uint8_t row,
                uint8_t column) {
  // A second call before CloseChange replaces the pending change.
  history.Pending = FontChange{range.First, RangeRows(font, height, range), {}, row, column};
  history.Open = true;
}

bool CloseChange(EditHistory& history, const std::vector<uint8_t>& font, uint8_t height) {
  if (!history.Open) return false;
  history.Open = false;
  FontChange& change = history.Pending;
  // The glyph count comes back from the saved rows, so height must be the one OpenChange used.
  const GlyphRange range{change.First, static_cast<uint16_t>(height == 0 ? 0 : change.Before.size() / height)};
  change.After = RangeRows(font, height, range);
  if (change.After == change.Before) return false;
  // A new change drops every undone one, so redo then has nothing left.
  history.Changes.resize(history.Done);
  history.Changes.push_back(std::move(change));
  if (history.Changes.size() > UndoLevels) history.Changes.pop_front();
  history.Done = history.Changes.size();
  return true;
}

const FontChange* UndoChange(EditHistory& history, std::vector<uint8_t>& font, uint8_t height) {
  if (history.Done == 0) return nullptr;
  // The returned pointer points into Changes; keep it only until the history changes again.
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
