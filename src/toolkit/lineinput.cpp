// The line editor behind ReadLine and ReadNumber.
#include <algorithm>
#include <cstdint>
#include <string>

#include "host/dos.h"
#include "host/pc.h"
#include "toolkit/console_internal.h"
#include "toolkit/keycodes.h"
#include "toolkit/toolkit.h"

namespace {

// Append refuses characters past this length, so typing, Ctrl+D and Ctrl+F all stop at 126
// characters.
constexpr size_t MaxLineLength = 126;
constexpr size_t MaxNumberWord = 32;

// The last line finished with Enter, which Ctrl+D and Ctrl+F copy from.
std::string PreviousLine;

// Returns false when the line is full, which is what ends the Ctrl+F loop.
bool Append(std::string& line, uint8_t ch) {
  if (line.size() >= MaxLineLength) return false;
  line += static_cast<char>(ch);
  WriteChar(ch);
  return true;
}

void RemoveLast(std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  // Back, blank, back: this erases the last character on screen and leaves the cursor on its cell.
  WriteText("\b \b");
}

std::string EditLine() {
  CheckBreak();
  std::string line;
  for (;;) {
    // Only the character byte is used, so an extended key reads as 0, falls to the default branch
    // and is ignored as being below space.
    auto ch = static_cast<uint8_t>(KbdReadKey() & 0xFF);
    CheckBreak();
    switch (ch) {
      case KeyEnter:
        WriteText("\r\n");
        // Kept only for a line ended with Enter. Example: after "ABC" and Enter, typing "A" and
        // then Ctrl+D adds "B".
        PreviousLine = line;
        return line;
      case KeyBackspace:
      case KeyCtrlS:
        RemoveLast(line);
        break;
      case KeyEsc:
      case KeyCtrlA:
        while (!line.empty()) RemoveLast(line);
        break;
      case KeyCtrlD:  // one character of the previous line
        // Takes the previous line's character at the same position as the next one to be typed.
        if (line.size() < PreviousLine.size()) Append(line, static_cast<uint8_t>(PreviousLine[line.size()]));
        break;
      case KeyCtrlF:  // the rest of the previous line
        while (line.size() < PreviousLine.size() && Append(line, static_cast<uint8_t>(PreviousLine[line.size()]))) {
        }
        break;
      default:
        if (ch >= KeySpace) Append(line, ch);
        break;
    }
  }
}

}  // namespace

void ResetLineInput() { PreviousLine.clear(); }

// The line is edited at up to 126 characters and only then cut, so a capacity of 8 keeps the first
// 8 of 10 typed characters. A negative capacity gives an empty string.
std::string ReadLine(int capacity) {
  std::string line = EditLine();
  if (capacity < 0) capacity = 0;
  if (line.size() > static_cast<size_t>(capacity)) line.resize(static_cast<size_t>(capacity));
  return line;
}

int32_t ReadNumber() {
  std::string line;
  size_t start = std::string::npos;
  // A blank or empty line is not an answer: the editor runs again until one has a non-blank
  // character.
  while (start == std::string::npos) {
    line = EditLine();
    start = line.find_first_not_of(' ');
  }
  size_t end = line.find(' ', start);
  std::string_view word(line);
  // The first blank-delimited word, at most 32 characters. Example: "  12 34" gives start 2 and
  // end 4, so the word is "12".
  word = word.substr(start, std::min((end == std::string::npos ? line.size() : end) - start, MaxNumberWord));
  int32_t value = 0;
  // Text that does not parse gives 0.
  return ParseNumber(word, value) ? value : 0;
}
