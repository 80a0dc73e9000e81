#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  // Names, dates and the environment must not depend on the machine running the tests.
  setenv("TZ", "UTC", 1);
  unsetenv("GLYFDESK_ADAPTER");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
