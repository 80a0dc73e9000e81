#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frontends/linuxconsole.h"
#include "host/pc.h"

namespace {

// The console itself is tested in a VM (tests/e2e/linux_console.sh); here the
// setting, and terminals that are no Linux console.

TEST(LinuxConsoleTest, UnknownSettingIsRefusedWithAMessage) {
  for (const char* value : {"on", "Auto", "yes", "0"}) {
    setenv("GLYFDESK_CONSOLE", value, 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ConsoleFontStart(STDERR_FILENO)) << value;
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("GLYFDESK_CONSOLE must be auto or off"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("\"") + value + "\""), std::string::npos) << error;
  }
  unsetenv("GLYFDESK_CONSOLE");
}

// A pseudo-terminal answers no console call: nothing is tried on it, nothing reported.
TEST(LinuxConsoleTest, OtherTerminalsAreLeftAloneSilently) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  for (const char* value : {static_cast<const char*>(nullptr), "", "auto", "off"}) {
    if (value != nullptr)
      setenv("GLYFDESK_CONSOLE", value, 1);
    else
      unsetenv("GLYFDESK_CONSOLE");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ConsoleFontStart(slave));
    ++Video.FontSerial;
    ConsoleFontMirror();
    ConsoleFontGiveBack();
    ConsoleFontTakeBack();
    ConsoleFontRestore();
    ConsoleFontReportFailure();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << (value != nullptr ? value : "(unset)");
  }
  unsetenv("GLYFDESK_CONSOLE");
  close(slave);
  close(master);
}

}  // namespace
