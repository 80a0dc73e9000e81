#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>

#include "frontends/linuxconsole.h"
#include "host/pc.h"
#include "support/testpc.h"

namespace {

// The console itself is tested in a VM (tests/e2e/linux_console.sh); here the
// setting, and terminals that are no Linux console.

TEST(LinuxConsoleTest, UnknownSettingIsRefusedWithAMessage) {
  ScopedEnv env;
  for (const char* value : {"on", "Auto", "yes", "0"}) {
    env.Set("GLYFDESK_CONSOLE", value);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ConsoleFontStart(STDERR_FILENO)) << value;
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("GLYFDESK_CONSOLE must be auto or off"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("\"") + value + "\""), std::string::npos) << error;
  }
}

// A pseudo-terminal answers no console call: nothing is tried on it, nothing reported.
TEST(LinuxConsoleTest, OtherTerminalsAreLeftAloneSilently) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ScopedEnv env;
  for (const char* value : {static_cast<const char*>(nullptr), "", "auto", "off"}) {
    env.Set("GLYFDESK_CONSOLE", value);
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
  close(slave);
  close(master);
}

}  // namespace
