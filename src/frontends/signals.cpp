// Signals that end or interrupt GLYFDESK. Handlers only note what arrived and wake
// the front end through a pipe; the front end ends the program at its next wait or
// screen update, where it is safe to restore the terminal and write the dump.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "frontends/frontends_internal.h"
#include "host/children.h"
#include "host/dos.h"
#include "host/pc.h"

namespace {

volatile sig_atomic_t EndSignal = 0;
volatile sig_atomic_t InterruptPending = 0;
volatile sig_atomic_t StopPending = 0;
volatile sig_atomic_t Continued = 0;
int WakePipe[2] = {-1, -1};
void (*CrashRestore)() = nullptr;
JobControl Jobs = {nullptr, nullptr};

void Wake() {
  if (WakePipe[1] >= 0) {
    int saved = errno;
    [[maybe_unused]] ssize_t n = write(WakePipe[1], "!", 1);
    errno = saved;
  }
}

void OnEndSignal(int sig) {
  if (EndSignal == 0) EndSignal = sig;
  Wake();
}

void OnInterrupt(int) {
  KbdRequestBreak();
  InterruptPending = 1;
  Wake();
}

void OnStop(int) {
  StopPending = 1;
  Wake();
}

void OnContinue(int) {
  Continued = 1;
  Wake();
}

// The handler is reset to the default on entry, so raising the signal again ends
// the process as the signal would have (core dump included). Children go first, so
// that none is left running.
void OnCrash(int sig) {
  if (CrashRestore != nullptr) CrashRestore();
  ChildrenEndAll();
  raise(sig);
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

// Signals whose default would end the process, yet which tell GLYFDESK nothing it
// must act on: a reader gone (SIGPIPE) and a file past its size limit (SIGXFSZ) are
// errors of the write that met them; GLYFDESK sets no profiling or virtual timers
// (SIGPROF, SIGVTALRM) and asks for no signal-driven input (SIGIO).
constexpr int IgnoredSignals[] = {SIGPIPE, SIGXFSZ, SIGPROF, SIGVTALRM, SIGIO};
// Crashes, and the other signals whose default is to end the process outright: the
// screen is given back, then the signal ends the process as it would have.
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP, SIGSYS,
                                SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGSTKFLT, SIGPWR};

// Stops the process as SIGTSTP does by default. A process group that no shell
// watches (an orphaned one) is not stopped, as by the terminal's own Ctrl+Z.
void StopAsAsked() {
  Handle(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Handle(SIGTSTP, OnStop, 0);
}

}  // namespace

void InstallSignalHandlers(void (*crashRestore)(), const JobControl& jobs) {
  CrashRestore = crashRestore;
  Jobs = jobs;
  if (WakePipe[0] < 0 && pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) WakePipe[0] = WakePipe[1] = -1;
  if (Jobs.BeforeStop != nullptr) Handle(SIGTSTP, OnStop, 0);
  if (Jobs.AfterContinue != nullptr) Handle(SIGCONT, OnContinue, 0);
  Handle(SIGTERM, OnEndSignal, 0);
  Handle(SIGHUP, OnEndSignal, 0);
  Handle(SIGINT, OnInterrupt, 0);
  for (int sig : IgnoredSignals) Handle(sig, SIG_IGN, 0);
  for (int sig : FatalSignals) Handle(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
  // The real-time signals end a process by default too.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
}

int SignalWakeFd() { return WakePipe[0]; }

void DrainSignalWake() {
  char buffer[64];
  if (WakePipe[0] >= 0)
    while (read(WakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool ActOnSignals() {
  if (EndSignal != 0) DosExit(static_cast<uint8_t>(128 + EndSignal));
  if (StopPending != 0) {
    StopPending = 0;
    Jobs.BeforeStop();
    StopAsAsked();
    Continued = 1;  // also when no stop came of it
  }
  if (Continued != 0 && Jobs.AfterContinue != nullptr) {
    Continued = 0;
    Jobs.AfterContinue();
  }
  if (InterruptPending == 0) return false;
  InterruptPending = 0;
  DeliverPcKey(BreakKey);
  return true;
}
