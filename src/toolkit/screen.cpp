// Framed boxes, markup text, the message box and the screen reset.
#include <algorithm>

#include "host/dos.h"
#include "host/pc.h"
#include "state/state.h"
#include "toolkit/console_internal.h"
#include "toolkit/toolkit.h"

namespace {

constexpr uint8_t ShadowChar = 177;
// The message box runs from column 14; at 63 characters its right edge is column 80.
constexpr int MessageLeft = 14;
constexpr size_t MaxMessageLength = ScreenColumns - MessageLeft - 3;

enum BoxPart { TopLeft = 0, TopRight = 2, BottomLeft = 6, BottomRight = 8, Horizontal = 9, Vertical = 10 };

}  // namespace

// Frame and shadow go straight into their cells: the cursor never runs on, so a
// frame or shadow at the screen's edge neither wraps nor scrolls the screen.
void DrawBox(int left, int top, int right, int bottom, const BoxStyle& style, uint8_t shadow) {
  PutCell(left, top, style[TopLeft]);
  PutCell(left, bottom, style[BottomLeft]);
  PutCell(right, top, style[TopRight]);
  PutCell(right, bottom, style[BottomRight]);
  for (int column = left + 1; column <= right - 1; ++column) {
    PutCell(column, top, style[Horizontal]);
    PutCell(column, bottom, style[Horizontal]);
  }
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutCell(left, row, style[Vertical]);
    PutCell(right, row, style[Vertical]);
  }
  if (shadow == 1) {
    for (int column = left + 2; column <= right + 2; ++column) PutCell(column, bottom + 1, ShadowChar);
    for (int row = top + 1; row <= bottom; ++row) {
      PutCell(right + 1, row, ShadowChar);
      PutCell(right + 2, row, ShadowChar);
    }
  }
  SetWindow(left + 1, top + 1, right - 1, bottom - 1);
}

void SetMarkupMode(uint8_t mode) { Markup.Mode = mode; }

void ResetHighlight() { Markup.Highlight = 0; }

void WriteMarkup(std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '~':
        Markup.Highlight = Markup.Highlight == 1 ? 0 : 1;
        if (Markup.Mode == ColourMode)
          SetTextColor(Markup.Highlight == 1 ? 4 : 0);
        else if (Markup.Highlight == 1)
          HighIntensity();
        else
          LowIntensity();
        break;
      case '|':
        WriteText("\r\n");
        break;
      case '\t':
        WriteText("        ");
        break;
      case '\a':
        Beep(80, 80);
        break;
      default:
        WriteChar(static_cast<uint8_t>(c));
        break;
    }
  }
}

// The box's colours are its own: the caller's stay as they were.
void ShowQuestion(std::string_view head, std::string_view name, std::string_view rest) {
  const uint8_t attribute = Console.TextAttr;
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  SetBackground(7);
  SetTextColor(0);
  DrawBox(20, 8, 56, 12, SingleBox, 0);
  ClearWindow();
  ResetHighlight();
  SetMarkupMode(ColourMode);
  WriteMarkup(head);
  WriteText(name);
  WriteMarkup(rest);
  SetMarkupMode(IntensityMode);
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  Console.TextAttr = attribute;
}

void OpenNameBox() {
  SetBackground(7);
  SetTextColor(0);
  DrawBox(10, 8, 72, 13, SingleBox, 0);
  ClearWindow();
  SetWindow(12, 10, 68, 12);
  ShowCursor();
}

bool AskYes(std::string_view head, std::string_view name, std::string_view rest) {
  HideCursor();
  ShowQuestion(head, name, rest);
  const uint8_t key = ReadKeyCode();
  // An extended key answers no as a whole: its scan code must not reach the caller.
  if (key == 0) ReadKeyCode();
  return key == 'Y' || key == 'y';
}

bool AskReplace(std::string_view shownName) {
  return AskYes(" Press ~Y~ if file ", shownName, "|   must be replaced, or|\t~ESC~ to terminate.");
}

void ShowMessage(std::string_view text) { ShowMessage(text, {}, {}); }

void ShowMessage(std::string_view before, std::string_view name, std::string_view after) {
  // Each row ("|" in the markup parts starts the next) is as long as it may be before
  // the box would leave the screen; the rest of the row is left out. The box is as
  // wide as its longest row.
  struct Part {
    std::string_view Text;
    bool Markup;
  };
  const Part parts[] = {{before, true}, {name, false}, {after, true}};
  auto walk = [&parts](auto&& put) {
    size_t column = 0;
    for (const Part& part : parts)
      for (char c : part.Text) {
        // The switch of the highlight ("~") takes no cell.
        if (part.Markup && c == '|') column = 0;
        else if (!(part.Markup && c == '~') && ++column > MaxMessageLength) continue;
        put(part.Markup, c, column);
      }
  };
  size_t length = 0;
  walk([&length](bool, char, size_t column) { length = std::max(length, column); });
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  SetBackground(7);
  SetTextColor(0);
  int right = length < 32 ? 49 : static_cast<int>(length) + 17;
  DrawBox(MessageLeft, 10, right, 13, SingleBox, 0);
  ClearWindow();
  WriteMarkup(" ");
  walk([](bool markup, char c, size_t) {
    if (markup) WriteMarkup(std::string_view(&c, 1));
    else WriteChar(static_cast<uint8_t>(c));
  });
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  WaitOnKeyLine(25, 13);
  MoveCursor(14, 15);
  FlushKeyboard();
}

void WaitOnKeyLine(int column, int row) {
  MoveCursor(column, row);
  WriteText("\x11  Press any key  \x10");
  // Blocks on the front end rather than polling KeyWaiting.
  KbdWaitForKey();
}

void ResetScreen() {
  SetWindow(1, 1, ScreenColumns, ScreenRows);
  SetBackground(0);
  SetTextColor(15);
  LowIntensity();
  ClearWindow();
}
