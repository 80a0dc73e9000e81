// Whole-or-nothing writes, through the MS-DOS file services or of a file's bytes.
#include "host/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "host/dos_internal.h"

namespace {

// Temporary files are named with the process that writes them, so that a later
// scan can tell one left by a run that was killed from one being written.
constexpr std::string_view SaveFilePrefix = ".glyfsave-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A fresh temporary file (exclusive create, so nothing is overwritten) in the
// folder of path; the descriptor, or -1 with errno set.
int CreateBeside(const std::string& path, std::string& tempPath) {
  tempPath = FolderOf(path) + std::string(SaveFilePrefix) + std::to_string(getpid()) + "-XXXXXX";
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

uint16_t DosBeginReplace(std::string_view target, DosReplacement& r) {
  r = DosReplacement{};
  std::string hostPath;
  bool exists = false;
  uint16_t rc = DosCreateTarget(target, hostPath, exists);
  if (rc != DosOk) return rc;
  if (!exists) {
    rc = DosCreate(target, 0, r.Handle);
    if (rc == DosOk) r.WritePath = hostPath;
    return rc;
  }
  std::error_code ec;
  r.TargetPath = std::filesystem::canonical(hostPath, ec).string();
  struct stat st;
  if (ec || stat(r.TargetPath.c_str(), &st) != 0) return DosAccessDenied;
  int fd = CreateBeside(r.TargetPath, r.WritePath);
  if (fd < 0) return DosErrorFromErrno(errno);
  rc = DosTakeHostFile(fd, r.Handle);
  if (rc != DosOk) {
    unlink(r.WritePath.c_str());
    return rc;
  }
  // The new file takes over what the old one had: owner (where allowed) and permissions.
  [[maybe_unused]] int ignored = chown(r.WritePath.c_str(), st.st_uid, st.st_gid);
  chmod(r.WritePath.c_str(), st.st_mode & 07777);
  return DosOk;
}

uint16_t DosFinishReplace(DosReplacement& r) {
  uint16_t rc = DosClose(r.Handle);
  if (rc == DosOk && !r.TargetPath.empty() && rename(r.WritePath.c_str(), r.TargetPath.c_str()) != 0)
    rc = DosErrorFromErrno(errno);
  if (rc != DosOk) {
    unlink(r.WritePath.c_str());
    return rc;
  }
  if (DosGetVerify()) SyncFolder(r.TargetPath.empty() ? r.WritePath : r.TargetPath);
  return DosOk;
}

void DosAbandonReplace(DosReplacement& r) {
  DosClose(r.Handle);
  unlink(r.WritePath.c_str());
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
  std::string temp;
  int fd = CreateBeside(path, temp);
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
  SyncFolder(path);
  // The layer's aliases of this directory no longer hold.
  DosNamesChanged();
  return 0;
}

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
