// Whole-or-nothing writes through the MS-DOS file services.
#include "host/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "host/dos_internal.h"

namespace {

// Reserves a fresh name in the target's folder (exclusive create, so nothing is
// overwritten) that the DOS name services reach as exactly that file.
uint16_t ReserveBeside(std::string_view target, const std::string& hostTarget, DosReplacement& r) {
  const std::string hostFolder = hostTarget.substr(0, hostTarget.rfind('/') + 1);
  const std::string dosFolder(target.substr(0, target.find_last_of("\\:") + 1));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "GL%06X.$$$", (static_cast<unsigned>(getpid()) * 131 + attempt) & 0xFFFFFF);
    const std::string hostPath = hostFolder + name;
    int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return DosErrorFromErrno(errno);
    }
    close(fd);
    std::string reached;
    uint16_t rc = DosHostPath(dosFolder + name, reached);
    if (rc == DosOk && reached == hostPath) rc = DosOpen(dosFolder + name, DosReadWriteAccess, r.Handle);
    else if (rc == DosOk) rc = DosFileExists;  // another spelling of the name answers first
    if (rc == DosOk) {
      r.WritePath = hostPath;
      return DosOk;
    }
    unlink(hostPath.c_str());
    if (rc != DosFileExists) return rc;
  }
  return DosAccessDenied;
}

void SyncFolder(const std::string& path) {
  int fd = open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

uint16_t DosBeginReplace(std::string_view target, DosReplacement& r) {
  r = DosReplacement{};
  DosResolvedName resolved;
  uint16_t rc = DosResolve(target, resolved);
  if (rc != DosOk) return rc;
  struct stat st;
  if (!resolved.Exists || lstat(resolved.HostPath.c_str(), &st) != 0) {
    rc = DosCreate(target, 0, r.Handle);
    if (rc == DosOk) rc = DosHostPath(target, r.WritePath);
    return rc;
  }
  std::error_code ec;
  r.TargetPath = std::filesystem::canonical(resolved.HostPath, ec).string();
  if (ec || stat(r.TargetPath.c_str(), &st) != 0) return DosAccessDenied;
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return DosAccessDenied;
  rc = ReserveBeside(target, r.TargetPath, r);
  if (rc != DosOk) return rc;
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
