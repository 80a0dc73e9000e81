// Load and execute on the host: DOS programs and batch files in DOSBox, the command
// interpreter as a host process on the terminal the front end lends.
#include "host/exec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/children.h"
#include "host/cpu.h"
#include "host/dos.h"
#include "host/dos_internal.h"
#include "host/pc.h"

extern char** environ;

namespace {

// Ref: DOSBox 0.74 config keys; the autoexec must end with "exit", or DOSBox stays.
constexpr std::string_view DosBoxConfig =
    "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n"
    "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
    "[render]\nframeskip=0\naspect=false\nscaler=none\n"
    "[cpu]\ncore=normal\ncputype=auto\ncycles=max\n"
    "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
    "[joystick]\njoysticktype=none\n"
    "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    "[ipx]\nipx=false\n";

// Runs after the program inside DOSBox and writes the BIOS mode byte (0040h:0049h)
// to D:\MODE.BIN, so that the layer learns the mode the DOS side ended in.
//   mov ax,40h / mov es,ax / mov al,[es:49h] / mov [buf],al
//   mov ah,3Ch / xor cx,cx / mov dx,name / int 21h / jc done / mov bx,ax
//   mov ah,40h / mov cx,1 / mov dx,buf / int 21h / mov ah,3Eh / int 21h
//   done: mov ax,4C00h / int 21h / buf db 0 / name db "D:\MODE.BIN",0
constexpr uint8_t ModeProbe[] = {
    0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x26, 0xA0, 0x49, 0x00, 0xA2, 0x2C, 0x01, 0xB4, 0x3C, 0x31, 0xC9,
    0xBA, 0x2D, 0x01, 0xCD, 0x21, 0x72, 0x10, 0x89, 0xC3, 0xB4, 0x40, 0xB9, 0x01, 0x00, 0xBA, 0x2C,
    0x01, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 0x00, 'D',  ':',  '\\',
    'M',  'O',  'D',  'E',  '.',  'B',  'I',  'N',  0x00,
};
// DOSBox starts its PC in colour text mode.
constexpr uint8_t DosBoxStartMode = 3;

std::string_view Extension(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool IsDosProgram(std::string_view extension) { return extension == ".COM" || extension == ".EXE"; }
bool IsBatchFile(std::string_view extension) { return extension == ".BAT" || extension == ".BTM"; }

// A command tail that DOSBox's own shell would read as more than arguments (a
// redirection, a pipe, a variable, a second line) could run something else.
bool SafeDosTail(std::string_view tail) {
  for (char c : tail) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '|' || c == '<' || c == '>' || c == '%' || c == '"') return false;
  }
  return true;
}


// A line of the layer's own on the emulated screen, below what stands at the cursor,
// as MS-DOS writes its messages; the cursor goes to the line after it.
void WriteNotice(std::string_view text) {
  uint8_t column, row, start, end;
  VideoReadCursor(column, row, start, end);
  if (column != 0) ++row;
  // The line after it stays free for what follows ("Type EXIT ...").
  for (; row > ScreenRows - 2; --row) VideoScrollUp(0, 0, ScreenColumns - 1, ScreenRows - 1, 0x07);
  text = text.substr(0, ScreenColumns);
  for (size_t i = 0; i < text.size(); ++i) VideoPutCell(static_cast<int>(i), row, static_cast<uint8_t>(text[i]), 0x07);
  VideoSetCursorPosition(0, static_cast<uint8_t>(row + 1));
}

// How Ctrl+Break reaches a running child.
enum class BreakAction : uint8_t {
  EndChild,        // DOSBox: ended, as MS-DOS ends a program on it
  InterruptGroup,  // a host program: SIGINT to its terminal's foreground, as Ctrl+C there
};

// Waits for a child, keeping the front end going: the screen shows, signals end
// GLYFDESK (and with it the child), and keys typed meanwhile wait in the keyboard
// buffer. Without the break a DOS program waiting for a key where no one can see
// DOSBox would never end. MS-DOS has no suspended programs: a child stopped by
// Ctrl+Z goes on at once, rather than holding the terminal while GLYFDESK waits.
void WaitForChild(pid_t pid, int terminal, BreakAction onBreak) {
  constexpr int TickMs = 50;
  constexpr int KillAfterMs = 2000;  // after the polite request to end
  int sinceEndRequest = -1;
  for (;;) {
    int status;
    const pid_t changed = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (changed == pid && WIFSTOPPED(status)) kill(-pid, SIGCONT);
    else if (changed == pid || (changed < 0 && errno != EINTR)) break;
    PcWaitBeside(-1, 0, TickMs);
    if (KbdTakeBreak()) {
      if (onBreak == BreakAction::EndChild) {
        kill(-pid, SIGTERM);
        sinceEndRequest = 0;
      } else {
        const pid_t foreground = terminal >= 0 ? tcgetpgrp(terminal) : pid;
        kill(-(foreground > 0 ? foreground : pid), SIGINT);
      }
    } else if (sinceEndRequest >= 0 && (sinceEndRequest += TickMs) >= KillAfterMs) {
      kill(-pid, SIGKILL);
    }
  }
  ChildForget(pid);
}

// Starts path as the leader of a process group of its own and waits for it.
// terminal >= 0: the child's standard files, and the child takes the terminal's
// foreground with the default signal handling; the terminal comes back as it was.
// -1: standard input /dev/null (quiet: all three). 0 or the MS-DOS error of the start.
uint16_t Spawn(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
               int terminal, bool quiet, BreakAction onBreak) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  int report[2];
  if (nullFd < 0 || pipe2(report, O_CLOEXEC) != 0) {
    if (nullFd >= 0) close(nullFd);
    return DosNotEnoughMemory;
  }
  if (terminal >= 0) ChildLendTerminal(terminal);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    if (terminal >= 0) {
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(terminal, getpid());
      dup2(terminal, 0);
      dup2(terminal, 1);
      dup2(terminal, 2);
    } else {
      dup2(nullFd, 0);
      if (quiet) {
        dup2(nullFd, 1);
        dup2(nullFd, 2);
      }
    }
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    int error = errno;
    [[maybe_unused]] ssize_t n = write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  close(nullFd);
  if (pid < 0) {
    close(report[0]);
    ChildTakeTerminalBack();
    return DosNotEnoughMemory;
  }
  ChildNote(pid);
  // Also here, so that the group exists whichever of the two runs first.
  setpgid(pid, pid);
  // The child may have taken the foreground already, which makes this call one
  // from the background.
  if (terminal >= 0) ChildGiveForeground(terminal, pid);
  int error = 0;
  ssize_t got;
  do got = read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  WaitForChild(pid, terminal, onBreak);
  if (terminal >= 0) ChildTakeTerminalBack();
  return got == sizeof error ? DosErrorFromErrno(error) : uint16_t{DosOk};
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

void SetVariable(std::vector<std::string>& env, std::string_view name, std::string_view value) {
  std::string prefix = std::string(name) + "=";
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(prefix); });
  env.push_back(prefix + std::string(value));
}

// A private folder for DOSBox's configuration and the mode probe, gone afterwards,
// also when GLYFDESK ends while DOSBox runs.
struct ScratchDir {
  std::string Path;
  ScratchDir() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    std::string tmpl = (ec ? std::string("/tmp") : base) + "/glyfdosbox.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return;
    Path = tmpl;
    ChildNoteFolder(Path.c_str());
  }
  ~ScratchDir() { ChildRemoveFolder(); }
};

// DOSBox runs the program with the current directory as C:. It has its own window when
// the front end can show one and X is there, else SDL's dummy drivers.
// program is the DOS name of a file in the current directory (hostPath on the host).
uint16_t RunInDosBox(const std::string& program, const std::string& hostPath, std::string_view tail) {
  const std::string dosbox = HostFindOnPath("dosbox");
  if (dosbox.empty()) {
    WriteNotice("DOSBox is needed to run MS-DOS programs: apt-get install dosbox");
    return DosFileNotFound;
  }
  std::error_code ec;
  const std::string current = std::filesystem::current_path(ec).string();
  if (ec) return DosPathNotFound;
  // The folder goes into the autoexec between quotes, on a line of its own.
  for (char c : current)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') return DosAccessDenied;
  ScratchDir scratch;
  if (scratch.Path.empty()) return DosAccessDenied;
  // DOSBox's command interpreter runs batch files only under .BAT: a .BTM runs as a
  // copy on D:, with C: still the current drive.
  const std::string_view extension = Extension(program);
  std::string command = program;
  if (extension == ".BTM") {
    command = "D:\\" + program.substr(0, program.size() - extension.size()) + ".BAT";
    std::filesystem::copy_file(hostPath, scratch.Path + "/" + command.substr(3), ec);
    if (ec) return DosAccessDenied;
  }
  command = (IsBatchFile(extension) ? "call " : "") + command + std::string(tail);
  {
    std::ofstream probe(scratch.Path + "/MODEBYTE.COM", std::ios::binary);
    probe.write(reinterpret_cast<const char*>(ModeProbe), sizeof ModeProbe);
    std::ofstream conf(scratch.Path + "/dosbox.conf", std::ios::binary);
    conf << DosBoxConfig << "[autoexec]\n@echo off\nmount c \"" << current << "\"\nmount d \"" << scratch.Path
         << "\"\nc:\n" << command << "\nd:\\MODEBYTE.COM\nexit\n";
    if (!probe || !conf) return DosAccessDenied;
  }
  ChildSeat seat{-1, false, false};
  if (!FrontEnd.Suspend(false, seat)) return DosGeneralFailure;
  const char* x = std::getenv("DISPLAY");
  std::vector<std::string> env = Environment();
  SetVariable(env, "HOME", scratch.Path);
  SetVariable(env, "SDL_AUDIODRIVER", "dummy");
  if (!seat.Watched || x == nullptr || *x == '\0') {
    SetVariable(env, "SDL_VIDEODRIVER", "dummy");
    // Otherwise a program that waits for a key, a batch file's PAUSE, looks like a hang.
    WriteNotice("DOSBox runs the program without a visible screen; Ctrl+C stops it.");
  }
  uint16_t rc = Spawn(dosbox, {dosbox, "-conf", scratch.Path + "/dosbox.conf"}, env, -1, true, BreakAction::EndChild);
  FrontEnd.Resume();
  if (rc != DosOk) return rc;
  // A DOS side left in another mode shows in the BIOS data area, as after a child on
  // the PC; no report (the program ended DOSBox itself) counts as unchanged.
  std::ifstream result(scratch.Path + "/MODE.BIN", std::ios::binary);
  char mode;
  if (result.get(mode) && static_cast<uint8_t>(mode) != DosBoxStartMode) Video.Mode = static_cast<uint8_t>(mode);
  return DosOk;
}

// The host file behind a DOS program name, when DOSBox would find that very file
// under that name in the current directory; else the error that refuses it.
uint16_t DosBoxProgram(std::string_view name, std::string& dosName, std::string& hostPath) {
  uint16_t rc = DosHostPath(name, hostPath);
  if (rc != DosOk) return rc;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return DosFileNotFound;
  if (!S_ISREG(st.st_mode)) return DosAccessDenied;
  // The host name itself must be the DOS name: notes.common, listed as NOTES~1.COM,
  // is no program, and DOSBox gives long names aliases of its own.
  std::filesystem::path host(hostPath);
  dosName = AsciiUpper(host.filename().string());
  if (dosName != AsciiUpper(BaseName(name))) return DosAccessDenied;
  std::error_code ec;
  if (!std::filesystem::equivalent(host.parent_path(), ".", ec)) return DosPathNotFound;
  return DosOk;
}

// Where DOS programs run (GLYFDESK_DOS): on the emulated PC, in DOSBox, or on the PC
// and in DOSBox when they need what the PC lacks.
enum class DosRunner : uint8_t { Auto, Pc, DosBox };

DosRunner RunnerFromEnvironment() {
  const char* value = std::getenv("GLYFDESK_DOS");
  const std::string_view v = value != nullptr ? value : "";
  if (v == "dosbox") return DosRunner::DosBox;
  if (v == "pc") return DosRunner::Pc;
  return DosRunner::Auto;
}

uint16_t RunDosProgramInDosBox(const std::string& name, std::string_view tail) {
  std::string dosName, hostPath;
  uint16_t rc = DosBoxProgram(name, dosName, hostPath);
  if (rc != DosOk) return rc;
  if (!SafeDosTail(tail)) return DosAccessDenied;
  return RunInDosBox(dosName, hostPath, tail);
}

// The program's full DOS name, which its environment ends with.
std::string FullDosName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && name.size() > 2 && name[2] == '\\') return std::string(name);
  if (!name.empty() && name[0] == '\\') return "C:" + std::string(name);
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::string directory;
  DosCurrentDirectory(0, directory);
  return "C:\\" + directory + (directory.empty() ? "" : "\\") + std::string(name);
}

// A DOS program on the emulated PC. One that needs what the PC lacks is stopped and the
// screen says what it needed; DOSBox is offered where it may run it.
uint16_t RunOnPc(const std::string& name, std::string_view tail, DosRunner runner) {
  std::string hostPath;
  uint16_t rc = DosHostPath(name, hostPath);
  if (rc != DosOk) return rc;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return DosFileNotFound;
  if (!S_ISREG(st.st_mode)) return DosAccessDenied;
  CpuOutcome outcome;
  rc = CpuRunProgram(hostPath, FullDosName(name), tail, outcome);
  if (rc != DosOk) return rc;
  if (outcome.TimedOut) WriteNotice("The program worked 5 minutes without waiting for a key and was stopped.");
  if (outcome.Missing.empty()) return DosOk;
  const std::string needs = "The program needs " + outcome.Missing + ", which the emulated PC lacks";
  if (runner == DosRunner::Pc) {
    WriteNotice(needs + ".");
    return DosOk;
  }
  if (HostFindOnPath("dosbox").empty()) {
    WriteNotice(needs + ": DOSBox runs it (apt-get install dosbox).");
    return DosOk;
  }
  WriteNotice(needs + ". Run it in DOSBox (Y/N)?");
  const uint8_t answer = static_cast<uint8_t>(KbdReadKey());
  if (answer != 'y' && answer != 'Y') return DosOk;
  return RunDosProgramInDosBox(name, tail);
}

}  // namespace

std::string HostFindOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + std::string(program);
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

uint16_t DosExec(std::string_view program, std::string_view tail) {
  const std::string name = DosNameFromHost(program);
  std::vector<std::string> words;
  DosTailWords(tail, words);
  std::string dosName, hostPath;
  // COMSPEC /C with a batch file: DOSBox's own command interpreter runs it.
  if (words.size() == 2 && AsciiUpper(words[0]) == "/C" && IsBatchFile(Extension(AsciiUpper(words[1])))) {
    uint16_t rc = DosBoxProgram(DosNameFromHost(words[1]), dosName, hostPath);
    if (rc != DosOk) return rc;
    return RunInDosBox(dosName, hostPath, "");
  }
  const std::string extension(Extension(AsciiUpper(BaseName(name))));
  const DosRunner runner = RunnerFromEnvironment();
  if (IsDosProgram(extension) && runner != DosRunner::DosBox) return RunOnPc(name, tail, runner);
  if (IsDosProgram(extension) || IsBatchFile(extension)) return RunDosProgramInDosBox(name, tail);

  if (name.empty() || DosHostPath(name, hostPath) != DosOk) return DosFileNotFound;
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return DosFileNotFound;
  if (!S_ISREG(st.st_mode) || access(hostPath.c_str(), X_OK) != 0) return DosAccessDenied;
  std::vector<std::string> args{hostPath};
  args.insert(args.end(), words.begin(), words.end());
  ChildSeat seat{-1, false, false};
  if (!FrontEnd.Suspend(true, seat)) {
    WriteNotice("No shell can be opened: start GLYFDESK from a terminal, in the foreground.");
    return DosGeneralFailure;
  }
  if (seat.Apart) {
    const char* name = ttyname(seat.Terminal);
    WriteNotice("The shell runs in the terminal GLYFDESK was started from (" +
                std::string(name != nullptr ? name : "standard input") + ").");
  }
  uint16_t rc = Spawn(hostPath, args, Environment(), seat.Terminal, false, BreakAction::InterruptGroup);
  FrontEnd.Resume();
  return rc;
}
