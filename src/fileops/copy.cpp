// Copy file (F5): the dialog, the completion of the answer, and the copy in blocks
// behind a spinning progress box. The copy keeps the source's date and time.
#include <array>
#include <string>

#include "fileops/fileops.h"
#include "host/dos.h"
#include "host/replace.h"
#include "shell/dirlist.h"
#include "shell/shell.h"
#include "toolkit/paths.h"
#include "toolkit/toolkit.h"

namespace {

constexpr uint32_t BlockSize = 4096;
constexpr std::array<uint8_t, 4> Spinner = {179, '/', '-', '\\'};
// Only so much of a typed folder is kept in front of the completed name.
constexpr size_t MaxDirectoryPart = 67;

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

void CopyContents(std::string_view source, std::string_view target) {
  DosSetVerify(true);
  // Read access only: a read-only source copies, and nothing can change it.
  DosHandle in;
  if (DosOpen(source, DosReadOnlyAccess, in) != DosOk) {
    ShowMessage("Error ~!!!~");
    return;
  }
  uint16_t date = 0, time = 0;
  DosGetFileTime(in, date, time);
  DosReplacement out;
  // A source that is itself the target is refused, however it is spelt.
  if (DosSameFile(in, target) || DosBeginReplace(target, out) != DosOk) {
    DosClose(in);
    ShowMessage("Error ~!!!~");
    return;
  }

  DrawBox(12, 8, 70, 15, SingleBox, 1);
  ClearWindow();
  const int column = CursorColumn(), row = CursorRow();
  SetBackground(0);
  SetTextColor(15);
  std::array<uint8_t, BlockSize> buffer;
  size_t spin = 0;
  bool failed = false;
  uint32_t got, put;
  do {
    if (DosRead(in, buffer.data(), BlockSize, got) != DosOk) {
      failed = true;
      got = 0;
    }
    put = 0;
    if (got > 0 && (DosWrite(out.Handle, buffer.data(), got, put) != DosOk || put != got)) failed = true;
    WriteProgress(column, row, source, target, Spinner[spin]);
    spin = (spin + 1) % Spinner.size();
  } while (got != 0 && !failed);
  DosClose(in);

  // An incomplete copy is removed rather than left with the source's date on it.
  if (failed) {
    DosAbandonReplace(out);
    ShowMessage("Error ~!!!~");
    return;
  }
  DosSetFileTime(out.Handle, date, time);
  if (DosFinishReplace(out) != DosOk) ShowMessage("Error ~!!!~");
}

}  // namespace

// A name without a file part or without an extension gets the source's name.
std::string CompleteCopyTarget(std::string_view answer, std::string_view source) {
  const size_t split = answer.find_last_of("\\:");
  const std::string_view directory = split == std::string_view::npos ? std::string_view() : answer.substr(0, split + 1);
  const std::string_view rest = answer.substr(directory.size());
  if (!rest.empty() && rest.front() != '.' && rest.find('.') != std::string_view::npos) return std::string(answer);
  return std::string(directory.substr(0, MaxDirectoryPart)) + "\\" + std::string(source);
}

void CopyFile(std::string_view name) {
  SetWindow(1, 1, 80, 25);
  const DirEntry* entry = HighlightedEntry();
  if (entry != nullptr && (entry->Attr & DosAttrDirectory)) return;
  RedrawFlag = 1;
  RescanFlag = 1;

  OpenNameBox();
  WriteMarkup("\tWhere you want to copy file (");
  WriteText(name);
  WriteMarkup(") :|~");
  const std::string answer = DosNameFromHost(ReadLine(255));
  HideCursor();
  if (answer.empty() || !ListedFileHolds(name)) return;
  const std::string target = CompleteCopyTarget(answer, name);
  LowIntensity();
  SetWindow(1, 1, 80, 25);
  CopyContents(ExpandPath(name), ExpandPath(target));
  SetWindow(1, 1, 80, 25);
}
