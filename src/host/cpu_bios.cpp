// The BIOS for programs on the emulated CPU: video (10h) through the same calls that
// GLYFDESK's own screen uses, the keyboard (16h) and the clock (1Ah).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "fontdata/font_tables.h"
#include "host/cpu_internal.h"
#include "host/pc.h"

namespace {

x86emu_regs_t& R() { return Regs(); }

bool IsTextMode(uint8_t mode) { return mode <= 3 || mode == 7; }

uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// Rows -1 of a window, clipped to the screen.
struct Window {
  int Left, Top, Right, Bottom;
};
Window WindowFromRegisters() {
  x86emu_regs_t& r = R();
  return Window{r.R_CL, r.R_CH, std::min<int>(r.R_DL, ScreenColumns - 1), std::min<int>(r.R_DH, VideoShownRows() - 1)};
}

void Scroll(bool up) {
  x86emu_regs_t& r = R();
  const Window w = WindowFromRegisters();
  if (w.Left > w.Right || w.Top > w.Bottom) return;
  const int height = w.Bottom - w.Top + 1;
  const int lines = r.R_AL == 0 || r.R_AL >= height ? height : r.R_AL;
  for (int i = 0; i < height; ++i) {
    const int row = up ? w.Top + i : w.Bottom - i;
    const int from = up ? row + lines : row - lines;
    const bool blank = up ? from > w.Bottom : from < w.Top;
    for (int column = w.Left; column <= w.Right; ++column) {
      const TextCell cell = blank ? TextCell{0x20, r.R_BH} : VideoGetCell(column, from);
      VideoPutCell(column, row, cell.Char, cell.Attr);
    }
  }
}

void WriteCells(bool withAttribute) {
  x86emu_regs_t& r = R();
  int at = Video.CursorRow * ScreenColumns + Video.CursorColumn;
  for (uint16_t i = 0; i < r.R_CX && at < ScreenColumns * VideoShownRows(); ++i, ++at) {
    const int column = at % ScreenColumns, row = at / ScreenColumns;
    VideoPutCell(column, row, r.R_AL, withAttribute ? r.R_BL : VideoGetCell(column, row).Attr);
  }
}

// The cursor a row down, the screen scrolled up (blanks in the attribute under the
// cursor) when it stands on the last whole row.
void NewLine(uint8_t column, uint8_t row) {
  if (row + 1 < Video.Rows) {
    VideoSetCursorPosition(column, static_cast<uint8_t>(row + 1));
    return;
  }
  VideoScrollUp(0, 0, ScreenColumns - 1, Video.Rows - 1, VideoGetCell(column, row).Attr);
  VideoSetCursorPosition(column, row);
}

void TeletypeCell(uint8_t ch, uint8_t attr) {
  const uint8_t column = Video.CursorColumn, row = Video.CursorRow;
  VideoPutCell(column, row, ch, attr);
  if (column + 1 < ScreenColumns) VideoSetCursorPosition(static_cast<uint8_t>(column + 1), row);
  else NewLine(0, row);
}

// 13h: the string at ES:BP, characters alone or with attributes, written as the
// teletype writes; AL bit 0 leaves the cursor after it.
void WriteString() {
  x86emu_regs_t& r = R();
  const uint8_t column = Video.CursorColumn, row = Video.CursorRow;
  VideoSetCursorPosition(r.R_DL, r.R_DH);
  const bool attributes = (r.R_AL & 2) != 0;
  uint16_t offset = r.R_BP;
  for (uint16_t i = 0; i < r.R_CX; ++i) {
    const uint8_t ch = CpuLoad(Linear(r.R_ES, offset++));
    const uint8_t attr = attributes ? CpuLoad(Linear(r.R_ES, offset++)) : r.R_BL;
    if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\a') {
      BiosTeletype(ch);
      continue;
    }
    TeletypeCell(ch, attr);
  }
  if ((r.R_AL & 1) == 0) VideoSetCursorPosition(column, row);
}

// A program's load that recalculates makes the screen hold as many rows as the
// adapter's scan lines take; GLYFDESK's own keeps its 25 rows.
void LoadFont(const uint8_t* table, uint8_t height, bool recalculate) {
  VideoLoadFontService(table, height, recalculate);
  if (recalculate && !Machine.HostCall) VideoFitRowsToDisplay();
}

// Loads count glyphs from ES:BP into font block 0 from code first on, the rest of the
// generator kept: the table given to the adapter is the whole block as it would be.
void LoadUserFont(bool recalculate) {
  x86emu_regs_t& r = R();
  if (Machine.Probing) CpuProbeFontLoad(r.R_ES, r.R_BP, r.R_BH == 0 ? 16 : r.R_BH, r.R_CX, r.R_DX);
  if ((r.R_BL & 7) != 0) return;  // other blocks are not shown
  const uint8_t height = r.R_BH == 0 ? 16 : r.R_BH;
  const int rows = std::min<int>(height, MaxGlyphRows);
  std::vector<uint8_t> table(256u * height);
  for (int g = 0; g < 256; ++g)
    std::copy_n(&Video.CharGen[g * MaxGlyphRows], rows, &table[g * height]);
  uint16_t offset = r.R_BP;
  for (uint32_t i = 0; i < r.R_CX && r.R_DX + i < 256; ++i)
    for (int row = 0; row < height; ++row) table[(r.R_DX + i) * height + row] = CpuLoad(Linear(r.R_ES, offset++));
  LoadFont(table.data(), height, recalculate);
}

void LoadRomFont(uint8_t which, bool recalculate) {
  if (which == 0x02) {
    std::vector<uint8_t> table(256 * 8);
    for (int g = 0; g < 256; ++g)
      for (int row = 0; row < 8; ++row) table[g * 8 + row] = BuiltInTable16[g * 16 + row * 2];
    LoadFont(table.data(), 8, recalculate);
  } else if (which == 0x01) {
    LoadFont(BuiltInTable14.data(), 14, recalculate);
  } else {
    LoadFont(BuiltInTable16.data(), 16, recalculate);
  }
}

void FontInformation() {
  x86emu_regs_t& r = R();
  uint16_t points;
  uint8_t lastRow;
  VideoFontInformation(points, lastRow);
  uint16_t segment = RomSegment, offset;
  switch (r.R_BH) {
    case 0x00:
    case 0x01: {
      const uint8_t vector = r.R_BH == 0 ? 0x1F : 0x43;
      segment = CpuLoadWord(vector * 4u + 2);
      offset = CpuLoadWord(vector * 4u);
      break;
    }
    case 0x02: offset = Font14Offset; break;
    case 0x03: offset = Font8Offset; break;
    case 0x04: offset = Font8Offset + 128 * 8; break;
    case 0x06: offset = Font16Offset; break;
    default: offset = NoAlternatesOffset; break;
  }
  X86.SetSegRegister(Machine.Emu, r.R_ES_SEL, segment);
  r.R_BP = offset;
  r.R_CX = points;
  r.R_DL = lastRow;
}

void CharacterGenerator() {
  x86emu_regs_t& r = R();
  const uint8_t sub = r.R_AL;
  switch (sub) {
    case 0x00:
    case 0x10: LoadUserFont(sub == 0x10); break;
    case 0x01:
    case 0x02:
    case 0x04:
    case 0x11:
    case 0x12:
    case 0x14: LoadRomFont(sub & 0x0F, sub >= 0x10); break;
    case 0x03: VideoSetBlockSpecifier(r.R_BL); break;
    case 0x30: FontInformation(); break;
    default: break;  // the graphics-mode fonts (20h-24h) do nothing in text modes
  }
}

void SetMode(uint8_t requested) {
  const uint8_t mode = requested & 0x7F;
  if (!IsTextMode(mode)) {
    char name[16];
    std::snprintf(name, sizeof name, "mode %02Xh", mode);
    CpuMissing(name);
    return;
  }
  VideoSetMode(mode);
  CpuResetVgaRegisters();
}

}  // namespace

void BiosTeletype(uint8_t ch) {
  const uint8_t column = Video.CursorColumn, row = Video.CursorRow;
  switch (ch) {
    case '\a': FrontEnd.Beep(800, 100); return;
    case '\b':
      if (column > 0) VideoSetCursorPosition(static_cast<uint8_t>(column - 1), row);
      return;
    case '\r': VideoSetCursorPosition(0, row); return;
    case '\n': NewLine(column, row); return;
    default: TeletypeCell(ch, VideoGetCell(column, row).Attr); return;
  }
}

void BiosVideo() {
  x86emu_regs_t& r = R();
  switch (r.R_AH) {
    case 0x00: SetMode(r.R_AL); break;
    case 0x01: VideoSetCursorShape(r.R_CH, r.R_CL); break;
    case 0x02:
      if (r.R_BH == 0) VideoSetCursorPosition(r.R_DL, r.R_DH);
      break;
    case 0x03: {
      uint8_t column, row, start, end;
      VideoReadCursor(column, row, start, end);
      r.R_CH = start, r.R_CL = end, r.R_DH = row, r.R_DL = column;
      break;
    }
    case 0x06:
    case 0x07: Scroll(r.R_AH == 0x06); break;
    case 0x08: {
      const TextCell cell = VideoGetCell(Video.CursorColumn, Video.CursorRow);
      r.R_AL = cell.Char, r.R_AH = cell.Attr;
      break;
    }
    case 0x09:
    case 0x0A: WriteCells(r.R_AH == 0x09); break;
    case 0x0E: BiosTeletype(r.R_AL); break;
    case 0x0F:
      r.R_AL = VideoReadMode();
      r.R_AH = ScreenColumns;
      r.R_BH = 0;
      break;
    case 0x10:
      // Only the blink bit changes the text screen; the palette stays the standard one.
      if (r.R_AL == 0x03 && Adapter != AdapterCga && Adapter != AdapterMono) VideoSetBlink(r.R_BL != 0);
      break;
    case 0x11: CharacterGenerator(); break;
    case 0x12:
      if (r.R_BL == 0x10) {
        uint16_t cx = r.R_CX;
        VideoEgaInformation(cx);
        if (cx != r.R_CX) r.R_BX = 0x0003, r.R_CX = cx;  // colour, 256 KB
      }
      break;
    case 0x13: WriteString(); break;
    case 0x1A:
      if (r.R_AL == 0x00) {
        uint8_t al = r.R_AL, bl = r.R_BL;
        VideoDisplayCombination(al, bl);
        r.R_AL = al, r.R_BL = bl, r.R_BH = 0;
      }
      break;
    default: break;  // palette, pages, pixels and the rest change nothing on the text screen
  }
}

void BiosKeyboard() {
  x86emu_regs_t& r = R();
  switch (r.R_AH) {
    case 0x00:
    case 0x10: {
      const uint16_t key = KbdReadKey();
      if (CpuCheckBreak()) break;
      r.R_AX = key;
      break;
    }
    case 0x01:
    case 0x11: {
      uint16_t key = 0;
      const bool waiting = KbdKeyWaiting(&key);
      if (waiting) r.R_AX = key;
      SetZero(!waiting);
      break;
    }
    case 0x02:
    case 0x12: r.R_AX = 0; break;  // no shift key held
    case 0x05:
      r.R_AL = KbdBufferFull() ? 1 : 0;
      if (r.R_AL == 0) KbdPushKey(r.R_CL, r.R_CH);
      break;
    default: break;
  }
}

void BiosTime() {
  x86emu_regs_t& r = R();
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  switch (r.R_AH) {
    case 0x00:  // the count the timer keeps, and whether midnight passed since the last read
      r.R_DX = CpuLoadWord(0x46C);
      r.R_CX = CpuLoadWord(0x46E);
      r.R_AL = CpuLoad(0x470);
      CpuStore(0x470, 0);
      break;
    case 0x02:
      r.R_CH = Bcd(local.tm_hour), r.R_CL = Bcd(local.tm_min), r.R_DH = Bcd(local.tm_sec), r.R_DL = 0;
      SetCarry(false);
      break;
    case 0x04:
      r.R_CH = Bcd((local.tm_year + 1900) / 100), r.R_CL = Bcd(local.tm_year % 100);
      r.R_DH = Bcd(local.tm_mon + 1), r.R_DL = Bcd(local.tm_mday);
      SetCarry(false);
      break;
    default: SetCarry(true); break;  // the clock is the host's to set
  }
}
