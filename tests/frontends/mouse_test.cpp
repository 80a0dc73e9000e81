#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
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
    ASSERT_EQ(WindowPointToCell(c.X, c.Y, 640, c.PictureHeight, column, row), c.Inside) << c.X << "," << c.Y;
    if (c.Inside) {
      EXPECT_EQ(std::make_pair(int(column), int(row)), std::make_pair(c.Column, c.Row)) << c.X << "," << c.Y;
    }
  }
}

// With the rows a program's font load fitted to 400 scan lines (8 lines: 50 rows; 14:
// 28 and the top of a 29th), a point falls in the row of its scan line.
TEST(MouseTranslation, WindowPointsFollowTheAdaptersRows) {
  struct Case {
    int Height, Y, PictureHeight, Row;
  } cases[] = {{8, 399, 400, 49}, {8, 7, 400, 0}, {8, 8, 400, 1}, {8, 799, 800, 49},
               {14, 399, 400, 28}, {14, 391, 400, 27}, {14, 392, 400, 28}};
  for (const Case& c : cases) {
    PcReset(AdapterVga);
    std::vector<uint8_t> table(256u * c.Height, 0);
    VideoLoadFontService(table.data(), static_cast<uint8_t>(c.Height), true);
    VideoFitRowsToDisplay();
    uint8_t column = 0, row = 0;
    ASSERT_TRUE(WindowPointToCell(0, c.Y, 640, c.PictureHeight, column, row)) << c.Y;
    EXPECT_EQ(row, c.Row) << c.Height << " lines, y " << c.Y;
  }
  PcReset(AdapterVga);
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

// SGR reports, one after another, become the driver's events as curses' reports do:
// the left button with or without Shift, Alt or Ctrl; the other buttons are not the
// driver's.
TEST(MouseTranslation, SgrReportsBecomeDriverEvents) {
  struct Case {
    const char* What;
    std::vector<std::pair<int, bool>> Reports;  // button, release
    std::vector<int> Actions;
  } cases[] = {
      {"press, move, release", {{0, false}, {32, false}, {0, true}}, {MousePress, MouseMove, MouseRelease}},
      {"with Ctrl and Shift", {{16, false}, {52, false}, {4, true}}, {MousePress, MouseMove, MouseRelease}},
      {"the wheel", {{64, false}, {65, false}, {64 | 8, false}}, {MouseWheelUp, MouseWheelDown, MouseWheelUp}},
      {"middle and right, a move without a button", {{1, false}, {1, true}, {2, false}, {35, false}, {34, false}}, {}},
  };
  for (const Case& c : cases) {
    bool down = false;
    std::vector<int> got;
    for (const auto& [button, release] : c.Reports) {
      MouseEvent out[2];
      const int count = TerminalMouseToPc(3, 4, SgrMouseState(button, release), down, out);
      for (int i = 0; i < count; ++i) got.push_back(out[i].Action);
    }
    EXPECT_EQ(got, c.Actions) << c.What;
  }
}

// A pixel of the terminal's text area (0-based) to the screen's cell under it:
// unscaled in 10 x 20 cells (from 80,50 in 80 x 25 cells, from 80,40 in 80 x 24),
// twice (16 x 32), scaled down (7 x 14); the edges of a cell and of the picture.
TEST(MouseTranslation, PicturePixelsBecomeCells) {
  struct Case {
    int CellWidth, CellHeight, Rows, X, Y;
    bool Inside;
    int Column, Row;
  } cases[] = {
      {10, 20, 25, 80, 50, true, 0, 0},      {10, 20, 25, 87, 65, true, 0, 0},     {10, 20, 25, 88, 66, true, 1, 1},
      {10, 20, 25, 79, 50, false, 0, 0},     {10, 20, 25, 80, 49, false, 0, 0},    {10, 20, 25, 719, 449, true, 79, 24},
      {10, 20, 25, 720, 449, false, 0, 0},   {10, 20, 25, 719, 450, false, 0, 0},  {10, 20, 24, 80, 40, true, 0, 0},
      {10, 20, 24, 316, 112, true, 29, 4},   {10, 20, 24, 80, 39, false, 0, 0},    {10, 20, 24, 719, 439, true, 79, 24},
      {16, 32, 25, 15, 31, true, 0, 0},      {16, 32, 25, 16, 32, true, 1, 1},     {16, 32, 25, 1279, 799, true, 79, 24},
      {7, 14, 25, 6, 13, true, 0, 0},        {7, 14, 25, 7, 14, true, 1, 1},       {7, 14, 25, 559, 349, true, 79, 24},
  };
  for (const Case& c : cases) {
    PictureLayout layout{};
    ASSERT_TRUE(LayOutPicture(c.CellWidth, c.CellHeight, 400, layout, 80, c.Rows));
    int column = -1, row = -1;
    SCOPED_TRACE(std::to_string(c.CellWidth) + "x" + std::to_string(c.CellHeight) + " cells, " +
                 std::to_string(c.X) + "," + std::to_string(c.Y));
    ASSERT_EQ(PicturePointAt(layout, c.X, c.Y, column, row), c.Inside);
    if (c.Inside) {
      EXPECT_EQ(std::make_pair(column, row), std::make_pair(c.Column, c.Row));
    }
  }
}

// Where the terminal's cells differ from the adapter's, the middles of its cells
// miss some of the screen's cells; its pixels reach every one.
TEST(MouseTranslation, EveryScreenCellByPixelsNotAllByCells) {
  struct Case {
    int CellWidth, CellHeight, Rows;
    bool CellsReachAll;
  } cases[] = {{10, 20, 25, false}, {10, 20, 24, false}, {9, 18, 25, false}, {8, 16, 25, true}, {16, 32, 25, true}};
  for (const Case& c : cases) {
    PictureLayout layout{};
    ASSERT_TRUE(LayOutPicture(c.CellWidth, c.CellHeight, 400, layout, 80, c.Rows));
    std::set<std::pair<int, int>> byPixels, byCells;
    int column = 0, row = 0;
    for (int y = 0; y < layout.Height; ++y)
      for (int x = 0; x < layout.Width; ++x)
        if (PicturePointAt(layout, x, y, column, row)) byPixels.emplace(column, row);
    for (int r = 0; r < layout.Rows; ++r)
      for (int col = 0; col < layout.Columns; ++col)
        if (PictureCellAt(layout, col, r, column, row)) byCells.emplace(column, row);
    SCOPED_TRACE(std::to_string(c.CellWidth) + "x" + std::to_string(c.CellHeight));
    EXPECT_EQ(byPixels.size(), size_t{ScreenColumns * ScreenRows});
    EXPECT_EQ(byCells.size() == size_t{ScreenColumns * ScreenRows}, c.CellsReachAll);
  }
}

}  // namespace
