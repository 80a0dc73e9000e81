// The print dialog: where the output goes (a printer port, a serial port or a
// file) and what is printed (the whole font or one glyph), and the printing.

#include "fileops/fileops.h"
#include "fileops/printout.h"
#include "fonts/fonts.h"
#include "host/dos.h"
#include "host/ports.h"
#include "state/state.h"
#include "toolkit/help.h"
#include "toolkit/keycodes.h"
#include "toolkit/toolkit.h"

namespace {

// The dialog's rows: the ports in the order of PcPort, the file, then what is printed.
enum PrintRow : uint8_t {
  RowLpt1 = 1,
  RowCom2 = RowLpt1 + PortCount - 1,
  RowFile,
  RowHeading,
  RowWhole,
  RowOneGlyph,
  RowGap,
  RowPrint,
};
static_assert(RowFile == 6 && RowPrint == 11, "the rows the help numbers");
constexpr uint8_t CheckMark = 251;
constexpr std::string_view DefaultOutput = "NONAME.LST";

struct PrintSettings {
  std::string FileName;    // the font to print
  std::string OutputName;  // row 6, as typed; the field lets it fit the row
  uint8_t Marker;          // row of the red X
  uint8_t MarkerDrawn;     // row the X was last drawn on
  uint8_t Destination;     // RowLpt1 to RowFile
  uint8_t Printing;        // RowWhole or RowOneGlyph
  uint8_t Code;            // the glyph of RowOneGlyph
};
PrintSettings Print;

// Row r of the dialog lies on screen row r + 5.
void PutAt(int column, uint8_t row, uint8_t colour, uint8_t ch) {
  MoveCursor(column, row + 5);
  SetTextColor(colour);
  WriteChar(ch);
  SetTextColor(0);
}

void DrawPrintDialog() {
  DrawDialogBox();
  WriteMarkup(" Where do you want to store the data?|\t ( ) to LPT1.|\t ( ) to LPT2.|\t ( ) to LPT3.|\t ( ) to COM1.|"
              "\t ( ) to COM2.|\t ( ) to a file (");
  // The typed name as it stands: a "~" or "|" in it must not change the rows.
  WriteText(Print.OutputName);
  WriteMarkup(").|");
  WriteMarkup(" Printing:|\t ( ) whole font file.|\t ( ) only one font from file.||\t ( ) Print . . .");
  SetWindow(1, 1, 80, 25);
  PutAt(15, Print.Destination, 1, CheckMark);
  PutAt(15, Print.Printing, 1, CheckMark);
}

void EnterOutputName() {
  // The prompt's "~" highlights the typed name and leaves the highlight on.
  DrawEntryBox(NameEntryRight, "Enter a new filename: ~");
  // A name too long for the field keeps the one the dialog had.
  std::string typed;
  if (ReadName(typed)) Print.OutputName = typed.empty() ? std::string(DefaultOutput) : typed;
  CloseEntryBox();
  DrawPrintDialog();
}

void EnterCode() {
  DrawEntryBox(58, "Enter ASCII code [0..255]: ");
  Print.Code = static_cast<uint8_t>(ReadNumber());
  CloseEntryBox();
  DrawPrintDialog();
}

// Reads the font as loading does (its messages included), builds the output and
// sends it; every failure shows a message box and the settings stay.
void PrintFont() {
  std::vector<uint8_t> font;
  uint8_t height = 0;
  if (!ReadFontCopy(Print.FileName, font, height)) return;
  const bool one = Print.Printing == RowOneGlyph;
  if (Print.Destination == RowFile && DosUpperCase(Print.OutputName).ends_with(".PNG")) {
    std::vector<uint8_t> png;
    bool drawn = one ? GlyphChartPng(font, height, Print.Code, png) : FontChartPng(font, height, png);
    if (!drawn) ShowMessage("Error writing file ", Print.OutputName, ".");
    else SaveOutputFile(Print.OutputName, png.data(), png.size(), Print.FileName);
    return;
  }
  const std::string text = one ? GlyphListing(Print.FileName, font, height, Print.Code)
                               : FontListing(Print.FileName, font, height);
  if (Print.Destination == RowFile) {
    SaveOutputFile(Print.OutputName, text.data(), text.size(), Print.FileName);
    return;
  }
  const auto port = static_cast<PcPort>(PortLpt1 + (Print.Destination - RowLpt1));
  // The destination goes in as it stands: a command's "|" must not break the line.
  if (const PortResult result = PortWrite(port, text); result.Error != DosOk)
    ShowMessage({}, PortFailureText(port, result), {});
}

void ChooseMarkedRow() {
  if (Print.Marker <= RowFile) {
    PutAt(15, Print.Destination, 0, ' ');
    Print.Destination = Print.Marker;
    if (Print.Destination == RowFile) EnterOutputName();
    PutAt(15, Print.Destination, 1, CheckMark);
  } else if (Print.Marker == RowWhole || Print.Marker == RowOneGlyph) {
    PutAt(15, Print.Printing, 0, ' ');
    Print.Printing = Print.Marker;
    if (Print.Printing == RowOneGlyph) EnterCode();
    PutAt(15, Print.Printing, 1, CheckMark);
  } else if (Print.Marker == RowPrint) {
    PrintFont();
    DrawPrintDialog();
  }
}

void MoveMarker(uint8_t scan) {
  switch (scan) {
    case ScanDown:
      if (Print.Marker < RowPrint) ++Print.Marker;
      if (Print.Marker == RowHeading || Print.Marker == RowGap) ++Print.Marker;
      break;
    case ScanUp:
      if (Print.Marker > RowLpt1) --Print.Marker;
      if (Print.Marker == RowHeading || Print.Marker == RowGap) --Print.Marker;
      break;
    case ScanPgDn: Print.Marker = RowPrint; break;
    case ScanPgUp: Print.Marker = RowLpt1; break;
    case ScanF1:
      ShowHelp(static_cast<uint8_t>(HelpPrintRows + Print.Marker));
      DrawPrintDialog();
      break;
    default: break;
  }
}

}  // namespace

void DrawEntryBox(int right, std::string_view prompt) {
  SetBackground(7);
  SetTextColor(0);
  DrawBox(14, 9, right, 11, SingleBox, 1);
  ClearWindow();
  WriteMarkup(prompt);
  ShowCursor();
}

void CloseEntryBox() {
  HideCursor();
  LowIntensity();
  SetWindow(1, 1, 80, 25);
}

void PrintDialog(std::string_view name) {
  if (HighlightedIsFolder()) return;
  if (FontKindOfName(name) == KindOther) return;
  RedrawFlag = 1;
  Print = PrintSettings{std::string(name), std::string(DefaultOutput), RowLpt1, RowLpt1, RowLpt1, RowWhole, 0};
  DrawPrintDialog();
  do {
    PutAt(19, Print.MarkerDrawn, 0, ' ');
    PutAt(19, Print.Marker, 4, 'X');
    Print.MarkerDrawn = Print.Marker;
    LastKey = ReadKeyCode();
    if (LastKey == 0) MoveMarker(ReadKeyCode());
    if (LastKey == KeyEnter || LastKey == KeySpace) ChooseMarkedRow();
  } while (LastKey != KeyEsc);
  ResetScreen();
}
