// The window front end's close button, with SDL's dummy video driver standing in for
// a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "frontends/frontends_internal.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

// Closes the window, as the window manager's close button does, with or without
// unsaved work; ends with 0 when an Esc key is all that came of it.
void CloseTheWindow(uint8_t unsaved) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  TestPcStart();
  if (!StartWindow()) std::exit(3);
  UnsavedWorkFlag = unsaved;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  FrontEnd.WaitInput(0);
  uint16_t key = 0;
  std::exit(KbdKeyWaiting(&key) && key == (1 << 8 | 27) ? 0 : 1);
}

TEST(WindowCloseTest, UnsavedWorkIsAskedAboutAsOnEsc) {
  EXPECT_EXIT(CloseTheWindow(1), ::testing::ExitedWithCode(0), "");
}

TEST(WindowCloseTest, OtherwiseTheProgramEndsAsOnABreak) {
  EXPECT_EXIT(CloseTheWindow(0), ::testing::ExitedWithCode(255), "");
}

}  // namespace
