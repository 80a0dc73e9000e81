// The one writer of whole files: a temporary file beside the target, renamed into
// place once complete, or an existing file rewritten in place when its hard links or
// its folder call for it.
#include "host/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "host/dos_internal.h"
#include "host/writeall.h"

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

// A descriptor closed when it goes out of scope.
struct OpenFile {
  int Fd;
  explicit OpenFile(int fd) : Fd(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (Fd >= 0) close(Fd);
  }
};

// size bytes of from, from its offset at on, written from offset to on of to. 0, or the errno.
int CopyBytes(int from, off_t at, off_t size, int to, off_t toAt) {
  if (lseek(to, toAt, SEEK_SET) < 0) return errno;
  std::array<uint8_t, 65536> buffer;
  for (off_t done = 0; done < size;) {
    ssize_t n = pread(from, buffer.data(), static_cast<size_t>(std::min<off_t>(size - done, buffer.size())), at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    if (int error = WriteAll(to, {reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n)}); error != 0) return error;
    done += n;
  }
  return 0;
}

// A file rewritten in place with size bytes of from (from offset at on), dated
// modified where the system allows, and synced: its inode, owner, links and mode
// stay. Room for longer content is taken first, so that where the file system can
// tell beforehand a full disk leaves the old content whole.
int Rewrite(int from, off_t at, off_t size, int to, const timespec& modified) {
  struct stat st {};
  if (fstat(to, &st) != 0) return errno;
  if (size > st.st_size && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && IsDiskFull(errno)) return errno;
  int error = CopyBytes(from, at, size, to, 0);
  if (error == 0 && ftruncate(to, size) != 0) error = errno;
  // Only a file's owner may set its date, and a file another user lets us write
  // still has its new content.
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  if (error == 0) static_cast<void>(futimens(to, times));
  if (error == 0 && fsync(to) != 0) error = errno;
  return error;
}

// A roll-back holds a file's old content while the file is rewritten in place, in
// the file's folder, or in the temporary folder when that folder takes no new file.
// It is written as a temporary file and takes its own name only once complete and on
// the disk: a roll-back of a process that has gone is then put back in place, while
// one cut short is swept away like any temporary file, its file not yet touched.
constexpr std::string_view RollBackPrefix = ".glyfback-";

// What a roll-back begins with: the file it belongs to, whose identity the file
// must still have to be written (an inode number alone may be a new file's since),
// the date it had, and the length of its path, which follows (as seen from the
// roll-back's folder); then the old content.
struct RollBackHead {
  std::array<char, 8> Magic;
  dev_t Device;
  ino_t Inode;
  timespec Born;
  timespec Modified;
  size_t PathLength;
};
constexpr std::array<char, 8> RollBackMagic = {'G', 'L', 'Y', 'F', 'B', 'A', 'C', 'K'};

// The host files whose interrupted rewrite a sweep rolled back, not yet told.
std::vector<std::string> RolledBack;

// Puts back the old content that the roll-back name in a folder holds, and removes
// the roll-back, unless its file cannot be written now. Its file gone, or another
// file in its place, the roll-back only goes. Only the user who wrote a roll-back
// puts it back: anyone may leave a file of that name in a shared folder, naming any
// file to be written with any content.
void RollBack(int folderFd, const std::string& folder, const char* name) {
  OpenFile back(openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  RollBackHead head{};
  struct stat held {};
  if (back.Fd < 0 || fstat(back.Fd, &held) != 0 || held.st_uid != geteuid() ||
      pread(back.Fd, &head, sizeof head, 0) != sizeof head || head.Magic != RollBackMagic || head.PathLength > PATH_MAX)
    return;
  std::string path(head.PathLength, '\0');
  const off_t contentAt = static_cast<off_t>(sizeof head + head.PathLength);
  if (held.st_size < contentAt ||
      pread(back.Fd, path.data(), path.size(), sizeof head) != static_cast<ssize_t>(path.size()))
    return;
  OpenFile target(openat(folderFd, path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  struct stat st {};
  timespec born;
  bool gone = target.Fd < 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP);
  if (target.Fd >= 0) {
    if (HostStat(target.Fd, "", AT_EMPTY_PATH, st, born) != 0) return;
    gone = !DosSameIdentity(DosIdentityOf(st, born, ""), {head.Device, head.Inode, 0, {}, head.Born});
  }
  const bool restored =
      !gone && target.Fd >= 0 && Rewrite(back.Fd, contentAt, held.st_size - contentAt, target.Fd, head.Modified) == 0;
  if (!restored && !gone) return;
  if (unlinkat(folderFd, name, 0) == 0) fsync(folderFd);
  if (restored) RolledBack.push_back(path.front() == '/' ? path : folder + path);
}

// Removes the temporary files in a folder whose writing process has gone, and
// rolls back the rewrites it left half done.
void SweepFolder(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* d = readdir(dir)) {
    std::string_view name = d->d_name;
    const bool save = name.starts_with(SaveFilePrefix);
    if (!save && !name.starts_with(RollBackPrefix)) continue;
    long pid = std::strtol(d->d_name + (save ? SaveFilePrefix : RollBackPrefix).size(), nullptr, 10);
    struct stat st {};
    if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH ||
        fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (save) unlinkat(dirfd(dir), d->d_name, 0);
    else RollBack(dirfd(dir), folder, d->d_name);
  }
  closedir(dir);
}

// A complete roll-back of the open file target, of that status and birth time, in
// folder; recorded: its path as seen from there. The roll-back's descriptor and
// name, or -1 with errno set (nothing is then left).
int MakeRollBack(int target, const struct stat& st, const timespec& born, const std::string& folder,
                 const std::string& recorded, std::string& name) {
  std::string temp;
  OpenFile back(CreateTemporary(folder, temp));
  if (back.Fd < 0) return -1;
  const RollBackHead head{RollBackMagic, st.st_dev, st.st_ino, born, st.st_mtim, recorded.size()};
  int error = WriteAll(back.Fd, {reinterpret_cast<const char*>(&head), sizeof head});
  if (error == 0) error = WriteAll(back.Fd, recorded);
  if (error == 0) error = CopyBytes(target, 0, st.st_size, back.Fd, static_cast<off_t>(sizeof head + recorded.size()));
  if (error == 0 && fsync(back.Fd) != 0) error = errno;
  // The same name but for its prefix: still the writing process's.
  name = folder + std::string(RollBackPrefix) + temp.substr(folder.size() + SaveFilePrefix.size());
  if (error == 0 && rename(temp.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    errno = error;
    return -1;
  }
  SyncFolder(name);
  const int fd = back.Fd;
  back.Fd = -1;
  return fd;
}

// The existing target rewritten with the new content, date included, with its old
// content kept in a roll-back until the new one is complete on the disk. Only the
// file the user was asked about is written: neither a symbolic link nor another file
// put in its place since (ESTALE). A failure leaves the target as it was; unwritable:
// the target could not be opened for writing.
int WriteInPlace(const DosReplacement& r, bool& unwritable) {
  unwritable = false;
  struct stat staged {};
  if (fstat(r.Fd, &staged) != 0) return errno;
  const bool beside = !r.TempPath.empty();
  const std::string folder = beside ? FolderOf(r.TargetPath) : TemporaryFolder();
  // A roll-back that a killed writer left of this very file goes back first, rather
  // than later over the content written now.
  SweepFolder(folder);
  OpenFile target(open(r.TargetPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (target.Fd < 0) {
    unwritable = errno != ELOOP;
    return unwritable ? errno : ESTALE;
  }
  struct stat st {};
  timespec born;
  if (HostStat(target.Fd, "", AT_EMPTY_PATH, st, born) != 0) return errno;
  if (!DosSameIdentity(DosIdentityOf(st, born, ""), r.Found)) return ESTALE;
  const std::string recorded = beside ? r.TargetPath.substr(folder.size()) : r.TargetPath;
  std::string name;
  OpenFile back(MakeRollBack(target.Fd, st, born, folder, recorded, name));
  if (back.Fd < 0) return errno;
  const int error = Rewrite(r.Fd, 0, staged.st_size, target.Fd, staged.st_mtim);
  // A rewrite that failed puts the old content back; should that fail too, the
  // roll-back waits for a sweep once this process has gone.
  const off_t contentAt = static_cast<off_t>(sizeof(RollBackHead) + recorded.size());
  if (error != 0 && Rewrite(back.Fd, contentAt, st.st_size, target.Fd, st.st_mtim) != 0) return error;
  unlink(name.c_str());
  SyncFolder(name);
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
  const bool sweep = r.Sweep;
  r = DosReplacement{};
  r.Sweep = sweep;
  struct stat st {};
  int error = FindTarget(name, hostPath, r.TargetPath, r.Exists, st, r.Found);
  if (error != 0) return error;
  // The answer to the question was about the file then there.
  if (r.Exists && !DosSameIdentity(r.Found, expected)) return expected.Inode == 0 ? EEXIST : ESTALE;
  IgnoreFileSizeSignal();
  const std::string folder = FolderOf(r.TargetPath);
  if (r.Sweep) SweepFolder(folder);
  int fd = CreateTemporary(folder, r.TempPath);
  if (fd < 0) {
    error = errno;
    // A folder that takes no new file may still hold a file the user may write, and
    // read: its old content is kept aside while it is rewritten.
    if (!r.Exists || error != EACCES || access(r.TargetPath.c_str(), R_OK | W_OK) != 0) return error;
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
  return WriteAll(r.Fd, {static_cast<const char*>(bytes), size});
}

int DosFinishReplace(DosReplacement& r) {
  // The MS-DOS close makes a date given to the file stay.
  const uint16_t closed = DosClose(r.Handle);
  int error = closed == DosOk ? 0 : closed == DosDiskFull ? ENOSPC : EIO;
  // Synced whatever the verify flag says: a crash must not leave an empty file in the old one's place.
  if (error == 0 && fsync(r.Fd) != 0) error = errno;
  bool renamed = false;
  if (error == 0 && r.InPlace) {
    bool unwritable = false;
    error = WriteInPlace(r, unwritable);
    // A hard-linked file that may not be written still gets the whole content by its
    // name, though the link is then cut.
    if (error != 0 && unwritable && !r.TempPath.empty()) {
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
  // An old content that a sweep put back is no news once the new one stands.
  std::erase(RolledBack, r.TargetPath);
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

void RemoveStaleTemporaryFiles() { SweepFolder(TemporaryFolder()); }

std::vector<std::string> TakeRolledBackFiles() { return std::exchange(RolledBack, {}); }

