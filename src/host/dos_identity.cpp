// Which host file a name or a descriptor reaches: the stat that also gives the birth
// time, the identity built from it, and the attributes MS-DOS shows for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <string>

#include "host/dos.h"
#include "host/dos_internal.h"

// Stats host files through statx so that a file's birth time comes with the usual fields, turns
// the result into the MS-DOS attribute bits, and builds file identities from it. HostStat fills a
// struct stat and the birth time. DosIdentityOf packs those into an identity. DosNameIdentity
// first resolves a DOS name to a host path, then stats it. DosSameIdentity compares identities by
// device, inode and birth time. DosSameFile compares an open handle with a name by device and
// inode alone.
uint8_t DosAttributeOf(const struct stat& st, std::string_view hostName) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= DosAttrDirectory;
  if (S_ISREG(st.st_mode)) attr |= DosAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) attr |= DosAttrReadOnly;
  if (!hostName.empty() && hostName.front() == '.') attr |= DosAttrHidden;
  return attr;
}

int HostStat(int dirFd, const char* path, int flags, struct stat& st, timespec& born) {
  struct statx x {};
  if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &x) != 0) return -1;
  st = {};
  st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st.st_ino = x.stx_ino;
  st.st_mode = x.stx_mode;
  st.st_nlink = x.stx_nlink;
  st.st_uid = x.stx_uid;
  st.st_gid = x.stx_gid;
  st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
  st.st_size = static_cast<off_t>(x.stx_size);
  st.st_blksize = static_cast<blksize_t>(x.stx_blksize);
  st.st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
  st.st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
  st.st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
  st.st_ctim = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
  // stx_mask tells whether the file system gave a birth time; without one it is zero, so two such
  // identities compare on device and inode alone.
  born = (x.stx_mask & STATX_BTIME) ? timespec{x.stx_btime.tv_sec, x.stx_btime.tv_nsec} : timespec{};
  return 0;
}

DosFileIdentity DosIdentityOf(const struct stat& st, const timespec& born, std::string_view hostName) {
  // The empty name keeps the hidden bit out, and the mask keeps only directory and archive, so a
  // change of write permission leaves the identity as it was.
  return {st.st_dev, st.st_ino, static_cast<uint8_t>(DosAttributeOf(st, "") & (DosAttrDirectory | DosAttrArchive)),
          std::string(hostName), born};
}

bool HostIdentity(const std::string& hostPath, DosFileIdentity& identity) {
  struct stat st;
  timespec born;
  if (HostStat(AT_FDCWD, hostPath.c_str(), 0, st, born) != 0) return false;
  identity = DosIdentityOf(st, born, "");
  return true;
}

// Attributes and name are left out of the comparison.
bool DosSameIdentity(const DosFileIdentity& a, const DosFileIdentity& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Born.tv_sec == b.Born.tv_sec &&
         a.Born.tv_nsec == b.Born.tv_nsec;
}

uint16_t DosNameIdentity(std::string_view name, DosFileIdentity& identity) {
  DosResolvedName resolved;
  uint16_t rc = DosResolve(name, resolved);
  if (rc != DosOk) return rc;
  if (!resolved.Exists) return DosFileNotFound;
  struct stat st;
  timespec born;
  if (HostStat(AT_FDCWD, resolved.HostPath.c_str(), 0, st, born) != 0) return DosErrorFromErrno(errno);
  std::string_view last = BaseName(name);
  // For "." or "..", the host path's last part would name the directory reached rather than what
  // was typed, so the typed component is kept as the name.
  bool dots = last == "." || last == "..";
  identity = DosIdentityOf(st, born, dots ? last : std::string_view(resolved.HostPath).substr(resolved.HostPath.rfind('/') + 1));
  return DosOk;
}

bool DosSameFile(DosHandle handle, std::string_view name) {
  DosFileIdentity opened;
  DosResolvedName resolved;
  struct stat st;
  // Plain stat follows a link to its target. Birth time is not compared here.
  return DosHandleIdentity(handle, opened) == DosOk && DosResolve(name, resolved, true) == DosOk && resolved.Exists &&
         stat(resolved.HostPath.c_str(), &st) == 0 && st.st_dev == opened.Device && st.st_ino == opened.Inode;
}
