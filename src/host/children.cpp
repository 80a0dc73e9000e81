// The children GLYFDESK starts and what they hold, in plain memory that a signal
// handler may read: their process groups, a lent terminal and a scratch folder.
#include "host/children.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// DOSBox or the command interpreter, and a port's command: never more than two at once.
std::array<volatile pid_t, 4> Children{};
bool EndArranged = false;

int LentFd = -1;
termios LentModes{};

char FolderPath[PATH_MAX];
volatile sig_atomic_t FolderNoted = 0;

// A process group, or the process alone when it leads none.
void SignalGroup(pid_t pid, int sig) {
  if (kill(-pid, sig) != 0) kill(pid, sig);
}

void Pause(long nanoseconds) {
  timespec pause{0, nanoseconds};
  nanosleep(&pause, nullptr);
}

// Whether the child has ended, leaving it to be reaped (so that its process group
// cannot yet be taken by another).
bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

// Ends the process groups of the children in pids as ChildStop does; 0 is no child,
// and -g a process group g that is no child of ours (so not waited for).
void StopGroups(const pid_t* pids, size_t count, int graceMs, int* status) {
  for (size_t i = 0; i < count; ++i)
    if (pids[i] != 0)
      for (int sig : {SIGCONT, SIGTERM, SIGHUP}) SignalGroup(pids[i] > 0 ? pids[i] : -pids[i], sig);
  constexpr int StepMs = 10;
  for (int waited = 0; waited < graceMs; waited += StepMs) {
    bool all = true;
    for (size_t i = 0; i < count; ++i) all = all && (pids[i] <= 0 || Ended(pids[i]));
    if (all) break;
    Pause(StepMs * 1'000'000L);
  }
  for (size_t i = 0; i < count; ++i) {
    if (pids[i] == 0) continue;
    SignalGroup(pids[i] > 0 ? pids[i] : -pids[i], SIGKILL);
    if (pids[i] < 0) continue;
    int got = 0;
    while (waitpid(pids[i], &got, 0) < 0 && errno == EINTR) {
    }
    if (status != nullptr) *status = got;
    ChildForget(pids[i]);
  }
}

// Removes what a folder holds, subfolders a few levels down included, with calls a
// signal handler may make. Entries are read again until a pass removes nothing, since
// a listing that is changed while it is read may pass entries over.
void EmptyFolder(int dirFd, int depth) {
  for (bool removed = true; removed;) {
    removed = false;
    lseek(dirFd, 0, SEEK_SET);
    alignas(dirent64) char buffer[4096];
    ssize_t got;
    while ((got = getdents64(dirFd, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(dirFd, name, 0) != 0) {
          if (errno != EISDIR || depth == 0) continue;
          const int sub = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (sub < 0) continue;
          EmptyFolder(sub, depth - 1);
          close(sub);
          if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0) continue;
        }
        removed = true;
      }
    }
  }
}

void ArrangeEnd() {
  if (EndArranged) return;
  EndArranged = true;
  std::atexit(ChildrenEndAll);
}

}  // namespace

void ChildNote(pid_t pid) {
  ArrangeEnd();
  for (volatile pid_t& slot : Children)
    if (slot == 0) {
      slot = pid;
      return;
    }
}

void ChildForget(pid_t pid) {
  for (volatile pid_t& slot : Children)
    if (slot == pid) slot = 0;
}

int ChildStop(pid_t pid, int graceMs) {
  int status = 0;
  StopGroups(&pid, 1, graceMs, &status);
  return status;
}

void ChildLendTerminal(int fd) {
  if (tcgetattr(fd, &LentModes) != 0) return;
  ArrangeEnd();
  LentFd = fd;
}

void ChildTakeTerminalBack() {
  if (LentFd < 0) return;
  ChildGiveForeground(LentFd, getpgrp());
  tcsetattr(LentFd, TCSADRAIN, &LentModes);
  LentFd = -1;
}

void ChildGiveForeground(int fd, pid_t group) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(fd, group);
  sigaction(SIGTTOU, &old, nullptr);
}

void ChildNoteFolder(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= sizeof FolderPath) return;
  ArrangeEnd();
  std::memcpy(FolderPath, path, length + 1);
  FolderNoted = 1;
}

void ChildRemoveFolder() {
  if (FolderNoted == 0) return;
  FolderNoted = 0;
  const int fd = open(FolderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  EmptyFolder(fd, 8);
  close(fd);
  rmdir(FolderPath);
}

void ChildrenEndAll() {
  std::array<pid_t, std::tuple_size_v<decltype(Children)> + 1> pids{};
  for (size_t i = 0; i + 1 < pids.size(); ++i) pids[i] = Children[i];
  // A job the child shell runs in the lent terminal's foreground leads a group of its
  // own: it is hung up as a closed terminal would hang it up.
  if (LentFd >= 0) {
    const pid_t foreground = tcgetpgrp(LentFd);
    if (foreground > 0 && foreground != getpgrp() && std::find(pids.begin(), pids.end(), foreground) == pids.end())
      pids.back() = -foreground;
  }
  StopGroups(pids.data(), pids.size(), 500, nullptr);
  ChildTakeTerminalBack();
  ChildRemoveFolder();
}
