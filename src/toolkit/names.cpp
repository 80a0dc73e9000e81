// Name fields and writing a whole file under a typed name.
#include <algorithm>
#include <string>
#include <utility>

#include "host/dos.h"
#include "host/replace.h"
#include "toolkit/toolkit.h"

namespace {

// Without words for the error code the message ends at the name with "."; otherwise the "|" puts
// the reason on the second row.
void ShowWriteError(std::string_view name, int error) {
  const std::string_view words = HostErrorWords(error);
  ShowMessage("Error writing file ", name, words.empty() ? std::string(".") : ".| " + std::string(words));
}

}  // namespace

bool ReadName(std::string& name) {
  // After the last cell the cursor moves on, which in the last row scrolls the field.
  const int width = Console.WindowRight - Console.WindowLeft + 1;
  const int rows = Console.WindowBottom - Console.WindowTop + 1;
  // Counts the cells from the cursor to the last cell but one. With OpenNameBox's 57-by-3 window
  // and the cursor at 1,1, room is 57 - 1 + 2 * 57 = 170.
  const int room = width - CursorColumn() + (rows - CursorRow()) * width;
  // The line editor's whole line: capacity 255 cuts nothing.
  std::string typed = ReadLine(255);
  if (typed.size() > static_cast<size_t>(room)) {
    HideCursor();
    ShowMessage("The name is too long: at most " + std::to_string(room) + " characters.");
    return false;
  }
  name = std::move(typed);
  return true;
}

std::string TypedName(std::string_view typed) {
  std::string name(typed);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string TypedDosName(std::string_view typed) {
  const size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Example: "  a/b " is trimmed to "a/b", becomes "a\b", and is then upper-cased to "A\B".
  return DosUpperCase(TypedName(typed.substr(first, typed.find_last_not_of(' ') - first + 1)));
}

bool SaveWholeFile(std::string_view name, std::string_view shownName, const void* bytes, size_t size, bool ask,
                   const std::string* hostPath, DosFileIdentity* own) {
  bool exists = false;
  DosFileIdentity found;
  int error = DosCheckReplace(name, exists, found, hostPath);
  // The question is asked only when the check succeeded and a file exists. Answering no returns
  // false with no message.
  if (error == 0 && ask && exists && !AskReplace(BaseName(shownName))) return false;
  DosReplacement replacement;
  // The identity that must still hold at the destination is the caller's own when both hostPath
  // and own are given; otherwise it is the one the check found.
  if (error == 0) error = DosBeginReplace(name, replacement, hostPath != nullptr && own != nullptr ? *own : found, hostPath);
  if (error == 0) {
    error = WriteReplacement(replacement, bytes, size);
    if (error == 0) error = DosFinishReplace(replacement);
    else DosAbandonReplace(replacement);
  }
  // Every failure, from the check, the begin, the write or the finish, gets the message box. own
  // is updated only after a success.
  if (error != 0) ShowWriteError(shownName, error);
  else if (own != nullptr) *own = replacement.Written;
  return error == 0;
}
