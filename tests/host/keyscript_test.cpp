// Key scripts: a mouse token whose cell lies off the screen is a mistake in the
// script, not text to type; the script is refused before anything is played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/keyscript.h"
#include "host/pc.h"

namespace {

// Each case is off the screen on at least one axis: columns run 1 to 80 and rows 1 to 25, so 0, 81
// and 26 fall outside, as does a huge number. A drag is refused when either end is off. One bad
// token among valid keys refuses the whole script.
TEST(KeyScriptMouse, ACellOffTheScreenRefusesTheScript) {
  const char* cases[] = {
      "Click:0,0",      "Click:81,26",      "Click:999,999",      "Click:81,5",
      "Click:0,5",      "Click:5,0",        "Click:80,26",        "Click:1000000000000,1",
      "Drag:0,1-5,5",   "Drag:1,1-81,1",    "Drag:5,5-5,26",      "Enter Down Click:81,26 F2",
  };
  for (const char* script : cases) {
    // keys starts with one element, so the check below shows that a refusal empties the vector
    // rather than leaving earlier content to be played.
    std::vector<ScriptKey> keys(1);
    std::string error;
    EXPECT_FALSE(ReadKeyScript(script, keys, error)) << script;
    EXPECT_TRUE(keys.empty()) << script << ": nothing is to be played";
    EXPECT_NE(error.find("off the screen (columns 1 to 80, rows 1 to 25)"), std::string::npos) << error;
  }
}

TEST(KeyScriptMouse, TheRefusalNamesTheTokenAndEndsTheProgramWithStatusTwo) {
  // ParseKeyScript returns no error string: it prints a message naming the token and exits with
  // status 2, so EXPECT_EXIT runs it in a child process.
  EXPECT_EXIT(ParseKeyScript("Down Click:81,26 F2"), ::testing::ExitedWithCode(2),
              "^glyfdesk: GLYFDESK_KEYS: \"Click:81,26\" names a cell off the screen \\(columns 1 to 80, rows 1 to 25\\)\n$");
}

// Keys counts what each script yields: a click gives 2 (press and release) and a drag gives 3.
// Ill-formed cells such as "Click:5,5," (10 characters) and "Drag:1,1" (8) are typed one key per
// character.
TEST(KeyScriptMouse, CellsOnTheScreenAndOtherTokensStillPlay) {
  struct Case {
    const char* Script;
    size_t Keys;
  } cases[] = {
      {"Click:1,1", 2},       {"Click:80,25", 2},  {"Click:080,025", 2}, {"Drag:1,1-80,25", 3},
      {"Click:5,5,", 10},     {"Drag:1,1", 8},     {"Click:", 6},        {"Enter F10", 2},
  };
  for (const Case& c : cases) {
    std::vector<ScriptKey> keys;
    std::string error;
    EXPECT_TRUE(ReadKeyScript(c.Script, keys, error)) << c.Script;
    EXPECT_EQ(keys.size(), c.Keys) << c.Script;
    // On accepted scripts ParseKeyScript must yield the same number of keys as ReadKeyScript.
    EXPECT_EQ(ParseKeyScript(c.Script).size(), c.Keys) << c.Script;
  }
}

}  // namespace
