// The font viewer, and the screen pieces it shares with the editor: the font
// header, the glyph grid frame and the byte formatters.
#include <algorithm>
#include <cstdio>

#include "fonts/fonts.h"
#include "fonts/fontsave.h"
#include "fonts/glyphscreen.h"
#include "fonts/preview.h"
#include "host/dos.h"
#include "host/pc.h"
#include "state/state.h"
#include "toolkit/help.h"
#include "toolkit/keycodes.h"
#include "toolkit/paths.h"
#include "toolkit/toolkit.h"

namespace {

enum : uint8_t { Black = 0, Blue = 1, LightGrey = 7, DarkGrey = 8, White = 15 };

void BlackOnGrey() {
  SetTextColor(Black);
  SetBackground(LightGrey);
}

void GreyOnBlue() {
  SetTextColor(LightGrey);
  SetBackground(Blue);
}

void PutChar(int column, int row, uint8_t ch) {
  MoveCursor(column, row);
  WriteChar(ch);
}

// What the viewer shows: a font file is read row by row as it is shown; a font of
// another format, which must be read whole to be a font at all, is held in Table.
struct ViewedFont {
  DosHandle File = 0;
  int Header = 0;
  std::vector<uint8_t> Table;
};

// Reads and draws the shown rows of one glyph, straight from a font file.
void DrawViewerRows(const ViewedFont& font, uint8_t glyph, int top) {
  const uint32_t offset = static_cast<uint32_t>(MatrixHeight) * glyph + static_cast<uint32_t>(top);
  uint32_t position = 0;
  if (font.Table.empty())
    CheckDos(DosSeek(font.File, static_cast<int32_t>(offset + static_cast<uint32_t>(font.Header)), DosSeekStart,
                     position));
  for (int i = 0; i < GridRows(); ++i) {
    uint8_t b = 0;
    if (font.Table.empty()) ReadFileBytes(font.File, &b, 1);
    else b = font.Table[offset + static_cast<uint32_t>(i)];
    MoveCursor(11, i + 5);
    WriteText(HexByte(b) + "        " + BinByte(b) + "      " + DecByte(b));
    MoveCursor(45, i + 5);
    WriteText(BitPattern(b, 0, FullBlock));
    DrawNinthDot(45 + MatrixWidth + 1, i + 5, glyph, b);
  }
}

// Which rows a band shows, in the box's edge under the grid ("rows 1-16 of 18"),
// over a stretch of edge wide enough for the longest label.
void DrawBandLabel(int gridLeft, int row, int top) {
  constexpr int Width = 23;
  const std::string label = " rows " + std::to_string(top + 1) + "-" + std::to_string(top + GridRows()) +
                            " of " + std::to_string(MatrixHeight) + " ";
  const int left = gridLeft + MatrixWidth / 2 - Width / 2;
  MoveCursor(left, row);
  WriteText(std::string(Width, static_cast<char>(SingleBox[9])));
  MoveCursor(left + (Width - static_cast<int>(label.size())) / 2, row);
  WriteText(label);
}

void ViewerKey(uint8_t scan, const ViewedFont& font, uint8_t& glyph, int& top, std::string_view name) {
  switch (scan) {
    // A font inside another file is read whole and never written back: F3 keeps it
    // as a font file of its own.
    case ScanF3:
      if (FontKindOfName(name) != KindFound) break;
      SaveGlyphTableAs(font.Table, MatrixHeight, name);
      DrawViewerFrame(name, top);
      break;
    case ScanF1:
      ShowHelp(HelpViewer);
      DrawViewerFrame(name, top);
      break;
    case ScanUp: ++glyph; break;
    case ScanDown: --glyph; break;
    case ScanPgUp: glyph += 10; break;
    case ScanPgDn: glyph -= 10; break;
    case ScanHome: glyph = 0; break;
    case ScanEnd: glyph = 255; break;
    // Glyphs taller than the grid are shown a band of rows at a time.
    case ScanLeft:
      if (MoveGridBand(top, top - GridMaxRows)) DrawGridFrame(45, 3, top);
      break;
    case ScanRight:
      if (MoveGridBand(top, top + GridMaxRows)) DrawGridFrame(45, 3, top);
      break;
    default: break;
  }
}

// The letters that apply to a font that is only looked at: go to, mark, copy, preview.
// Copy and preview read the whole glyph table from the file anew.
void ViewerLetter(uint8_t letter, uint8_t& glyph, GlyphMark& mark, std::string& note, int top, std::string_view name) {
  std::vector<uint8_t> font;
  uint8_t height = 0;
  switch (letter) {
    case 'G': AskGlyph(glyph); break;
    case 'M': note = ToggleMark(mark, glyph); return;
    case 'C':
      if (ReadListedFont(name, font, height, true) != FontRead) break;
      note = CopyMarked(font, height, mark, glyph);
      return;
    case 'T':
      if (ReadListedFont(name, font, height, true) == FontRead) PreviewFont(font, height, name);
      break;
    default: return;
  }
  DrawViewerFrame(name, top);
}

// Up steps forward as the Up key does.
void ViewerMouse(const MouseEvent& event, uint8_t& glyph) {
  if (event.Action == MouseWheelUp) ++glyph;
  else if (event.Action == MouseWheelDown) --glyph;
}

}  // namespace

int GridRows() { return std::min<int>(MatrixHeight, GridMaxRows); }

bool MoveGridBand(int& top, int wanted) {
  int clamped = std::clamp(wanted, 0, std::max(0, MatrixHeight - GridMaxRows));
  if (clamped == top) return false;
  top = clamped;
  return true;
}

std::string HexByte(uint8_t b) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  return {Digits[b >> 4], Digits[b & 15]};
}

std::string BinByte(uint8_t b) { return BitPattern(b, '0', '1'); }

std::string DecByte(uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(b));
  return text;
}

std::string BitPattern(uint8_t b, uint8_t off, uint8_t on) {
  std::string pattern;
  for (uint8_t mask = 0x80; mask != 0; mask >>= 1) pattern += static_cast<char>((b & mask) ? on : off);
  return pattern;
}

void DrawNinthDot(int column, int row, uint8_t glyph, uint8_t bits) {
  const uint8_t attr = Console.TextAttr;
  const bool joined = glyph >= 0xC0 && glyph <= 0xDF && (bits & 1) != 0;
  SetTextColor(joined ? DarkGrey : White);
  PutChar(column, row, joined ? FullBlock : ' ');
  Console.TextAttr = attr;
}

void DrawGlyphFields(uint8_t glyph) {
  HighIntensity();
  MoveCursor(69, 6);
  WriteNumber(glyph, 3);
  MoveCursor(73, 6);
  WriteText(HexByte(glyph));
  // Codes the console takes as controls are shown as a blank.
  bool control = glyph == 0 || glyph == '\a' || glyph == '\b' || glyph == '\n' || glyph == '\r';
  PutChar(69, 7, control ? ' ' : glyph);
  LowIntensity();
}

bool GlyphOfLine(std::string_view line, uint8_t& glyph) {
  if (line.size() == 1) {
    glyph = static_cast<uint8_t>(line[0]);
    return true;
  }
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line = line.substr(first, line.find_last_not_of(' ') - first + 1);
  int32_t code = 0;
  if (!ParseNumber(line, code) || code < 0 || code > 255) return false;
  glyph = static_cast<uint8_t>(code);
  return true;
}

bool AskGlyph(uint8_t& glyph) {
  SetWindow(1, 1, 80, 25);
  SetBackground(7);
  SetTextColor(0);
  DrawBox(14, 9, 66, 14, SingleBox, 0);
  ClearWindow();
  ResetHighlight();
  SetMarkupMode(ColourMode);
  WriteMarkup(" Go to the glyph of one character (~A~), or to a|"
              " code in decimal (~65~) or in hexadecimal (~$41~).|| Glyph: ");
  SetWindow(1, 1, 80, 25);
  MoveCursor(25, 14);
  WriteText(" Enter on an empty line: back ");
  SetWindow(23, 13, 64, 13);
  MoveCursor(1, 1);
  ShowCursor();
  const std::string line = ReadLine(40);
  HideCursor();
  ResetHighlight();
  SetMarkupMode(IntensityMode);
  SetWindow(1, 1, 80, 25);
  if (line.empty()) return false;
  if (!GlyphOfLine(line, glyph)) {
    ShowMessage("There is no glyph ", line, ".| One character, a code 0 to 255, or $ and hex digits.");
    return false;
  }
  return true;
}

GlyphRange MarkedRange(const GlyphMark& mark, uint8_t glyph) {
  if (!mark.On) return {glyph, 1};
  const uint8_t first = std::min(mark.Glyph, glyph);
  return {first, static_cast<uint16_t>(std::max(mark.Glyph, glyph) - first + 1)};
}

namespace {

// A field of the right column: label at column 61, value from column 69 in high
// intensity, blanks to the box's edge.
void DrawField(int row, std::string_view label, std::string value) {
  MoveCursor(61, row);
  WriteText(label);
  value.resize(11, ' ');
  HighIntensity();
  WriteText(value);
  LowIntensity();
}

}  // namespace

std::string RangeText(GlyphRange range) {
  std::string text = std::to_string(range.First);
  if (range.Count > 1) text += "-" + std::to_string(range.First + range.Count - 1);
  return text;
}

void DrawMarkAndClip(const GlyphMark& mark, uint8_t glyph) {
  DrawField(9, "Mark  : ", mark.On ? RangeText(MarkedRange(mark, glyph)) : "");
  const uint16_t count = ClipboardCount();
  DrawField(10, "Clip  : ", count == 0 ? "" : std::to_string(count) + " x 8x" + std::to_string(Clipboard.Height));
}

void DrawNote(std::string_view note) {
  const size_t split = std::min(note.find('|'), note.size());
  for (int row = 0; row < 2; ++row) {
    std::string text(row == 0 ? note.substr(0, split) : note.substr(std::min(split + 1, note.size())));
    text.resize(19, ' ');
    MoveCursor(61, 12 + row);
    WriteText(text);
  }
}

std::string ToggleMark(GlyphMark& mark, uint8_t glyph) {
  mark = GlyphMark{!mark.On, glyph};
  return mark.On ? "Range from " + std::to_string(glyph) + "." : "Range unmarked.";
}

std::string CopyMarked(const std::vector<uint8_t>& font, uint8_t height, GlyphMark& mark, uint8_t glyph) {
  const GlyphRange range = MarkedRange(mark, glyph);
  CopyGlyphs(font, height, range);
  mark.On = false;
  return "Copied " + std::to_string(range.Count) + (range.Count == 1 ? " glyph." : " glyphs.");
}

void DrawFontHeader(std::string_view name) {
  SetWindow(1, 1, 80, 25);
  SetBackground(Blue);
  SetTextColor(White);
  ClearWindow();
  LowIntensity();
  SetTextColor(White);
  LowIntensity();
  DrawBox(1, 2, 80, 22, SingleBox, 0);
  SetWindow(1, 1, 80, 25);
  LowIntensity();
  SetMarkupMode(IntensityMode);
  MoveCursor(2, 1);
  // Written apart from the markup: the "~" of an alias (MYLONG~1) is part of the name.
  WriteMarkup("File: ~");
  // A path longer than the row keeps its end, the file's own name, in view.
  constexpr size_t Room = 80 - 7;
  std::string path = ShownFilePath(name);
  if (path.size() > Room) path = "..." + path.substr(path.size() - (Room - 3));
  WriteText(path);
  WriteMarkup("~");
  MoveCursor(61, 5);
  WriteMarkup("Matrix: ");
  WriteNumber(MatrixWidth, 0);
  WriteChar('x');
  WriteNumber(MatrixHeight, 0);
  MoveCursor(61, 6);
  WriteText("ASCII :    (  )h");
  MoveCursor(61, 7);
  WriteText("Char  : ");
  MoveCursor(2, 23);
  WriteMarkup(" ~F1~  - Help");
}

void DrawGridFrame(int x, int y, int bandTop) {
  const int w = MatrixWidth;
  const int rows = GridRows();
  BlackOnGrey();
  PutChar(x - 1, y + 1, SingleBox[0]);
  PutChar(x + w, y + 1, SingleBox[2]);
  PutChar(x - 1, y + rows + 2, SingleBox[6]);
  PutChar(x + w, y + rows + 2, SingleBox[8]);
  for (int i = 0; i < w; ++i) {
    GreyOnBlue();
    PutChar(x + i, y, static_cast<uint8_t>('0' + i));
    BlackOnGrey();
    PutChar(x + i, y + 1, SingleBox[1]);
    PutChar(x + i, y + rows + 2, SingleBox[7]);
  }
  for (int j = 1; j <= rows; ++j) {
    BlackOnGrey();
    PutChar(x - 1, y + j + 1, SingleBox[3]);
    PutChar(x + w, y + j + 1, SingleBox[5]);
    GreyOnBlue();
    MoveCursor(x + w + 3, y + j + 1);
    const int number = bandTop + j;
    WriteNumber(number, 0);
    WriteText(").");
    // A band that moved back leaves longer numbers behind.
    if (MatrixHeight > GridMaxRows) WriteText(number < 10 ? "  " : number < 100 ? " " : "");
  }
  GreyOnBlue();
  if (MatrixHeight > GridMaxRows) DrawBandLabel(x, y + rows + 3, bandTop);
}

void DrawViewerFrame(std::string_view name, int bandTop) {
  SetWindow(1, 1, 80, 25);
  DrawFontHeader(name);
  ResetHighlight();
  MoveCursor(3, 24);
  WriteMarkup("~ESC~ - Exit to menu");
  if (FontKindOfName(name) == KindFound) {
    MoveCursor(3, 25);
    WriteMarkup("~F3~  - Save as . . .");
  }
  MoveCursor(36, 23);
  WriteMarkup(std::string("~\x18\x19~        - Forward/backward one char."));
  MoveCursor(36, 24);
  WriteMarkup("~PgUp~/~PgDn~ - Forward/backward 10 chars.");
  MoveCursor(36, 25);
  WriteMarkup("~End~/~Home~  - To end/beginning of file.");
  DrawGridFrame(45, 3, bandTop);
  MoveCursor(5, 3);
  WriteText("      Hex        Binary       Dec");
}

// A file the loader would refuse for its size is refused here with the same message.
void ViewFont(std::string_view name) {
  const FontKind kind = FontKindOfName(name);
  if (kind == KindOther) return;
  RedrawFlag = 1;
  ViewedFont font;
  if (IsFontFileKind(kind)) {
    uint32_t rows = 0;
    if (OpenFontFile(name, font.File, font.Header, rows, true) != FontRead) return;
    MatrixHeight = static_cast<uint8_t>(rows);
  } else {
    uint8_t height = 0;
    if (ReadFormatFont(name, kind, font.Table, height, true) != FontRead) return;
    MatrixHeight = height;
  }
  uint8_t glyph = 0;
  GlyphMark mark{false, 0};
  std::string note;
  int top = 0;
  DrawViewerFrame(name, top);
  MouseSetEvents(true);
  bool leave = false;
  do {
    DrawViewerRows(font, glyph, top);
    DrawGlyphFields(glyph);
    DrawMarkAndClip(mark, glyph);
    DrawNote(note);
    note.clear();
    MouseEvent event{};
    if (ReadMouseEvent(event)) {
      ViewerMouse(event, glyph);
      continue;
    }
    LastKey = ReadKeyCode();
    if (LastKey == 0) ViewerKey(ReadKeyCode(), font, glyph, top, name);
    else if (LastKey == KeyEsc) leave = true;
    // Letters in either case (Ctrl+C is the break and shifted arrows do not reach a terminal).
    else ViewerLetter(AsciiUpper(LastKey), glyph, mark, note, top, name);
    // What the mouse did over a box or the preview is not meant for the viewer.
    MouseSetEvents(true);
  } while (!leave);
  MouseSetEvents(false);
  if (font.Table.empty()) CheckDos(DosClose(font.File));
  ResetScreen();
}
