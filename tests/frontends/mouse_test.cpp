#include <curses.h>
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "frontends/frontends_internal.h"
#include "frontends/graphics.h"

namespace {

using Event = std::tuple<int, int, int>;  // action, 0-based column and row

// Reports one after another, the button followed from one to the next.
TEST(MouseTranslation, TerminalReportsBecomeDriverEvents) {
  struct Case {
    const char* What;
    std::vector<std::tuple<int, int, mmask_t>> Reports;
    std::vector<Event> Events;
  } cases[] = {
      {"press, move, release",
       {{29, 4, BUTTON1_PRESSED}, {31, 4, REPORT_MOUSE_POSITION}, {31, 4, BUTTON1_RELEASED}},
       {{MousePress, 29, 4}, {MouseMove, 31, 4}, {MouseRelease, 31, 4}}},
      {"a click made of a press and its release", {{0, 0, BUTTON1_CLICKED}}, {{MousePress, 0, 0}, {MouseRelease, 0, 0}}},
      {"a move whose press was lost starts the drag",
       {{5, 6, REPORT_MOUSE_POSITION}, {6, 6, REPORT_MOUSE_POSITION}},
       {{MousePress, 5, 6}, {MouseMove, 5, 6}, {MouseMove, 6, 6}}},
      {"the wheel", {{79, 24, BUTTON4_PRESSED}, {3, 3, BUTTON5_PRESSED}}, {{MouseWheelUp, 79, 24}, {MouseWheelDown, 3, 3}}},
      {"other buttons and cells off the screen",
       {{1, 1, BUTTON2_PRESSED}, {1, 1, BUTTON3_RELEASED}, {80, 1, BUTTON1_PRESSED}, {1, 25, BUTTON1_PRESSED}},
       {}},
  };
  for (const Case& c : cases) {
    bool down = false;
    std::vector<Event> got;
    for (const auto& [column, row, state] : c.Reports) {
      MouseEvent out[2];
      const int count = TerminalMouseToPc(column, row, state, down, out);
      for (int i = 0; i < count; ++i) got.emplace_back(out[i].Action, out[i].Column, out[i].Row);
    }
    EXPECT_EQ(got, c.Events) << c.What;
  }
}

TEST(MouseTranslation, WindowPointsBecomeCells) {
  struct Case {
    int X, Y, PictureHeight;
    bool Inside;
    int Column, Row;
  } cases[] = {
      {0, 0, 400, true, 0, 0},         {7, 15, 400, true, 0, 0},       {8, 16, 400, true, 1, 1},
      {639, 399, 400, true, 79, 24},   {640, 0, 400, false, 0, 0},     {0, 400, 400, false, 0, 0},
      {-1, 5, 400, false, 0, 0},       {239, 71, 450, true, 29, 3},    {239, 72, 450, true, 29, 4},
  };
  for (const Case& c : cases) {
    uint8_t column = 0, row = 0;
    ASSERT_EQ(WindowPointToCell(c.X, c.Y, c.PictureHeight, column, row), c.Inside) << c.X << "," << c.Y;
    if (c.Inside) {
      EXPECT_EQ(std::make_pair(int(column), int(row)), std::make_pair(c.Column, c.Row)) << c.X << "," << c.Y;
    }
  }
}

// Terminal cells of 10 x 20 pixels: the 640 x 400 screen stands unscaled in the
// middle of the 800 x 500 picture, from terminal row 2.5 to 22.5; cells of 6 x 12
// take it scaled down to 480 x 300, a cell to a cell.
TEST(MouseTranslation, PictureCellsUnderTerminalCells) {
  struct Case {
    int CellWidth, CellHeight, Column, Row;
    bool Inside;
    int ScreenColumn, ScreenRow;
  } cases[] = {
      {10, 20, 0, 0, false, 0, 0},    {10, 20, 8, 2, true, 0, 0},    {10, 20, 8, 3, true, 0, 1},
      {10, 20, 71, 21, true, 79, 23}, {10, 20, 71, 22, false, 0, 0}, {10, 20, 72, 12, false, 0, 0},
      {10, 20, 40, 12, true, 40, 12}, {6, 12, 0, 0, true, 0, 0},     {6, 12, 79, 24, true, 79, 24},
      {6, 12, 29, 4, true, 29, 4},
  };
  for (const Case& c : cases) {
    PictureLayout layout{};
    ASSERT_TRUE(LayOutPicture(c.CellWidth, c.CellHeight, 400, layout));
    int column = -1, row = -1;
    ASSERT_EQ(PictureCellAt(layout, c.Column, c.Row, column, row), c.Inside) << c.Column << "," << c.Row;
    if (c.Inside) {
      EXPECT_EQ(std::make_pair(column, row), std::make_pair(c.ScreenColumn, c.ScreenRow)) << c.Column << "," << c.Row;
    }
  }
}

}  // namespace
