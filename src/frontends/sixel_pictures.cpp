// The picture as sixel pictures, from the encoder in its module: in pieces no larger
// than the terminal takes, over cells cleared of older pictures.
// Ref: DEC VT330/VT340 sixel graphics.
#include <algorithm>
#include <string>

#include "frontends/frontends_internal.h"
#include "frontends/graphics_internal.h"
#include "host/optional.h"

// Opens the sixel module on first use; nullptr with the reason in error.
const SixelModule* LoadSixel(std::string& error) {
  static OptionalLibrary library = {ModuleBesideProgram(GLYF_SIXEL_MODULE)};
  static void* table = nullptr;
  const LoadedSymbol symbols[] = {SymbolSlot(SixelModuleSymbol, table)};
  return LoadOptionalLibrary(library, symbols, error) ? static_cast<const SixelModule*>(table) : nullptr;
}

namespace {

// Leaves the terminal no older sixel picture under the cells of terminal rows first
// to end - 1 and columns from to to - 1. xterm keeps each picture apart, and when it
// has no room for another it drops one (the highest on the screen, however new),
// under which an older one then shows again wherever the window is uncovered. Text
// written over a picture's cells erases it there (erasing the characters does not, in
// xterm), and erasing the screen erases every picture. Curses has blanks there.
void EraseUnderSixel(int first, int end, int from, int to) {
  if (first == 0 && end == Gfx.Layout.Rows && from == 0 && to == Gfx.Layout.Columns) {
    Gfx.Output += "\x1b[2J";
    return;
  }
  for (int row = first; row < end; ++row) {
    Gfx.Output += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(from + 1) + "H";
    Gfx.Output.append(static_cast<size_t>(to - from), ' ');
  }
}

}  // namespace

bool AppendSixelRows(int first, int end, int from, int to) {
  EraseUnderSixel(first, end, from, to);
  uint8_t palette[16 * 3];
  for (int i = 0; i < 16; ++i) {
    palette[i * 3] = PcPalette[i].R;
    palette[i * 3 + 1] = PcPalette[i].G;
    palette[i * 3 + 2] = PcPalette[i].B;
  }
  const PictureLayout& l = Gfx.Layout;
  const int rows = Gfx.MaxHeight > 0 ? std::max(Gfx.MaxHeight / l.CellHeight, 1) : ScreenRows;
  const int columns = Gfx.MaxWidth > 0 ? std::max(Gfx.MaxWidth / l.CellWidth, 1) : ScreenColumns;
  for (int top = first; top < end; top += rows)
    for (int left = from; left < to; left += columns) {
      const int bottom = std::min(top + rows, end), right = std::min(left + columns, to);
      FillBand(top, bottom, left, right);
      Gfx.Output += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(left + 1) + "H";
      if (!Gfx.Sixel->Encode(Gfx.Band.data(), (right - left) * l.CellWidth, (bottom - top) * l.CellHeight, palette,
                             16, Gfx.Output))
        return false;
    }
  return true;
}
