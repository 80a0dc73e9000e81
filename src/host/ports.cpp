// The printer and serial ports on the host: a device (or any existing file) opened
// for appending, or a command run through the shell with the data on its standard input.
#include "host/ports.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/dos.h"
#include "host/dos_internal.h"

extern char** environ;

namespace {

// MS-DOS "write fault": the device took less, or the command failed.
constexpr uint16_t WriteFault = 29;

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

uint16_t WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return WriteFault;
    written += static_cast<size_t>(n);
  }
  return DosOk;
}

uint16_t WriteDevice(const std::string& path, std::string_view bytes) {
  // No waiting for a serial line's carrier at the open; the writes themselves block.
  // Nothing is created: a missing printer device must not turn into a file in /dev.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  uint16_t rc = WriteAll(fd, bytes);
  if (close(fd) != 0 && rc == DosOk) rc = DosErrorFromErrno(errno);
  return rc;
}

// Running the configured command is the point of the setting, so it goes to the
// shell as it stands. Its output would land on the emulated screen's terminal: it
// goes to /dev/null, and its exit status says whether it worked.
uint16_t WriteCommand(const std::string& command, std::string_view bytes) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return DosErrorFromErrno(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t child = -1;
  int spawned = posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeFds[0]);
  if (spawned != 0) {
    close(pipeFds[1]);
    return DosErrorFromErrno(spawned);
  }
  // A command that stops reading must not end this program with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  uint16_t rc = WriteAll(pipeFds[1], bytes);
  close(pipeFds[1]);
  sigaction(SIGPIPE, &previous, nullptr);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (rc == DosOk && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) rc = WriteFault;
  return rc;
}

}  // namespace

std::string_view PortName(PcPort port) { return Ports[port].Name; }

std::string PortDestination(PcPort port) {
  const char* setting = std::getenv(Ports[port].Variable);
  if (setting != nullptr && *setting != '\0') return setting;
  if (port == PortLpt1 && !HostFindOnPath("lp").empty()) return "|lp";
  return Ports[port].Device;
}

uint16_t PortWrite(PcPort port, std::string_view bytes) {
  std::string destination = PortDestination(port);
  if (destination[0] == '|') return WriteCommand(destination.substr(1), bytes);
  return WriteDevice(destination, bytes);
}
