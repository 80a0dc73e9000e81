// MS-DOS file services on the host: handles, file I/O, file dates, the verify flag,
// error codes, the environment and program end.
#include "host/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/dos_internal.h"
#include "host/pc.h"

namespace {

constexpr DosErrorCode DosInvalidAccess = static_cast<DosErrorCode>(12);
constexpr DosErrorCode DosNegativeSeek = static_cast<DosErrorCode>(131);

struct ErrnoCode {
  int Errno;
  uint16_t Code;
  std::string_view Words;  // what a message says of it, where a user can act on it
};
// A full disk or quota shows as a short write; where a name is created it is the
// "directory full" of MS-DOS, which reports access denied. The writer of whole files
// (host/replace.h) refuses a read-only file with EPERM, as the host refuses an
// immutable one, a symbolic link that leads nowhere with ELOOP, as an open that does
// not follow links refuses a link, and a new name MS-DOS would not take with EINVAL;
// it meets EACCES only at a folder.
constexpr ErrnoCode ErrnoCodes[] = {
    {ENOENT, DosFileNotFound, "No such file or folder."},
    {ENOTDIR, DosPathNotFound, "No such folder."},
    {ENAMETOOLONG, DosPathNotFound, "Name too long."},
    {ENXIO, DosAccessDenied, "A device, not a file."},  // a socket, or a pipe without a reader: no file to MS-DOS
    {ELOOP, DosPathNotFound, "Broken symbolic link."},
    {EACCES, DosAccessDenied, "Folder not writable."},
    {EPERM, DosAccessDenied, "Read-only file."},
    {EISDIR, DosAccessDenied, "A folder has that name."},
    {EROFS, DosAccessDenied, "Write-protected disk."},
    {ETXTBSY, DosAccessDenied, "File in use."},
    {ENOSPC, DosAccessDenied, "Disk full."},
    {EDQUOT, DosAccessDenied, "Disk full."},
    {EFBIG, DosAccessDenied, "File too large."},
    {EMFILE, DosTooManyOpenFiles, "Too many open files."},
    {ENFILE, DosTooManyOpenFiles, "Too many open files."},
    {EBADF, DosInvalidHandle, {}},
    {ENOMEM, DosNotEnoughMemory, "Not enough memory."},
    {EXDEV, DosNotSameDevice, {}},
    {EBUSY, DosSharingViolation, "File in use."},
    {EEXIST, DosFileExists, "A file of that name appeared meanwhile."},
    {ESTALE, DosAccessDenied, "Another file took its place meanwhile."},
    {EINVAL, DosInvalidParameter, "Not a valid MS-DOS name."},
};

// On a handle the table holds, EBADF (and EINVAL from ftruncate) means that its
// access mode forbids the transfer.
uint16_t TransferError(int error) {
  return error == EBADF || error == EINVAL ? uint16_t{DosAccessDenied} : DosErrorFromErrno(error);
}


// Handles 0 to 4 are the standard devices of MS-DOS and are not files here.
constexpr DosHandle FirstFileHandle = 5;
constexpr size_t HandleCount = 255;

struct OpenFile {
  int Fd = -1;
  bool Written = false;
  bool TimeSet = false;           // the program gave the file a date and time (57h/01h)
  bool WrittenAfterTime = false;  // and wrote to it afterwards, which moved the mtime again
  timespec Time{};
};
std::array<OpenFile, HandleCount> Files;
bool VerifyFlag = false;


OpenFile* FileOf(DosHandle handle) {
  if (handle < FirstFileHandle || handle >= HandleCount || Files[handle].Fd < 0) return nullptr;
  return &Files[handle];
}

bool FreeHandle(DosHandle& handle) {
  for (size_t h = FirstFileHandle; h < HandleCount; ++h)
    if (Files[h].Fd < 0) {
      handle = static_cast<DosHandle>(h);
      return true;
    }
  return false;
}

// Takes an opened host file into the handle table under a free handle, or refuses
// it (and closes it) when MS-DOS would: a directory, or a read-only file opened for
// writing (which the host lets root open).
uint16_t TakeFile(int fd, bool forWriting, DosHandle handle) {
  struct stat st;
  uint16_t rc = DosOk;
  if (fstat(fd, &st) != 0)
    rc = DosErrorFromErrno(errno);
  else if (S_ISDIR(st.st_mode) || (forWriting && (st.st_mode & S_IWUSR) == 0))
    rc = DosAccessDenied;
  if (rc != DosOk) {
    close(fd);
    return rc;
  }
  Files[handle] = OpenFile{fd};
  return DosOk;
}

void CloseAllFiles() {
  for (size_t h = FirstFileHandle; h < HandleCount; ++h)
    if (Files[h].Fd >= 0) DosClose(static_cast<DosHandle>(h));
}

}  // namespace

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A write over RLIMIT_FSIZE must come back as a short write (EFBIG), not end the program.
void IgnoreFileSizeSignal() {
  static bool done = false;
  if (!done) signal(SIGXFSZ, SIG_IGN);
  done = true;
}

uint16_t DosTakeHostFile(int fd, DosHandle& handle) {
  if (!FreeHandle(handle)) {
    close(fd);
    return DosTooManyOpenFiles;
  }
  return TakeFile(fd, false, handle);
}

namespace {
// The host error behind the last failure the table turned into an MS-DOS error.
int LastHostError = 0;
}  // namespace

uint16_t DosErrorFromErrno(int error) {
  LastHostError = error;
  for (const ErrnoCode& e : ErrnoCodes)
    if (e.Errno == error) return e.Code;
  return DosGeneralFailure;
}

uint16_t DosLostDataError(int error) { return IsDiskFull(error) ? uint16_t{DosDiskFull} : DosErrorFromErrno(error); }

std::string_view HostErrorWords(int error) {
  for (const ErrnoCode& e : ErrnoCodes)
    if (e.Errno == error) return e.Words;
  return {};
}

std::string_view DosErrorWords(uint16_t code) {
  for (const ErrnoCode& e : ErrnoCodes)
    if (e.Errno == LastHostError && e.Code == code && !e.Words.empty()) return e.Words;
  // Failures the layer finds itself, with no host error behind them.
  switch (code) {
    case DosFileNotFound: return HostErrorWords(ENOENT);
    case DosPathNotFound: return HostErrorWords(ENOTDIR);
    case DosAccessDenied: return "Access denied.";
    case DosInvalidDrive: return "No such drive.";
    case DosTooManyOpenFiles: return HostErrorWords(EMFILE);
    default: return {};
  }
}

uint16_t DosOpen(std::string_view name, uint8_t access, DosHandle& handle) {
  LastHostError = 0;
  IgnoreFileSizeSignal();
  static constexpr int Flags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  uint8_t mode = access & 0x07;  // the upper bits are sharing and inheritance
  if (mode > DosReadWriteAccess) return DosInvalidAccess;
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc != DosOk) return rc;
  if (!resolved.Exists) return DosFileNotFound;
  if (!FreeHandle(handle)) return DosTooManyOpenFiles;
  // Pipes, sockets, devices and directories are no files to MS-DOS and are refused
  // (a device such as /dev/zero would read without end), before an open that could
  // reach a device, and once more on what was opened. Non-blocking, so that a named
  // pipe put in the file's place meanwhile cannot hang the program in open().
  struct stat st;
  if (stat(resolved.HostPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return DosAccessDenied;
  int fd = open(resolved.HostPath.c_str(), Flags[mode] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return TakeFile(fd, mode != DosReadOnlyAccess, handle);
}

uint16_t DosCreate(std::string_view name, uint8_t attribute, DosHandle& handle) {
  IgnoreFileSizeSignal();
  std::string hostPath;
  bool exists = false;
  uint16_t rc = DosCreateTarget(name, hostPath, exists);
  if (rc != DosOk) return rc;
  if (!FreeHandle(handle)) return DosTooManyOpenFiles;
  DosNamesChanged();
  mode_t permissions = (attribute & DosAttrReadOnly) ? 0444 : 0666;
  // Non-blocking, so that a pipe put in the file's place since the test cannot hang
  // the open; the file itself is checked once more below.
  int fd = open(hostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, permissions);
  if (fd < 0) return DosErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return DosAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (exists && (attribute & DosAttrReadOnly)) fchmod(fd, 0444);
  // The handle was asked for with write access; the read-only attribute binds later opens.
  return TakeFile(fd, false, handle);
}

// File work is where the programs spend long: the front end shows the screen meanwhile
// (a copy's spinner) and takes keys and signals.
uint16_t DosRead(DosHandle handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  PcKeepFrontEnd();
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = read(file->Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && done == 0) return TransferError(errno);
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return DosOk;
}

uint16_t DosWrite(DosHandle handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  PcKeepFrontEnd();
  file->Written = true;
  if (file->TimeSet) file->WrittenAfterTime = true;
  if (count == 0) {
    off_t at = lseek(file->Fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(file->Fd, at) != 0) return TransferError(errno);
    return DosOk;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = write(file->Fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk or a size limit is a short write, as is any failure after some bytes.
    if (n < 0 && done == 0 && !IsDiskFull(errno)) return TransferError(errno);
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return DosOk;
}

uint16_t DosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t& position) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  off_t base;
  if (origin == DosSeekStart)
    base = 0;
  else if (origin == DosSeekCurrent)
    base = lseek(file->Fd, 0, SEEK_CUR);
  else if (origin == DosSeekEnd)
    base = lseek(file->Fd, 0, SEEK_END);
  else
    return DosInvalidFunction;
  if (base < 0) return DosErrorFromErrno(errno);
  // From the start the offset is the unsigned 32-bit position MS-DOS takes in CX:DX.
  off_t target = origin == DosSeekStart ? static_cast<off_t>(static_cast<uint32_t>(offset)) : base + offset;
  if (target < 0) return DosNegativeSeek;
  if (lseek(file->Fd, target, SEEK_SET) < 0) return DosErrorFromErrno(errno);
  position = static_cast<uint32_t>(std::min<off_t>(target, 0xFFFFFFFF));
  return DosOk;
}

uint16_t DosClose(DosHandle handle) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  uint16_t rc = DosOk;
  // Data written after the date was set moved the mtime; the set date must stay.
  if (file->WrittenAfterTime) {
    timespec times[2] = {{0, UTIME_OMIT}, file->Time};
    if (futimens(file->Fd, times) != 0) rc = DosErrorFromErrno(errno);
  }
  if (VerifyFlag && file->Written && fsync(file->Fd) != 0 && errno != EINVAL) rc = DosLostDataError(errno);
  if (close(file->Fd) != 0 && rc == DosOk && errno != EINTR) rc = DosLostDataError(errno);
  *file = OpenFile{};
  return rc;
}

uint16_t DosDelete(std::string_view name) {
  LastHostError = 0;
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc != DosOk) return rc;
  if (!resolved.Exists) return DosFileNotFound;
  struct stat st;
  if (lstat(resolved.HostPath.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode)) return DosAccessDenied;
  // A link is deleted as itself; only a real file carries the read-only attribute.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return DosAccessDenied;
  DosNamesChanged();
  if (unlink(resolved.HostPath.c_str()) != 0) return DosErrorFromErrno(errno);
  return DosOk;
}

uint16_t DosGetFileTime(DosHandle handle, uint16_t& date, uint16_t& time) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  struct stat st;
  if (fstat(file->Fd, &st) != 0) return DosErrorFromErrno(errno);
  DosPackTimestamp(st.st_mtime, date, time);
  return DosOk;
}

uint16_t DosSetFileTime(DosHandle handle, uint16_t date, uint16_t time) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  tm local{};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  timespec when{mktime(&local), 0};
  timespec times[2] = {{0, UTIME_OMIT}, when};
  if (futimens(file->Fd, times) != 0) return DosErrorFromErrno(errno);
  file->TimeSet = true;
  file->WrittenAfterTime = false;
  file->Time = when;
  return DosOk;
}

void DosSetVerify(bool on) { VerifyFlag = on; }

bool DosGetVerify() { return VerifyFlag; }

uint16_t DosHandleIdentity(DosHandle handle, DosFileIdentity& identity) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return DosInvalidHandle;
  struct stat st;
  timespec born;
  if (HostStat(file->Fd, "", AT_EMPTY_PATH, st, born) != 0) return DosErrorFromErrno(errno);
  identity = DosIdentityOf(st, born, "");
  return DosOk;
}

std::string DosGetEnvironment(std::string_view variable) {
  std::string name(variable);
  const char* value = std::getenv(name.c_str());
  if (value != nullptr && *value != '\0') return value;
  if (name != "COMSPEC") return "";
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

void DosPackTimestamp(time_t when, uint16_t& date, uint16_t& time) {
  tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    date = DosPackDate(1980, 1, 1);
    time = DosPackTime(0, 0, 0);
  } else if (year > 2107) {
    date = DosPackDate(2107, 12, 31);
    time = DosPackTime(23, 59, 58);
  } else {
    date = DosPackDate(year, local.tm_mon + 1, local.tm_mday);
    time = DosPackTime(local.tm_hour, local.tm_min, local.tm_sec);
  }
}

uint16_t DosPackDate(int year, int month, int day) {
  if (year < 1980) return DosPackDate(1980, 1, 1);
  if (year > 2107) return DosPackDate(2107, 12, 31);
  return static_cast<uint16_t>(((year - 1980) << 9) | (std::clamp(month, 1, 12) << 5) | std::clamp(day, 1, 31));
}

uint16_t DosPackTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((std::clamp(hour, 0, 23) << 11) | (std::clamp(minute, 0, 59) << 5) |
                               (std::clamp(second, 0, 59) / 2));
}

// MS-DOS closes a program's files when it ends, which is when a set date and the
// verify flag take effect for files the program left open.
void DosExit(uint8_t code) {
  CloseAllFiles();
  FrontEnd.Stop(code);
  std::fflush(stdout);
  std::exit(code);
}

void RunTimeError(uint16_t code, uint16_t segment, uint16_t offset) {
  CloseAllFiles();
  FrontEnd.Stop(code);
  char report[64];
  int length = std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\r\n", code, segment, offset);
  std::fwrite(report, 1, static_cast<size_t>(length), stdout);
  std::fflush(stdout);
  std::exit(code);
}
