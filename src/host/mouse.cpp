// The mouse driver's event queue. Front ends fill it; the program reads it while it
// has the events switched on.
#include <deque>

#include "host/pc.h"

namespace {

// Moves come one a cell; a program that reads between keys never lets this many pile up.
constexpr size_t QueueSize = 256;

struct MouseDriver {
  bool On = false;
  std::deque<MouseEvent> Events;
};
MouseDriver Mouse;

}  // namespace

void MouseSetEvents(bool on) {
  Mouse.On = on;
  Mouse.Events.clear();
}

bool MouseEventsOn() { return Mouse.On; }

void MousePushEvent(const MouseEvent& event) {
  if (Mouse.On && Mouse.Events.size() < QueueSize) Mouse.Events.push_back(event);
}

bool MouseEventWaiting() { return !Mouse.Events.empty(); }

MouseEvent MouseReadEvent() {
  MouseEvent event = Mouse.Events.front();
  Mouse.Events.pop_front();
  return event;
}
