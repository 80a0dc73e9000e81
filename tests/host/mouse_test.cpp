/*
 * Checks how mouse tokens in a script become mouse events, and how the mouse driver's queue
 * behaves. MouseEvents flattens ParseKeyScript's output into (action, column, row) tuples, so each
 * case is written in the script's own coordinates. The driver test switches events off and on
 * around pushes: pushes made while off are dropped, and switching on empties the queue.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "host/keyscript.h"
#include "host/pc.h"

namespace {

using Event = std::tuple<int, int, int>;  // action, 1-based column and row

std::vector<Event> MouseEvents(std::string_view script) {
  std::vector<Event> events;
  for (const ScriptKey& k : ParseKeyScript(script))
    events.emplace_back(k.Mouse ? k.Event.Action : -1, k.Event.Column + 1, k.Event.Row + 1);
  return events;
}

// A drag is a press at its start, then a move to its end and a release there. Wheel tokens name no
// cell and come out at 1,1.
TEST(MouseScript, ClicksDragsAndWheelSteps) {
  struct Case {
    const char* Script;
    std::vector<Event> Events;  // action -1: a key
  } cases[] = {
      {"Click:30,5", {{MousePress, 30, 5}, {MouseRelease, 30, 5}}},
      {"Click:1,1 Click:80,25", {{MousePress, 1, 1}, {MouseRelease, 1, 1}, {MousePress, 80, 25}, {MouseRelease, 80, 25}}},
      {"Drag:30,6-37,9", {{MousePress, 30, 6}, {MouseMove, 37, 9}, {MouseRelease, 37, 9}}},
      {"WheelUp WheelDown", {{MouseWheelUp, 1, 1}, {MouseWheelDown, 1, 1}}},
      // Not a cell: typed as the characters, as any other token (a cell off the
      // screen is refused: keyscript_test.cpp).
      {"Drag:1,1", std::vector<Event>(8, {-1, 1, 1})},
      {"Click:5,5,", std::vector<Event>(10, {-1, 1, 1})},
  };
  for (const Case& c : cases) EXPECT_EQ(MouseEvents(c.Script), c.Events) << c.Script;
}

TEST(MouseDriver, EventsOnlyWhileSwitchedOn) {
  MouseSetEvents(false);
  MousePushEvent({MousePress, 1, 2});
  EXPECT_FALSE(MouseEventWaiting()) << "dropped, not kept for later";
  MouseSetEvents(true);
  MousePushEvent({MousePress, 1, 2});
  MousePushEvent({MouseRelease, 3, 4});
  ASSERT_TRUE(MouseEventWaiting());
  MouseEvent e = MouseReadEvent();
  // Only the first event pushed is read, since the queue gives back events in the order they were
  // pushed. The release is still waiting when events are switched on again below.
  EXPECT_EQ(std::make_tuple(e.Action, e.Column, e.Row), std::make_tuple(MousePress, uint8_t{1}, uint8_t{2}));
  // Switching clears what waits.
  MouseSetEvents(true);
  EXPECT_FALSE(MouseEventWaiting());
  // Events are switched off again, so the driver is not left accepting events for later tests in
  // the process.
  MouseSetEvents(false);
}

}  // namespace
