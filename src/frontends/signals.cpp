// Signals that end or interrupt GLYFDESK. Handlers only note what arrived and wake
// the front end through a pipe; the front end ends the program at its next wait or
// screen update, where it is safe to restore the terminal and write the dump.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "frontends/frontends_internal.h"
#include "host/dos.h"
#include "host/pc.h"

namespace {

volatile sig_atomic_t EndSignal = 0;
volatile sig_atomic_t InterruptPending = 0;
int WakePipe[2] = {-1, -1};
void (*CrashRestore)() = nullptr;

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

// The handler is reset to the default on entry, so raising the signal again ends
// the process as the signal would have (core dump included).
void OnCrash(int sig) {
  if (CrashRestore != nullptr) CrashRestore();
  raise(sig);
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers(void (*crashRestore)()) {
  CrashRestore = crashRestore;
  if (WakePipe[0] < 0 && pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) WakePipe[0] = WakePipe[1] = -1;
  Handle(SIGTERM, OnEndSignal, 0);
  Handle(SIGHUP, OnEndSignal, 0);
  Handle(SIGINT, OnInterrupt, 0);
  // Crashes, and the other signals whose default is to end the process outright.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGQUIT, SIGXCPU, SIGUSR1, SIGUSR2,
                  SIGALRM})
    Handle(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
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
  if (InterruptPending == 0) return false;
  InterruptPending = 0;
  DeliverPcKey(BreakKey);
  return true;
}
