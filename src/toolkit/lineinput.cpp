// The line editor behind ReadLine and ReadNumber.
#include <algorithm>
#include <cstdint>
#include <string>

#include "host/pc.h"
#include "toolkit/console_internal.h"
#include "toolkit/toolkit.h"

namespace {

constexpr size_t MaxLineLength = 126;
constexpr size_t MaxNumberWord = 32;

// The last line finished with Enter, which Ctrl+D and Ctrl+F copy from.
std::string PreviousLine;

bool Append(std::string& line, uint8_t ch) {
  if (line.size() >= MaxLineLength) return false;
  line += static_cast<char>(ch);
  WriteChar(ch);
  return true;
}

void RemoveLast(std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  WriteText("\b \b");
}

std::string EditLine() {
  CheckBreak();
  std::string line;
  for (;;) {
    auto ch = static_cast<uint8_t>(KbdReadKey() & 0xFF);
    CheckBreak();
    switch (ch) {
      case 13:
        WriteText("\r\n");
        PreviousLine = line;
        return line;
      case 8:   // Backspace
      case 19:  // Ctrl+S
        RemoveLast(line);
        break;
      case 27:  // Esc
      case 1:   // Ctrl+A
        while (!line.empty()) RemoveLast(line);
        break;
      case 4:  // Ctrl+D: one character of the previous line
        if (line.size() < PreviousLine.size()) Append(line, static_cast<uint8_t>(PreviousLine[line.size()]));
        break;
      case 6:  // Ctrl+F: the rest of the previous line
        while (line.size() < PreviousLine.size() && Append(line, static_cast<uint8_t>(PreviousLine[line.size()]))) {
        }
        break;
      default:
        if (ch >= 32) Append(line, ch);
        break;
    }
  }
}

}  // namespace

bool ParseNumberWord(std::string_view word, int32_t& value) {
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  bool hex = !word.empty() && word[0] == '$';
  if (hex) word.remove_prefix(1);
  if (word.empty()) return false;
  uint64_t magnitude = 0;
  for (char c : word) {
    int digit = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                              : -1;
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > UINT32_MAX) return false;
  }
  // Hexadecimal covers the whole 32-bit pattern ($FFFFFFFF is -1); decimal stays in range.
  int64_t result = hex ? static_cast<int32_t>(static_cast<uint32_t>(magnitude)) : static_cast<int64_t>(magnitude);
  if (negative) result = -result;
  if (result < INT32_MIN || result > INT32_MAX) return false;
  value = static_cast<int32_t>(result);
  return true;
}

void ResetLineInput() { PreviousLine.clear(); }

std::string ReadLine(int capacity) {
  std::string line = EditLine();
  if (capacity < 0) capacity = 0;
  if (line.size() > static_cast<size_t>(capacity)) line.resize(static_cast<size_t>(capacity));
  return line;
}

int32_t ReadNumber() {
  std::string line;
  size_t start = std::string::npos;
  while (start == std::string::npos) {
    line = EditLine();
    start = line.find_first_not_of(' ');
  }
  size_t end = line.find(' ', start);
  std::string_view word(line);
  word = word.substr(start, std::min((end == std::string::npos ? line.size() : end) - start, MaxNumberWord));
  int32_t value = 0;
  return ParseNumberWord(word, value) ? value : 0;
}
