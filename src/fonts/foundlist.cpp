// F3 on a file that is no font: the fonts found inside it, one row each, with a few
// glyphs of the highlighted one drawn in half blocks; Enter views it as FILE#N.
#include <algorithm>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "formats/fontfind.h"
#include "formats/foundsource.h"
#include "state/state.h"
#include "toolkit/keycodes.h"
#include "toolkit/toolkit.h"

namespace {

// The list's rows on the screen, and the first row of the drawing under it (a glyph
// of 32 rows takes 16).
constexpr int ListTop = 3, ListRows = 6, PictureTop = 9;
// Letters and digits, a box-drawing cross and a shade: enough to know a font by.
constexpr int PictureCodes[] = {'A', 'a', 'B', 'g', '5', '@', 0xC5, 0xB2};

// The file as far as the finder searches; false when it cannot be opened or read (said).
bool ReadContainer(std::string_view name, std::vector<uint8_t>& bytes) {
  DosHandle handle;
  if (DosOpen(name, DosReadOnlyAccess, handle) != DosOk) {
    ShowMessage("Error opening file ", name, ".");
    return false;
  }
  uint32_t size = 0, position = 0, done = 0;
  CheckDos(DosSeek(handle, 0, DosSeekEnd, size));
  bytes.resize(std::min(size, MostSearchedBytes));
  CheckDos(DosSeek(handle, 0, DosSeekStart, position));
  CheckDos(DosRead(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), done));
  CheckDos(DosClose(handle));
  bytes.resize(done);
  return true;
}

void DrawListRow(const FoundFont& font, size_t number, bool highlighted) {
  SetBackground(highlighted ? 7 : 1);
  SetTextColor(highlighted ? 0 : 15);
  std::string line = " #" + std::to_string(number) + "  " + OffsetText(font.Offset) + "  " + FoundShapeText(font) +
                     "  " + std::to_string(font.Score) + "%  " + font.Reason;
  line.resize(78, ' ');
  WriteText(line);
}

// Two glyph rows to a screen row: upper and lower half blocks.
void DrawPicture(const std::vector<uint8_t>& glyphs, uint32_t height) {
  SetBackground(1);
  SetTextColor(15);
  for (uint32_t r = 0; r < 16; ++r) {
    MoveCursor(2, PictureTop + static_cast<int>(r));
    std::string line;
    if (2 * r < height)
      for (int code : PictureCodes) {
        const uint8_t top = glyphs[static_cast<size_t>(code) * height + 2 * r];
        const uint8_t bottom = 2 * r + 1 < height ? glyphs[static_cast<size_t>(code) * height + 2 * r + 1] : 0;
        for (int bit = 7; bit >= 0; --bit) {
          const bool up = (top >> bit & 1) != 0, down = (bottom >> bit & 1) != 0;
          line += static_cast<char>(up && down ? 0xDB : up ? 0xDF : down ? 0xDC : ' ');
        }
        line += "  ";
      }
    line.resize(78, ' ');
    WriteText(line);
  }
}

void DrawFoundList(std::string_view name, const std::vector<FoundFont>& found, size_t current, size_t first,
                   const std::vector<uint8_t>& bytes) {
  SetWindow(1, 1, 80, 25);
  SetBackground(1);
  SetTextColor(15);
  MoveCursor(2, 1);
  std::string title = "Fonts inside " + ShownFilePath(name) + ": " + std::to_string(found.size());
  title.resize(78, ' ');
  WriteText(title);
  for (int row = 0; row < ListRows; ++row) {
    MoveCursor(2, ListTop + row);
    const size_t n = first + static_cast<size_t>(row);
    if (n < found.size()) DrawListRow(found[n], n + 1, n == current);
    else WriteText(std::string(78, ' '));
  }
  std::vector<uint8_t> glyphs;
  ReadFoundFont(bytes, found[current], glyphs);
  DrawPicture(glyphs, found[current].Height);
  ResetHighlight();
  MoveCursor(3, 25);
  WriteMarkup("~\x18\x19~ - Choose   ~\x11\xC4\xD9~ - View   ~ESC~ - Exit to menu");
}

}  // namespace

void ListFoundFonts(std::string_view name) {
  RedrawFlag = 1;
  std::vector<uint8_t> bytes;
  if (!ReadContainer(name, bytes)) return;
  std::vector<FoundFont> found;
  // A program is run on the emulated PC, so a loader gives the fonts it loads, as glyffind lists them.
  FindFonts(bytes, found, IsProgramName(name));
  if (found.empty()) {
    ShowMessage("No font found in ", name, ".");
    return;
  }
  size_t current = 0, first = 0;
  ResetScreen();
  SetWindow(1, 1, 80, 25);
  SetBackground(1);
  ClearWindow();
  for (;;) {
    first = std::clamp(first, current + 1 > ListRows ? current + 1 - ListRows : 0, current);
    DrawFoundList(name, found, current, first, bytes);
    LastKey = ReadKeyCode();
    if (LastKey == KeyEsc) break;
    if (LastKey == KeyEnter) {
      FoundSource chosen;
      chosen.File = name;
      chosen.Number = static_cast<uint32_t>(current + 1);
      ViewFont(FoundSourceName(chosen, name));
      SetWindow(1, 1, 80, 25);
      SetBackground(1);
      ClearWindow();
      continue;
    }
    if (LastKey != 0) continue;
    switch (ReadKeyCode()) {
      case ScanUp: current -= current > 0 ? 1 : 0; break;
      case ScanDown: current += current + 1 < found.size() ? 1 : 0; break;
      case ScanHome: current = 0; break;
      case ScanEnd: current = found.size() - 1; break;
      default: break;
    }
  }
  ResetScreen();
}
