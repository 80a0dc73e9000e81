// The one writer of whole files: a temporary file beside the target, renamed into
// place once complete, or an existing file rewritten in place when its hard links or
// its folder call for it.
#include "host/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/dos_internal.h"

namespace {

// Temporary files are named with the process that writes them, so that a later
// sweep can tell one left by a run that was killed from one being written.
constexpr std::string_view SaveFilePrefix = ".glyfsave-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where new content waits when the target's own folder takes no new file.
std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::string(folder) + "/" : "/tmp/";
}

// Removes the temporary files in a folder whose writing process has gone.
void SweepFolder(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    if (name.substr(0, SaveFilePrefix.size()) != SaveFilePrefix) continue;
    long pid = std::strtol(d->d_name + SaveFilePrefix.size(), nullptr, 10);
    struct stat st {};
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
        fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dirfd(dir), d->d_name, 0);
  }
  closedir(dir);
}

// A fresh temporary file (exclusive create, so nothing is overwritten) in a folder;
// the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& folder, std::string& tempPath) {
  tempPath = folder + std::string(SaveFilePrefix) + std::to_string(getpid()) + "-XXXXXX";
  return mkostemp(tempPath.data(), O_CLOEXEC);
}

// The new directory entry reaches the disk as well.
void SyncFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int WriteAll(int fd, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// The target rewritten with the new content, date included: its inode, owner, links
// and mode stay. Room for longer content is taken first, so that where the file
// system can tell beforehand a full disk leaves the old content whole.
int WriteInPlace(int from, const std::string& path) {
  struct stat staged {};
  if (fstat(from, &staged) != 0) return errno;
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  int error = fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? ENXIO : 0;
  if (error == 0 && staged.st_size > st.st_size && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, staged.st_size) != 0 &&
      IsDiskFull(errno))
    error = errno;
  std::array<uint8_t, 65536> buffer;
  for (off_t at = 0; error == 0 && at < staged.st_size;) {
    ssize_t n = pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    error = WriteAll(fd, buffer.data(), static_cast<size_t>(n));
    at += n;
  }
  if (error == 0 && ftruncate(fd, staged.st_size) != 0) error = errno;
  // The date follows where the system allows: only a file's owner may set it, and a
  // file another user lets us write still has its new content.
  const timespec times[2] = {{0, UTIME_OMIT}, staged.st_mtim};
  if (error == 0) static_cast<void>(futimens(fd, times));
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

// The new content takes the target's name. A new name that another program took
// meanwhile is not replaced without the user's word.
int RenameOnto(const std::string& from, const std::string& to, bool replace) {
  if (!replace && renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (!replace && errno != EINVAL && errno != ENOSYS) return errno;  // EINVAL: a file system without the flag
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Whether MS-DOS would take the last part of a new name: a basis, then at most one
// dot and an extension of at most three characters ("FOO." is FOO). A basis over
// eight characters is a long host name, which gets an alias.
bool TakesNewName(std::string_view base) {
  const size_t dot = base.find('.');
  if (dot == std::string_view::npos) return !base.empty();
  const std::string_view extension = base.substr(dot + 1);
  return dot > 0 && extension.find('.') == std::string_view::npos && extension.size() <= 3;
}

// An existing target as the writer takes it: its host path (through a symbolic
// link, the file the link names), its status and its identity. 0, or the errno of
// the refusal.
int ExistingTarget(const std::string& hostPath, std::string& targetPath, struct stat& st, DosFileIdentity& identity) {
  struct stat link {};
  timespec born;
  if (lstat(hostPath.c_str(), &link) != 0) return errno;
  if (HostStat(AT_FDCWD, hostPath.c_str(), 0, st, born) != 0) return S_ISLNK(link.st_mode) ? ELOOP : errno;
  identity = DosIdentityOf(st, born, "");
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return ENXIO;
  if ((st.st_mode & S_IWUSR) == 0) return EPERM;
  char* real = realpath(hostPath.c_str(), nullptr);
  if (real == nullptr) return errno;
  targetPath = real;
  free(real);
  return 0;
}

// The target a DOS name reaches, or, where hostPath is given, that host file
// whatever name leads to it now: its host path, whether a file has the name, and
// that file's status and identity (no file: Device and Inode 0). 0, or the errno of
// the refusal.
int FindTarget(std::string_view name, const std::string* hostPath, std::string& targetPath, bool& exists,
               struct stat& st, DosFileIdentity& identity) {
  identity = {};
  if (hostPath != nullptr) {
    struct stat link {};
    exists = lstat(hostPath->c_str(), &link) == 0;
    if (!exists) targetPath = *hostPath;  // gone meanwhile: written anew under its own name
    return exists ? ExistingTarget(*hostPath, targetPath, st, identity) : 0;
  }
  std::string resolved;
  exists = false;
  const uint16_t rc = DosCreateTarget(name, resolved, exists);
  if (!exists) {
    // Path not found is a missing folder, or characters MS-DOS refuses in the new name.
    if (rc == DosPathNotFound) return resolved.empty() ? ENOENT : EINVAL;
    if (rc != DosOk) return ENXIO;  // a device name: NUL, COM1, ...
    if (!TakesNewName(BaseName(name))) return EINVAL;
    targetPath = resolved;
    return 0;
  }
  return ExistingTarget(resolved, targetPath, st, identity);
}

}  // namespace

int DosCheckReplace(std::string_view name, bool& exists, DosFileIdentity& found, const std::string* hostPath) {
  std::string targetPath;
  struct stat st {};
  return FindTarget(name, hostPath, targetPath, exists, st, found);
}

int DosBeginReplace(std::string_view name, DosReplacement& r, const DosFileIdentity& expected,
                    const std::string* hostPath) {
  r = DosReplacement{};
  struct stat st {};
  DosFileIdentity now;
  int error = FindTarget(name, hostPath, r.TargetPath, r.Exists, st, now);
  if (error != 0) return error;
  // The answer to the question was about the file then there.
  if (r.Exists && !DosSameIdentity(now, expected)) return expected.Inode == 0 ? EEXIST : ESTALE;
  IgnoreFileSizeSignal();
  const std::string folder = FolderOf(r.TargetPath);
  if (DosReplaceSweeps) SweepFolder(folder);
  int fd = CreateTemporary(folder, r.TempPath);
  if (fd < 0) {
    error = errno;
    // A folder that takes no new file may still hold a file the user may write.
    if (!r.Exists || error != EACCES || access(r.TargetPath.c_str(), W_OK) != 0) return error;
    fd = CreateTemporary(TemporaryFolder(), r.TempPath);
    if (fd < 0) return errno;
    unlink(r.TempPath.c_str());
    r.TempPath.clear();
    r.InPlace = true;
  } else {
    r.InPlace = r.Exists && st.st_nlink > 1;
    mode_t mask = umask(0);
    umask(mask);
    // The new file takes over what the old one had: permissions, and owner and group
    // where the system allows (a user who may not give a file away keeps at least its
    // group when a member of it).
    if (r.Exists && fchown(fd, st.st_uid, st.st_gid) != 0)
      static_cast<void>(fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0);
    fchmod(fd, r.Exists ? st.st_mode & 07777 : 0666 & ~mask);
  }
  const int handleFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (handleFd < 0 || DosTakeHostFile(handleFd, r.Handle) != DosOk) {
    error = handleFd < 0 ? errno : EMFILE;
    close(fd);
    if (!r.TempPath.empty()) unlink(r.TempPath.c_str());
    return error;
  }
  r.Fd = fd;
  return 0;
}

int WriteReplacement(DosReplacement& r, const void* bytes, size_t size) {
  return WriteAll(r.Fd, static_cast<const uint8_t*>(bytes), size);
}

int DosFinishReplace(DosReplacement& r) {
  // The MS-DOS close makes a date given to the file stay.
  const uint16_t closed = DosClose(r.Handle);
  int error = closed == DosOk ? 0 : closed == DosDiskFull ? ENOSPC : EIO;
  // Synced whatever the verify flag says: a crash must not leave an empty file in the old one's place.
  if (error == 0 && fsync(r.Fd) != 0) error = errno;
  bool renamed = false;
  if (error == 0 && r.InPlace) {
    error = WriteInPlace(r.Fd, r.TargetPath);
    // A hard-linked file that could not be rewritten still gets the whole content by
    // its name, though the link is then cut.
    if (error != 0 && !r.TempPath.empty()) {
      error = RenameOnto(r.TempPath, r.TargetPath, true);
      renamed = error == 0;
    }
  } else if (error == 0) {
    error = RenameOnto(r.TempPath, r.TargetPath, r.Exists);
    renamed = error == 0;
  }
  close(r.Fd);
  if (!renamed && !r.TempPath.empty()) unlink(r.TempPath.c_str());
  if (error != 0) return error;
  SyncFolder(r.TargetPath);
  HostIdentity(r.TargetPath, r.Written);
  // The layer's aliases of this directory no longer hold.
  DosNamesChanged();
  return 0;
}

void DosAbandonReplace(DosReplacement& r) {
  DosClose(r.Handle);
  close(r.Fd);
  if (!r.TempPath.empty()) unlink(r.TempPath.c_str());
}

void RemoveStaleSaveFiles() { SweepFolder(""); }

bool DosReplaceSweeps = true;
