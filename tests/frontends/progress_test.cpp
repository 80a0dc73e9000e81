// Work that does not wait for a key still reaches the person: the screen is shown
// while it runs, at most about 20 times a second, and keys (Ctrl+C) are taken.
#include <gtest/gtest.h>

#include <chrono>

#include "host/dos.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

int Presented = 0;
int Polled = 0;

TEST(ProgressTest, LongFileWorkIsShownWhileItRuns) {
  TempDir dir;
  dir.Write("DATA.BIN", std::string(4096, 'x'));
  TestPcStart();
  FrontEnd.Present = [] { ++Presented; };
  FrontEnd.WaitInput = [](int timeoutMs) {
    if (timeoutMs == 0) ++Polled;
  };
  KbdKeyWaiting(nullptr);  // a key wait, as before an action
  Presented = Polled = 0;
  DosHandle handle;
  ASSERT_EQ(DosOpen("DATA.BIN", DosReadOnlyAccess, handle), DosOk);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // A copy: a block read, the spinner turned, again and again for a third of a second.
  char block[512];
  uint32_t done, position;
  for (uint8_t spin = 0; Clock::now() - start < std::chrono::milliseconds(330); ++spin) {
    ASSERT_EQ(DosRead(handle, block, sizeof block, done), DosOk);
    if (done == 0) DosSeek(handle, 0, DosSeekStart, position);
    VideoPutCell(0, 0, spin, 0x07);
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  DosClose(handle);
  EXPECT_GE(Presented, 1) << "nothing was shown during the work";
  EXPECT_LE(Presented, elapsed / 50 + 1) << "more than 20 updates a second";
  EXPECT_EQ(Polled, Presented) << "keys were not taken with each update";
}

}  // namespace
