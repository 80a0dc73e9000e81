// Copy file (F5): the dialog, the completion of the answer, and the copy in blocks
// behind a spinning progress box, through the one writer of whole files: the copy
// takes its name only once it is complete. The copy keeps the source's date and time.
#include <sys/stat.h>

#include <array>
#include <string>

#include "fileops/fileops.h"
#include "host/dos.h"
#include "host/replace.h"
#include "list/listed.h"
#include "toolkit/paths.h"
#include "toolkit/toolkit.h"

namespace {

constexpr uint32_t BlockSize = 4096;
constexpr std::array<uint8_t, 4> Spinner = {179, '/', '-', '\\'};
// The second rows of the error box for what the copy tells itself.
constexpr std::string_view SameFile = "Same file as the source.";
constexpr std::string_view Unreadable = "The source cannot be read.";

// The names go in as they stand: a "~" in an alias must show, not switch the highlight.
void WriteProgress(int column, int row, std::string_view source, std::string_view target, uint8_t spin) {
  MoveCursor(column, row);
  WriteMarkup("Copying file:| ");
  WriteText(source);
  WriteMarkup("|to| ");
  WriteText(target);
  WriteMarkup("||Copying: ");
  WriteChar(spin);
}

// The error box, with why on its second row.
void ShowCopyError(std::string_view why) { ShowMessage("Error ~!!!~| ", why, ""); }

bool IsFolder(std::string_view name) {
  std::string hostPath;
  struct stat st {};
  return DosHostPath(name, hostPath) == DosOk && stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CopyContents(std::string_view source, std::string_view target) {
  DosSetVerify(true);
  // Read access only: a read-only source copies, and nothing can change it.
  DosHandle in;
  if (DosOpen(source, DosReadOnlyAccess, in) != DosOk) {
    ShowCopyError(Unreadable);
    return;
  }
  uint16_t date = 0, time = 0;
  DosGetFileTime(in, date, time);
  // A source that is itself the target is refused, however it is spelt.
  if (DosSameFile(in, target)) {
    DosClose(in);
    ShowCopyError(SameFile);
    return;
  }
  bool exists = false;
  DosFileIdentity found;
  const int refused = DosCheckReplace(target, exists, found);
  if (refused == 0 && exists && !AskReplace(BaseName(target))) {
    DosClose(in);
    return;
  }
  DosReplacement out;
  const int error = refused != 0 ? refused : DosBeginReplace(target, out, found);
  if (error != 0) {
    DosClose(in);
    ShowCopyError(HostErrorWords(error));
    return;
  }

  DrawBox(12, 8, 70, 15, SingleBox, 1);
  ClearWindow();
  const int column = CursorColumn(), row = CursorRow();
  SetBackground(0);
  SetTextColor(15);
  std::array<uint8_t, BlockSize> buffer;
  size_t spin = 0;
  int failed = 0;
  bool unreadable = false;
  uint32_t got;
  do {
    if (DosRead(in, buffer.data(), BlockSize, got) != DosOk) {
      unreadable = true;
      got = 0;
    }
    if (got > 0) failed = WriteReplacement(out, buffer.data(), got);
    WriteProgress(column, row, source, target, Spinner[spin]);
    spin = (spin + 1) % Spinner.size();
  } while (got != 0 && failed == 0);
  DosClose(in);

  // An incomplete copy never takes the name: the target stays as it was.
  if (unreadable || failed != 0) {
    DosAbandonReplace(out);
    ShowCopyError(unreadable ? Unreadable : HostErrorWords(failed));
    return;
  }
  DosSetFileTime(out.Handle, date, time);
  failed = DosFinishReplace(out);
  if (failed != 0) ShowCopyError(HostErrorWords(failed));
}

// A name with an extension is the target itself. A name without one is a folder's
// (an existing one takes the copy; a missing one is reported by the write), and a
// folder part alone, or an extension alone, gets the source's name in that folder,
// the current one when none is typed: never the root unasked.
std::string CompleteCopyTarget(std::string_view answer, std::string_view source) {
  const size_t split = answer.find_last_of("\\:");
  const std::string_view directory = split == std::string_view::npos ? std::string_view() : answer.substr(0, split + 1);
  const std::string_view rest = answer.substr(directory.size());
  const bool extension = rest.find('.') != std::string_view::npos;
  if (!rest.empty() && (IsFolder(answer) || !extension)) return std::string(answer) + "\\" + std::string(source);
  if (!rest.empty() && rest.front() != '.') return std::string(answer);
  return std::string(directory) + std::string(source);
}

}  // namespace

void CopyFile(std::string_view name) {
  SetWindow(1, 1, 80, 25);
  if (HighlightedIsFolder()) return;
  RedrawFlag = 1;
  RescanFlag = 1;

  OpenNameBox();
  WriteMarkup("\tWhere to copy the file (");
  WriteText(name);
  WriteMarkup(") :|~");
  std::string typed;  // stays empty when the name is too long for the field
  ReadName(typed);
  const std::string answer = TypedName(typed);
  HideCursor();
  if (answer.empty() || !ListedFileHolds(name)) return;
  const std::string target = CompleteCopyTarget(answer, name);
  LowIntensity();
  SetWindow(1, 1, 80, 25);
  CopyContents(ExpandPath(name), ExpandPath(target));
  SetWindow(1, 1, 80, 25);
}
