// Saving the edited font. The file kind follows the name's extension, the glyph-0
// mark (a display aid) is taken off, and the file on disk is replaced in one step
// or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "fonts/fontsave.h"
#include "fonts/fonts.h"
#include "shell/shell.h"
#include "toolkit/toolkit.h"

namespace {

// The save-as box, drawn like the copy dialog. Returns the typed name in MS-DOS
// form (upper case, "\" separators, no surrounding blanks); empty when cancelled.
std::string AskFileName() {
  SetWindow(1, 1, 80, 25);
  SetBackground(7);
  SetTextColor(0);
  DrawBox(10, 8, 72, 13, SingleBox, 0);
  ClearWindow();
  SetWindow(12, 10, 68, 12);
  ShowCursor();
  ResetHighlight();
  SetMarkupMode(ColourMode);
  WriteMarkup("\tWhere you want to save font (");
  WriteText(BaseName(Editor.FileName));
  WriteMarkup(") :");
  // Esc only erases what was typed; an empty line is the way back.
  SetWindow(1, 1, 80, 25);
  MoveCursor(23, 13);
  WriteText(" Enter on an empty line: back to the editor ");
  SetWindow(12, 10, 68, 12);
  MoveCursor(1, 2);
  WriteMarkup("~");
  std::string answer = DosNameFromHost(ReadLine(255));
  HideCursor();
  ResetHighlight();
  SetMarkupMode(IntensityMode);
  SetWindow(1, 1, 80, 25);
  size_t first = answer.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  answer = answer.substr(first, answer.find_last_not_of(' ') - first + 1);
  for (char& c : answer) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return answer;
}

void ShowWriteError(std::string_view name) { ShowMessage("Error writing file ", name, "."); }

// Header, glyph table without the display mark, and, when the file read is saved
// over, the bytes it had after its table.
std::vector<uint8_t> FontFileBytes(int header, bool savedOver) {
  std::vector<uint8_t> bytes;
  if (header == FonHeaderSize) {
    if (Editor.Origin.Header.size() == FonHeaderSize) bytes = Editor.Origin.Header;
    else bytes.assign(FonHeaderSize, 0);
  }
  // The mark is an exclusive or: applying it again takes it off.
  if (Editor.Marked) MarkGlyphZero();
  bytes.insert(bytes.end(), FontBuffer.begin(), FontBuffer.end());
  if (Editor.Marked) MarkGlyphZero();
  if (savedOver) bytes.insert(bytes.end(), Editor.Origin.Tail.begin(), Editor.Origin.Tail.end());
  return bytes;
}

bool SaveFont(std::string_view name) {
  std::string hostPath;
  bool saved = DosHostPath(name, hostPath) == DosOk;
  if (saved) {
    bool savedOver = !Editor.Origin.HostPath.empty() && hostPath == Editor.Origin.HostPath;
    saved = WriteFileAtomic(hostPath, FontFileBytes(FontHeaderSize(name), savedOver));
  }
  if (!saved) {
    ShowWriteError(name);
    return false;
  }
  Editor.SavedFont = FontBuffer;
  // The directory has a new or changed file: the list and its panel must show it.
  RescanFlag = 1;
  return true;
}

}  // namespace

void KeepFontOrigin(std::string_view name) {
  Editor.Origin = FontOrigin{};
  if (DosHostPath(name, Editor.Origin.HostPath) != DosOk) Editor.Origin.HostPath.clear();
  const int header = FontHeaderSize(name);
  DosHandle file = 0;
  uint32_t size = 0;
  uint32_t position = 0;
  CheckDos(DosOpen(name, DosReadOnlyAccess, file));
  CheckDos(DosSeek(file, 0, DosSeekEnd, size));
  if (header > 0) {
    Editor.Origin.Header.resize(header);
    CheckDos(DosSeek(file, 0, DosSeekStart, position));
    ReadFileBytes(file, Editor.Origin.Header.data(), header);
  }
  const uint32_t tableEnd = static_cast<uint32_t>(header) + 256u * MatrixHeight;
  if (size > tableEnd) {
    Editor.Origin.Tail.resize(size - tableEnd);
    CheckDos(DosSeek(file, static_cast<int32_t>(tableEnd), DosSeekStart, position));
    ReadFileBytes(file, Editor.Origin.Tail.data(), size - tableEnd);
  }
  CheckDos(DosClose(file));
}

void SaveFontKey() {
  if (Editor.FileName == NewFontName) SaveFontAsKey();
  else SaveFont(Editor.FileName);
}

void SaveFontAsKey() {
  std::string name = AskFileName();
  if (name.empty()) return;
  if (FontHeaderSize(name) < 0) {
    ShowMessage("Save as .FNT or .FON file only!");
    return;
  }
  // MS-DOS refuses to create a name with wildcards.
  if (name.find_first_of("*?") != std::string::npos) {
    ShowWriteError(name);
    return;
  }
  DosSearch found;
  if (DosFindFirst(name, DosAttrHidden | DosAttrSystem | DosAttrDirectory, found) == DosOk &&
      (found.Attr & DosAttrDirectory) == 0 &&
      !AskYes(" Press ~Y~ if file ", BaseName(name), "|   must be replaced, or|\t~ESC~ to terminate."))
    return;
  if (SaveFont(name)) Editor.FileName = name;
}

bool AskYes(std::string_view head, std::string_view name, std::string_view rest) {
  HideCursor();
  SetWindow(1, 1, 80, 25);
  SetBackground(7);
  SetTextColor(0);
  DrawBox(20, 8, 56, 12, SingleBox, 0);
  ClearWindow();
  ResetHighlight();
  SetMarkupMode(ColourMode);
  WriteMarkup(head);
  WriteText(name);
  WriteMarkup(rest);
  SetMarkupMode(IntensityMode);
  SetWindow(1, 1, 80, 25);
  LastKey = ReadKeyCode();
  // An extended key answers no as a whole: its scan code must not reach the editor.
  if (LastKey == 0) ReadKeyCode();
  return LastKey == 'Y' || LastKey == 'y';
}

bool WriteFileAtomic(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  // Through a symbolic link the file it names is replaced; the link stays.
  std::string path = hostPath;
  if (char* real = realpath(hostPath.c_str(), nullptr)) {
    path = real;
    free(real);
  }
  struct stat target {};
  const bool exists = stat(path.c_str(), &target) == 0;
  // A read-only file is refused as MS-DOS would refuse to open it for writing.
  if (exists && (!S_ISREG(target.st_mode) || (target.st_mode & S_IWUSR) == 0)) return false;
  mode_t mode = target.st_mode & 07777;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::filesystem::path directory = std::filesystem::path(path).parent_path();
  if (directory.empty()) directory = ".";
  std::string temp = (directory / ".glyfsave.XXXXXX").string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  bool ok = written == bytes.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The new directory entry reaches the disk as well.
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}
