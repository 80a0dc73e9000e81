// Saving the edited font. The file kind follows the name's extension, the glyph-0
// mark (a display aid) is taken off, and the file on disk is replaced in one step
// or not at all, unless its other hard links or its directory call for writing it
// in place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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
  // Typed in code page 437, where only the separator needs reading as MS-DOS does.
  std::string answer = ReadLine(255);
  std::replace(answer.begin(), answer.end(), '/', '\\');
  HideCursor();
  ResetHighlight();
  SetMarkupMode(IntensityMode);
  SetWindow(1, 1, 80, 25);
  size_t first = answer.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  answer = answer.substr(first, answer.find_last_not_of(' ') - first + 1);
  return DosUpperCase(answer);
}

// Why a write failed, on the message's second line, where the host says something
// a user can act on.
struct ErrnoReason {
  int Errno;
  std::string_view Text;
};
constexpr ErrnoReason ErrnoReasons[] = {
    {EACCES, "Access denied."}, {EPERM, "Access denied."},         {ENOSPC, "Disk full."},
    {EDQUOT, "Disk full."},     {EFBIG, "File too large."},         {EROFS, "Write-protected disk."},
};

void ShowWriteError(std::string_view name, int error = 0) {
  std::string after = ".";
  for (const ErrnoReason& r : ErrnoReasons)
    if (r.Errno == error) after = ".| " + std::string(r.Text);
  ShowMessage("Error writing file ", name, after);
}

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
  bool exists = false;
  // Refused as MS-DOS refuses to create the name (blanks, wildcards, a device).
  if (DosCreateTarget(name, hostPath, exists) != DosOk) {
    ShowWriteError(name);
    return false;
  }
  bool savedOver = !Editor.Origin.HostPath.empty() && hostPath == Editor.Origin.HostPath;
  int error = WriteFileSafely(hostPath, FontFileBytes(FontHeaderSize(name), savedOver));
  if (error != 0) {
    ShowWriteError(name, error);
    return false;
  }
  Editor.SavedFont = FontBuffer;
  // The directory has a new or changed file: the list and its panel must show it.
  RescanFlag = 1;
  return true;
}

// Temporary files are named with the process that writes them, so that a later
// scan can tell one left by a save that was killed from one being written.
constexpr std::string_view SaveFilePrefix = ".glyfsave-";

// Writes all bytes from the start of the file and cuts it there; 0, or the errno.
int WriteAllBytes(int fd, const std::vector<uint8_t>& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || fsync(fd) != 0) return errno;
  return 0;
}

// The file itself rewritten: its inode, owner, links and mode stay.
int WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  int error = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EACCES : WriteAllBytes(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Owner and group stay where the system allows; a user who may not give a file
// away keeps at least its group when a member of it, and else owns the new file.
void KeepOwner(int fd, const struct stat& was) {
  if (fchown(fd, was.st_uid, was.st_gid) != 0) static_cast<void>(fchown(fd, static_cast<uid_t>(-1), was.st_gid) == 0);
}

}  // namespace

void RemoveStaleSaveFiles() {
  DIR* dir = opendir(".");
  if (dir == nullptr) return;
  while (const dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name.substr(0, SaveFilePrefix.size()) != SaveFilePrefix) continue;
    long pid = std::strtol(d->d_name + SaveFilePrefix.size(), nullptr, 10);
    struct stat st {};
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH && lstat(d->d_name, &st) == 0 &&
        S_ISREG(st.st_mode))
      unlink(d->d_name);
  }
  closedir(dir);
}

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
  // A new font asks for its name; a real NONAME.FNT that was opened saves as any file.
  if (Editor.FileName == NewFontName && Editor.Origin.HostPath.empty()) SaveFontAsKey();
  else SaveFont(Editor.FileName);
}

void SaveFontAsKey() {
  std::string name = AskFileName();
  if (name.empty()) return;
  if (FontHeaderSize(name) < 0) {
    ShowMessage("Save as .FNT or .FON file only!");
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
  ShowQuestion(head, name, rest);
  LastKey = ReadKeyCode();
  // An extended key answers no as a whole: its scan code must not reach the editor.
  if (LastKey == 0) ReadKeyCode();
  return LastKey == 'Y' || LastKey == 'y';
}

int WriteFileSafely(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  // Through a symbolic link the file it names is replaced; the link stays.
  std::string path = hostPath;
  if (char* real = realpath(hostPath.c_str(), nullptr)) {
    path = real;
    free(real);
  }
  struct stat target {};
  const bool exists = stat(path.c_str(), &target) == 0;
  // A read-only file is refused as MS-DOS would refuse to open it for writing.
  if (exists && (!S_ISREG(target.st_mode) || (target.st_mode & S_IWUSR) == 0)) return EACCES;
  mode_t mode = target.st_mode & 07777;
  if (!exists) {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::filesystem::path directory = std::filesystem::path(path).parent_path();
  if (directory.empty()) directory = ".";
  std::string temp = (directory / (std::string(SaveFilePrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
  int fd = mkstemp(temp.data());
  // A directory that takes no new file may still hold a file the user may write.
  if (fd < 0) return exists ? WriteInPlace(path, bytes) : errno;
  int error = WriteAllBytes(fd, bytes);
  if (exists) KeepOwner(fd, target);
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  // The other names of a hard-linked file must see the new font: with the content
  // safe on disk beside it, the file is rewritten in place. Should that fail, the
  // whole staged font still takes the name, though the link is then cut.
  if (error == 0 && exists && target.st_nlink > 1 && WriteInPlace(path, bytes) == 0) {
    unlink(temp.c_str());
    return 0;
  }
  if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return error;
  }
  // The new directory entry reaches the disk as well.
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  // The layer's aliases of this directory no longer hold.
  DosNamesChanged();
  return 0;
}
