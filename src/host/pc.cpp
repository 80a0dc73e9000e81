// The emulated VGA-class adapter: text cells, BIOS data, cursor and the character
// generator, reached through the video BIOS calls the programs use.
#include "host/pc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fontdata/font_tables.h"
#include "host/cpu.h"

PcVideo Video;
AdapterKind Adapter = AdapterVga;

namespace {

void NoPresent() {}
void NoWaitInput(int) {}
void NoStop(int) {}
void NoBeep(unsigned, unsigned) {}

struct AdapterName {
  std::string_view Name;
  AdapterKind Kind;
};
constexpr AdapterName AdapterNames[] = {
    {"vga", AdapterVga}, {"mcga", AdapterMcga}, {"ega", AdapterEga},
    {"ega-old", AdapterEgaOld}, {"cga", AdapterCga}, {"mono", AdapterMono},
};

bool IsEga(AdapterKind kind) { return kind == AdapterEga || kind == AdapterEgaOld; }

void Touch() { ++Video.ScreenSerial; }

// The tallest character cells that 25 rows leave room for: the CGA shows 200 scan
// lines, the EGA and the MDA 350; VGA and MCGA cells may take a whole glyph slot.
int MaxCellHeight() {
  if (Adapter == AdapterCga) return 8;
  if (IsEga(Adapter) || Adapter == AdapterMono) return 14;
  return MaxGlyphRows;
}

// The scan lines of the adapter's text modes.
int AdapterScanLines() {
  if (Adapter == AdapterCga) return 200;
  if (IsEga(Adapter) || Adapter == AdapterMono) return 350;
  return 400;
}

int CellLines() { return std::max<int>(Video.CharHeight, 1); }

void ClampCursor() {
  Video.CursorRow = static_cast<uint8_t>(std::min<int>(Video.CursorRow, VideoShownRows() - 1));
}

void BlankScreen(uint8_t attr) {
  Video.Cells.fill(TextCell{0x20, attr});
  Touch();
}

// The adapter's own font for the current mode: the same shapes as the program's
// built-in tables; the CGA's 8-line cells take every other row of the 16-line font.
void LoadRomFont() {
  Video.CharGen.fill(0);
  if (Adapter == AdapterCga) {
    for (int g = 0; g < 256; ++g)
      for (int r = 0; r < 8; ++r) Video.CharGen[g * MaxGlyphRows + r] = BuiltIn8Row(g, r);
    Video.CharHeight = 8;
  } else if (IsEga(Adapter) || Adapter == AdapterMono) {
    for (int g = 0; g < 256; ++g)
      std::memcpy(&Video.CharGen[g * MaxGlyphRows], &BuiltInTable14[g * 14], 14);
    Video.CharHeight = 14;
  } else {
    for (int g = 0; g < 256; ++g)
      std::memcpy(&Video.CharGen[g * MaxGlyphRows], &BuiltInTable16[g * 16], 16);
    Video.CharHeight = 16;
  }
  Video.BlockSpecifier = 0;
  ++Video.FontSerial;
}

// The mode bits the BIOS's tables give the text modes: the VGA and the MDA draw 9-dot
// cells with the line-drawing codes joined; the EGA's 350-line colour modes, the MCGA
// and the CGA 8-dot ones.
void SetAdapterModeBits() {
  const bool nineDots = Adapter == AdapterVga || Adapter == AdapterMono || (IsEga(Adapter) && Video.Mode == 7);
  Video.ClockingMode = nineDots ? 0x00 : 0x01;
  Video.AttrMode = Video.Mode == 7 ? 0x0E : Adapter == AdapterVga ? 0x0C : 0x08;
}

// The underline a BIOS sets with the mode: lines 13-14 of 16, 11-12 of 14, 6-7 of 8.
void SetDefaultCursor() {
  int h = Video.CharHeight;
  Video.CursorStart = static_cast<uint8_t>(h <= 8 ? h - 2 : h - 3);
  Video.CursorEnd = static_cast<uint8_t>(h <= 8 ? h - 1 : h - 2);
}

}  // namespace

bool PcNoSuspend(bool, ChildSeat& seat) {
  seat = ChildSeat{-1, false, false};
  return true;
}

void PcNoResume() {}

PcFrontEnd FrontEnd = {NoPresent, NoWaitInput, NoStop, NoBeep, PcNoSuspend, PcNoResume};

bool PcAdapterFromEnvironment(AdapterKind& kind) {
  const char* value = std::getenv("GLYFDESK_ADAPTER");
  kind = AdapterVga;
  if (value == nullptr || *value == '\0') return true;
  for (const AdapterName& a : AdapterNames)
    if (a.Name == value) {
      kind = a.Kind;
      return true;
    }
  return false;
}

std::string_view PcAdapterName(AdapterKind kind) {
  for (const AdapterName& a : AdapterNames)
    if (a.Kind == kind) return a.Name;
  return "?";
}

void PcReset(AdapterKind kind) {
  Adapter = kind;
  Video = PcVideo{};
  VideoSetMode(kind == AdapterMono ? 7 : 3);
}

void VideoSetMode(uint8_t mode) {
  // Only the text modes exist here; any other request gives the adapter's colour text mode.
  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 7) mode = 3;
  if (mode == 7 && Adapter != AdapterMono) mode = 3;
  if (mode != 7 && Adapter == AdapterMono) mode = 7;
  Video.Mode = mode;
  Video.Rows = ScreenRows;
  Video.DisplayLines = 0;
  SetAdapterModeBits();
  LoadRomFont();
  BlankScreen(0x07);
  Video.CursorColumn = 0;
  Video.CursorRow = 0;
  SetDefaultCursor();
}

void VideoSetCursorShape(uint8_t start, uint8_t end) {
  Video.CursorStart = start;
  Video.CursorEnd = end;
  Touch();
}

void VideoSetCursorPosition(uint8_t column, uint8_t row) {
  Video.CursorColumn = std::min<uint8_t>(column, ScreenColumns - 1);
  Video.CursorRow = static_cast<uint8_t>(std::min<int>(row, VideoShownRows() - 1));
  Touch();
}

void VideoReadCursor(uint8_t& column, uint8_t& row, uint8_t& start, uint8_t& end) {
  column = Video.CursorColumn;
  row = Video.CursorRow;
  start = Video.CursorStart;
  end = Video.CursorEnd;
}

uint8_t VideoReadMode() { return Video.Mode; }

void VideoEgaInformation(uint16_t& cx) {
  // Ref: int 10h AH=12h BL=10h returns CH = feature bits, CL = switch settings.
  if (Adapter == AdapterCga || Adapter == AdapterMono) return;
  cx = 0x0009;  // feature bits 0, switches 1001b: EGA colour display, 256 KiB
}

void VideoDisplayCombination(uint8_t& al, uint8_t& bl) {
  // Ref: int 10h AX=1A00h returns AL = 1Ah when supported, BL = active display code.
  switch (Adapter) {
    case AdapterVga: al = 0x1A; bl = 0x08; break;
    case AdapterMcga: al = 0x1A; bl = 0x0C; break;
    case AdapterEga: al = 0x1A; bl = 0x04; break;
    case AdapterEgaOld:
    case AdapterCga:
    case AdapterMono: break;  // the service is missing: AL stays as it was
  }
}

void VideoLoadFont(const uint8_t* table, uint8_t bytesPerGlyph, bool recalculate) {
  if (CpuVideoHooked()) {
    VideoCallRegisters call{static_cast<uint16_t>(recalculate ? 0x1110 : 0x1100),
                            static_cast<uint16_t>(bytesPerGlyph << 8), 256, 0};
    VideoInterrupt(call, {table, 256u * bytesPerGlyph});
    return;
  }
  VideoLoadFontService(table, bytesPerGlyph, recalculate);
}

void VideoLoadFontService(const uint8_t* table, uint8_t bytesPerGlyph, bool recalculate) {
  int rows = std::min<int>(bytesPerGlyph, MaxGlyphRows);
  for (int g = 0; g < 256; ++g)
    std::memcpy(&Video.CharGen[g * MaxGlyphRows], table + g * bytesPerGlyph, rows);
  if (recalculate && bytesPerGlyph > 0) {
    // Function 11h/10h reprograms the character height and resets the cursor lines;
    // the screen keeps its 25 rows and grows or shrinks with the cells.
    Video.CharHeight = static_cast<uint8_t>(std::min(rows, MaxCellHeight()));
    Video.Rows = ScreenRows;
    Video.DisplayLines = 0;
    ClampCursor();
    SetDefaultCursor();
  }
  ++Video.FontSerial;
  Touch();
}

void VideoFitRowsToDisplay() {
  Video.DisplayLines = static_cast<uint16_t>(AdapterScanLines());
  Video.Rows = static_cast<uint16_t>(std::clamp(Video.DisplayLines / CellLines(), 1, MaxTextRows));
  ClampCursor();
  ++Video.FontSerial;
  Touch();
}

int VideoShownRows() {
  if (Video.DisplayLines == 0) return Video.Rows;
  return std::min((Video.DisplayLines + CellLines() - 1) / CellLines(), MaxTextRows);
}

uint8_t VideoDotsChosen = 0;

int VideoCellWidth() {
  if (VideoDotsChosen != 0) return VideoDotsChosen;
  return (Video.ClockingMode & 1) != 0 ? 8 : 9;
}

bool VideoJoinsLineCodes() { return (Video.AttrMode & 0x04) != 0 || (Video.ClockingMode & 1) != 0; }

int VideoScanLines() { return Video.DisplayLines != 0 ? Video.DisplayLines : Video.Rows * CellLines(); }

void VideoFontInformation(uint16_t& points, uint8_t& lastRow) {
  points = Video.CharHeight;
  lastRow = static_cast<uint8_t>(std::min<int>(Video.Rows, 256) - 1);
}

void VideoSetBlockSpecifier(uint8_t block) {
  Video.BlockSpecifier = block;
  ++Video.FontSerial;
}

bool VideoCursorShown() { return (Video.CursorStart & 0x20) == 0 && Video.CursorStart <= Video.CursorEnd; }

void VideoSetBlink(bool on) {
  Video.AttrMode = static_cast<uint8_t>(on ? Video.AttrMode | 0x08 : Video.AttrMode & ~0x08);
  ++Video.FontSerial;
  Touch();
}

void VideoPutCell(int column, int row, uint8_t ch, uint8_t attr) {
  if (column < 0 || column >= ScreenColumns || row < 0 || row >= MaxTextRows) return;
  Video.Cells[row * ScreenColumns + column] = TextCell{ch, attr};
  Touch();
}

TextCell VideoGetCell(int column, int row) {
  if (column < 0 || column >= ScreenColumns || row < 0 || row >= MaxTextRows) return TextCell{0x20, 0x07};
  return Video.Cells[row * ScreenColumns + column];
}

void VideoScrollUp(int left, int top, int right, int bottom, uint8_t attr) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, ScreenColumns - 1);
  bottom = std::min(bottom, VideoShownRows() - 1);
  if (left > right || top > bottom) return;
  for (int row = top; row < bottom; ++row)
    std::copy_n(&Video.Cells[(row + 1) * ScreenColumns + left], right - left + 1,
                &Video.Cells[row * ScreenColumns + left]);
  std::fill_n(&Video.Cells[bottom * ScreenColumns + left], right - left + 1, TextCell{0x20, attr});
  Touch();
}
