// The printer and serial ports on the host: a device (or any existing file) opened
// for appending, or a command run through the shell with the data on its standard
// input. Writes never block: while the destination takes nothing the front end goes
// on, so Ctrl+Break and signals reach the program.
#include "host/ports.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/children.h"
#include "host/cp437.h"
#include "host/dos.h"
#include "host/dos_internal.h"
#include "host/pc.h"

extern char** environ;

namespace {

// MS-DOS "write fault": the device took less, stopped reading, or the command failed.
constexpr uint16_t WriteFault = 29;
// How long a wait on the port lasts before the front end is looked at again.
constexpr int TickMs = 50;
// A stopped command gets this long to end before its process group is killed.
constexpr int StopGraceMs = 200;
// What a message box holds in one line.
constexpr size_t MessageRoom = 63;

struct PortSetting {
  std::string_view Name;
  const char* Variable;
  const char* Device;  // default device
};
constexpr std::array<PortSetting, PortCount> Ports = {{
    {"LPT1", "GLYFDESK_LPT1", "/dev/lp0"},
    {"LPT2", "GLYFDESK_LPT2", "/dev/lp1"},
    {"LPT3", "GLYFDESK_LPT3", "/dev/lp2"},
    {"COM1", "GLYFDESK_COM1", "/dev/ttyS0"},
    {"COM2", "GLYFDESK_COM2", "/dev/ttyS1"},
}};

// A destination whose reader has gone answers a write with EPIPE, not with the
// signal that would end the program.
struct IgnoringSigpipe {
  struct sigaction Previous {};
  IgnoringSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &Previous);
  }
  ~IgnoringSigpipe() { sigaction(SIGPIPE, &Previous, nullptr); }
};

std::string LowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Writes every byte to a non-blocking fd, waiting beside it while it takes nothing.
// A reader that has gone is a write fault with a reason, or, for a command (whose
// exit status decides), the end of the writing. A Ctrl+Break while waiting stops the
// printing instead of ending the program.
PortResult SendAll(int fd, std::string_view bytes, bool toCommand) {
  IgnoringSigpipe sigpipe;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (KbdTakeBreak()) return {PortStopped, {}};
    } else if (n < 0 && errno == EAGAIN) {
      PcWaitBeside(fd, POLLOUT, TickMs);
      if (KbdTakeBreak()) return {PortStopped, {}};
    } else if (n < 0 && errno == EPIPE) {
      if (toCommand) return {DosOk, {}};
      return {WriteFault, "the reader stopped"};
    } else {
      if (n == 0) return {WriteFault, {}};
      const int error = errno;
      const char* words = strerrordesc_np(error);  // a full device, an I/O error; in English
      return {DosErrorFromErrno(error), words != nullptr ? LowerFirst(words) : std::string()};
    }
  }
  return {DosOk, {}};
}

PortResult WriteDevice(const std::string& path, std::string_view bytes) {
  // No waiting for a serial line's carrier at the open, nor for a reader of a named
  // pipe. Nothing is created: a missing printer device must not turn into a file in /dev.
  // A read-only file takes nothing, also from root.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
    return {DosAccessDenied, "read-only file"};
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    return {DosErrorFromErrno(error), error == ENXIO    ? "nothing reads it"
                                      : error == EISDIR ? "a folder, not a device"
                                                        : ""};
  }
  PortResult result = SendAll(fd, bytes, false);
  if (close(fd) != 0 && result.Error == DosOk && errno != EINTR) result.Error = DosErrorFromErrno(errno);
  return result;
}

std::string StatusText(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  const int code = WEXITSTATUS(status);
  if (code == 127) return "command not found";
  if (code == 126) return "command cannot run";
  return "exit status " + std::to_string(code);
}

// Running the configured command is the point of the setting, so it goes to the
// shell as it stands, in a process group of its own that ends with the printing.
// Its output would land on the emulated screen's terminal: it goes to /dev/null.
PortResult WriteCommand(const std::string& command, std::string_view bytes) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {DosErrorFromErrno(errno), {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The command gets every signal with its default action, unblocked, whatever
  // GLYFDESK ignores.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    return {DosErrorFromErrno(spawned), {}};
  }
  ChildNote(child);
  fcntl(pipeFds[1], F_SETFL, fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
  PortResult result = SendAll(pipeFds[1], bytes, true);
  close(pipeFds[1]);
  int status = 0;
  for (;;) {
    if (result.Error == PortStopped) {
      ChildStop(child, StopGraceMs);
      return result;
    }
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) break;
    // A command that never ends holds nothing but this wait.
    PcWaitBeside(-1, 0, TickMs);
    if (KbdTakeBreak()) result = {PortStopped, {}};
  }
  ChildForget(child);
  if (result.Error == DosOk && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) result = {WriteFault, StatusText(status)};
  return result;
}

// The words for an MS-DOS error at a port.
std::string_view ErrorWords(uint16_t error) {
  switch (error) {
    case DosFileNotFound:
    case DosPathNotFound: return "not found";
    case DosAccessDenied: return "access denied";
    case WriteFault: return "write fault";
    default: return "cannot be written";
  }
}

}  // namespace

std::string_view PortName(PcPort port) { return Ports[port].Name; }

std::string PortDestination(PcPort port) {
  const char* setting = std::getenv(Ports[port].Variable);
  if (setting != nullptr && *setting != '\0') return setting;
  if (port == PortLpt1 && !HostFindOnPath("lp").empty()) return "|lp";
  return Ports[port].Device;
}

PortResult PortWrite(PcPort port, std::string_view bytes) {
  std::string destination = PortDestination(port);
  if (destination[0] == '|') return WriteCommand(destination.substr(1), bytes);
  return WriteDevice(destination, bytes);
}

std::string PortFailureText(PcPort port, const PortResult& result) {
  if (result.Error == PortStopped) return "Printing stopped.";
  const std::string reason = result.Reason.empty() ? std::string(ErrorWords(result.Error)) : result.Reason;
  const std::string head = std::string(PortName(port)) + " \x1A ";
  const std::string tail = ": " + reason + "; set " + Ports[port].Variable;
  // A long destination gives way, so that the variable to set stays in view.
  std::string destination = Cp437Text(PortDestination(port));
  const size_t fixed = head.size() + tail.size();
  const size_t room = fixed + 3 < MessageRoom ? MessageRoom - fixed : 3;
  if (destination.size() > room) destination = destination.substr(0, room - 3) + "...";
  return head + destination + tail;
}
