// No screen: keys come from GLYFDESK_KEYS, one each time the program blocks for a
// key, so a script types exactly what a person would have typed at those points;
// a Break also reaches a child program or a port the program waits on.
#include <cstdlib>
#include <deque>

#include "frontends/frontends_internal.h"
#include "host/dos.h"
#include "host/pc.h"

namespace {

std::deque<ScriptKey> Script;
bool Stopped = false;

void HeadlessPresent() { ActOnSignals(); }

// A timed wait is one beside a child or a port: a Break next in the script reaches
// it there, as Ctrl+C would; other keys wait for the program's next key wait.
void HeadlessWaitInput(int timeoutMs) {
  if (ActOnSignals() || timeoutMs == 0) return;
  if (timeoutMs > 0) {
    if (!Script.empty() && Script.front().Break) {
      DeliverPcKey(Script.front());
      Script.pop_front();
    }
    return;
  }
  if (Script.empty()) DosExit(124);
  ScriptKey key = Script.front();
  Script.pop_front();
  DeliverPcKey(key);
}

void HeadlessStop(int exitCode) {
  if (Stopped) return;
  Stopped = true;
  WriteDumpIfAsked(exitCode);
}

void HeadlessBeep(unsigned, unsigned) {}

}  // namespace

void StartHeadless() {
  const char* script = std::getenv("GLYFDESK_KEYS");
  std::vector<ScriptKey> keys = ParseKeyScript(script != nullptr ? script : "");
  Script.assign(keys.begin(), keys.end());
  Stopped = false;
  InstallSignalHandlers(nullptr);
  FrontEnd = PcFrontEnd{HeadlessPresent, HeadlessWaitInput, HeadlessStop, HeadlessBeep, PcNoSuspend, PcNoResume};
}
