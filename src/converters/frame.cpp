/*
 * Implements the shared converter frame, whose state lives in the global Frame: the program's
 * texts, the argument words and one pending MS-DOS error. StartConverter must run first, because
 * ExitWithMessage and ExitWithText read Frame.Texts. Output and file helpers do not stop on
 * failure; they leave the error pending through SetIoError, and the next CheckIo turns it into the
 * run-time error report. Every closing path writes its message and then calls DosExit. SIGINT goes
 * to BreakUnlessWriting, and HoldBreak and BreakPending let a program delay a break and poll for
 * it.
 */
#include "converters/frame.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "converters/writebehind.h"
#include "fontrules/fontrules.h"
#include "toolkit/paths.h"

// Texts stays null until StartConverter sets it, so ExitWithMessage before then would dereference
// null.
ConverterFrame Frame = {nullptr, {}, 0};

namespace {

void InstallSignals() {
  struct sigaction action = {};
  action.sa_handler = BreakUnlessWriting;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A file size limit must show as a short write (a full disk), not kill the program.
  signal(SIGXFSZ, SIG_IGN);
  // Nor may a reader of standard output that went away: that is a failed text write.
  signal(SIGPIPE, SIG_IGN);
}

// Text for a Linux terminal: the converters' own texts end their lines in CR LF.
std::string WithLineFeeds(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

void StartConverter(int argc, char** argv, const ConverterTexts& texts) {
  Frame.Texts = &texts;
  Frame.Words.clear();
  Frame.PendingError = 0;
  ResetWriteBehind();
  // Only the first argument is checked, so "x --help" is an ordinary run.
  bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
  if (help || (argc > 1 && std::strcmp(argv[1], "--version") == 0)) {
    std::string text(texts.Title);
    text += '\n';
    if (help) text.append(WithLineFeeds(texts.Usage.empty() ? texts.Messages[1] : texts.Usage)) += '\n';
    WriteOutput(text);
    // A failed write of the help text left an error pending, so the exit code is 1 instead of 0.
    DosExit(Frame.PendingError == 0 ? 0 : 1);
  }
  // The shell has split the command line already: each word is one argument, whole,
  // blanks and all, and an empty word stays an (empty) argument.
  for (int i = 1; i < argc; ++i) Frame.Words.emplace_back(argv[i]);
  // The handlers go in before the banner, so a break during the banner write is already handled.
  InstallSignals();
  WriteOutput(std::string("\r\n").append(texts.Title).append("\r\n\r\n"));
}

std::string Argument(int n) {
  // Out-of-range numbers, including 0, give the same empty string as an empty word, so callers'
  // emptiness tests cover both.
  if (n < 1 || n > ArgumentCount()) return {};
  return Frame.Words[n - 1];
}

int ArgumentCount() { return static_cast<int>(Frame.Words.size()); }

void SetIoError(uint16_t code) {
  // Code 0 is ignored, so passing a successful result keeps an earlier failure pending.
  if (code != 0) Frame.PendingError = code;
}

void CheckIo(IoSite site) {
  // Write-behind failures are gathered first, so they can still become the pending error tested
  // below.
  CheckWritesBehind(site);
  if (Frame.PendingError == 0) return;
  RunTimeError(Frame.PendingError, site.Segment, site.Offset);
}

void ExitWithMessage(uint8_t code) { ExitWithText(code, Frame.Texts->Messages[code]); }

void ExitWithText(uint8_t code, std::string_view message) {
  std::string text;
  if (Frame.Texts->ErrorPrefix && code > 1) text = "Error: ";
  // Code 0 ends with one CR LF and every other code with two; with ErrorPrefix, code 5 prints
  // "Error: " before its message.
  text.append(message).append(code == 0 ? "\r\n" : "\r\n\r\n");
  WriteOutput(text);
  DosExit(code);
}

void WriteOutput(std::string_view text) {
  if (Frame.PendingError != 0) return;
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    // Since SIGPIPE is ignored, a closed reader yields -1 here, not a signal; any non-positive
    // result counts as a full disk.
    if (n <= 0) {
      SetIoError(DosDiskFull);
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void WriteEcho(std::string_view sourceName, std::string_view destinationName) {
  std::string text(Frame.Texts->EchoLead);
  text.append("\r\n ").append(ExpandPath(sourceName));
  text.append("\r\nto:\r\n ").append(ExpandPath(destinationName)).append("\r\n");
  if (Frame.Texts->EchoEmptyLine) text.append("\r\n");
  WriteOutput(text);
}

bool OpenSource(std::string_view name, DosHandle& handle, uint16_t* error) {
  Frame.PendingError = 0;
  const uint16_t rc = DosOpen(name, DosReadOnlyAccess, handle);
  if (error != nullptr) *error = rc;
  return rc == DosOk;
}

bool CreateDestination(std::string_view name, DosHandle source, DosHandle& handle) {
  Frame.PendingError = 0;
  // Tested before DosCreate, because creating truncates and would destroy the source.
  if (DosSameFile(source, name)) return false;
  return DosCreate(name, 0, handle) == DosOk;
}

SourceRead ReadSource(DosHandle handle, uint8_t* buffer, uint32_t count) {
  SourceRead r = {0, 0};
  while (r.Got < count) {
    uint32_t done = 0;
    uint16_t rc = DosRead(handle, buffer + r.Got, count - r.Got, done);
    r.Got += done;
    // A successful read of 0 bytes is the end of the file: asking 100 bytes of a 60-byte file
    // gives Got 60 and Error DosReadPastEnd.
    if (rc != DosOk || done == 0) {
      r.Error = rc != DosOk ? rc : uint16_t{DosReadPastEnd};
      break;
    }
  }
  return r;
}

SourceSizeResult TakeSourceSize(DosHandle handle) {
  uint32_t position = 0, size = 0, back = 0;
  // Each seek runs only if the one before succeeded, and the first failure's code is returned.
  uint16_t rc = DosSeek(handle, 0, DosSeekCurrent, position);
  if (rc == DosOk) rc = DosSeek(handle, 0, DosSeekEnd, size);
  if (rc == DosOk) rc = DosSeek(handle, static_cast<int32_t>(position), DosSeekStart, back);
  return {size, rc};
}

void WriteBytes(DosHandle handle, const char* bytes, uint32_t count) {
  uint32_t done = 0;
  uint16_t rc = DosWrite(handle, bytes, count, done);
  if (rc != DosOk)
    SetIoError(rc);
  else if (done < count)
    SetIoError(DosDiskFull);
}

void CloseFile(DosHandle handle) { SetIoError(DosClose(handle)); }

int FontFileHeader(std::string_view name) {
  const size_t dot = name.rfind('.');
  // The extension keeps its dot and is uppercased, so "font.fon" is looked up as ".FON"; a name
  // with no dot gives -1.
  return dot == std::string_view::npos ? -1 : FontHeaderOfExtension(DosUpperCase(name.substr(dot)));
}

// The -1 for no font file becomes 0 header bytes.
uint32_t FontHeaderBytes(std::string_view name) { return static_cast<uint32_t>(std::max(FontFileHeader(name), 0)); }

void HoldBreak(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  // A blocked SIGINT stays pending instead of running the handler, which is what BreakPending
  // looks for.
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool BreakPending() {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, SIGINT) == 1;
}

// 255 is the exit code of a break.
void EndOnBreak() { DosExit(255); }
