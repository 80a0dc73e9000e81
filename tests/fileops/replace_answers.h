#pragma once
// The answers to the question whether to replace a file, which copy and print ask
// alike, and whether each replaces it.

struct ReplaceAnswer {
  const char* Keys;
  bool Replaced;
};
inline constexpr ReplaceAnswer ReplaceAnswers[] = {
    {"Esc", false}, {"n", false}, {"F1", false}, {"y", true}, {"Y", true},
};
