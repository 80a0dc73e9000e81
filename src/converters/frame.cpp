#include "converters/frame.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "fonts/fonts.h"
#include "toolkit/paths.h"

ConverterFrame Frame = {nullptr, {}, 0};

namespace {

// The write behind: a queue of WriteBehindDepth buffers between the program and the
// writer thread, deep enough that the writer never waits for the program while it
// formats. Handed and Written count the buffers handed over and those the writer has
// done with (written, or passed over after a failure); buffer n sits in slot n modulo
// the depth. Only atomics and plain fields, so nothing needs tearing down however the
// program ends.
struct QueuedWrite {
  DosHandle Handle;
  const char* Bytes;
  uint32_t Count;
  bool Checked;  // a check has passed since the handover: its site reports a failure
  IoSite Site;
};
struct WriteBehindState {
  std::array<QueuedWrite, WriteBehindDepth> Queue;
  std::atomic<uint32_t> Handed;
  std::atomic<uint32_t> Written;
  uint32_t Settled;    // buffers whose outcome the program has taken
  uint32_t CheckedUpTo;  // buffers before this one have Checked set
  // Set by the writer at its first failure, after which it writes nothing more:
  // FailedAt is the failed buffer's number + 1.
  uint16_t Error;
  std::atomic<uint32_t> FailedAt;
  bool FailureTaken;
  bool WriterStarted;
  bool WriterFailed;  // no thread could be made: buffers are written in place
  // A break request waits for a write under way, so that only whole buffers reach
  // the disk, as they do when the program writes them itself.
  std::atomic<int> Busy;
  std::atomic<int> BreakRequested;
};
WriteBehindState Behind;

void OnBreak(int) {
  Behind.BreakRequested = 1;
  if (Behind.Busy == 0) _exit(255);
}

// Each side wakes the other only when it has half a queue's worth for it (the writer
// when half the queue is free again, the program when half of it is full), or when
// the program waits for the writer to finish: a wake-up costs system calls on both
// sides, and waking for every buffer took a good part of a long listing's time.
void* WriterLoop(void*) {
  for (uint32_t done = 0;;) {
    Behind.Handed.wait(done);
    const QueuedWrite& w = Behind.Queue[done % WriteBehindDepth];
    Behind.Busy = 1;
    if (Behind.BreakRequested != 0) _exit(255);
    if (Behind.FailedAt == 0) {
      uint32_t written = 0;
      uint16_t rc = DosWrite(w.Handle, w.Bytes, w.Count, written);
      if (rc == DosOk && written < w.Count) rc = DosDiskFull;
      if (rc != DosOk) {
        Behind.Error = rc;
        Behind.FailedAt = done + 1;
      }
    }
    Behind.Busy = 0;
    if (Behind.BreakRequested != 0) _exit(255);
    Behind.Written = ++done;
    if (Behind.Handed - done <= WriteBehindDepth / 2) Behind.Written.notify_one();
  }
}

// The writer takes no signals: a break request reaches the program's own thread.
bool StartWriter() {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pthread_t writer;
  bool started = pthread_create(&writer, nullptr, WriterLoop, nullptr) == 0;
  if (started) pthread_detach(writer);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

// Waits until no more than outstanding buffers (at most half the queue) are still
// with the writer.
void WaitForWriter(uint32_t outstanding) {
  uint32_t written = Behind.Written;
  if (Behind.Handed - written <= outstanding) return;
  Behind.Handed.notify_one();
  for (; Behind.Handed - written > outstanding; written = Behind.Written) Behind.Written.wait(written);
}

// A new run (the fuzz target runs many in one process) starts with an empty queue.
void ResetWriteBehind() {
  WaitForWriter(0);
  Behind.Settled = Behind.CheckedUpTo = Behind.Handed;
  Behind.FailedAt = 0;
  Behind.FailureTaken = false;
}

// Takes the outcome of the buffers the writer is done with. A failure ends the program
// as the same write made in place would have: at once when a check has passed since
// its handover (that check's site reports it), else it is left pending for the next
// check, unless an error met after the handover is pending already and replaces it.
void TakeWriteResults() {
  Behind.Settled = Behind.Written;
  uint32_t failedAt = Behind.FailedAt;
  if (failedAt == 0 || Behind.FailureTaken) return;
  Behind.FailureTaken = true;
  const QueuedWrite& w = Behind.Queue[(failedAt - 1) % WriteBehindDepth];
  if (w.Checked) RunTimeError(Behind.Error, w.Site.Segment, w.Site.Offset);
  if (Frame.PendingError == 0) SetIoError(Behind.Error);
}

void InstallSignals() {
  struct sigaction action = {};
  action.sa_handler = OnBreak;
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
  bool help = argc > 1 && std::strcmp(argv[1], "--help") == 0;
  if (help || (argc > 1 && std::strcmp(argv[1], "--version") == 0)) {
    std::string text(texts.Title);
    text += '\n';
    if (help) text.append(WithLineFeeds(texts.Usage.empty() ? texts.Messages[1] : texts.Usage)) += '\n';
    WriteOutput(text);
    DosExit(Frame.PendingError == 0 ? 0 : 1);
  }
  // The shell has split the command line already: each word is one argument, whole,
  // blanks and all, and an empty word stays an (empty) argument.
  for (int i = 1; i < argc; ++i) Frame.Words.emplace_back(argv[i]);
  InstallSignals();
  WriteOutput(std::string("\r\n").append(texts.Title).append("\r\n\r\n"));
}

std::string Argument(int n) {
  if (n < 1 || n > ArgumentCount()) return {};
  return Frame.Words[n - 1];
}

int ArgumentCount() { return static_cast<int>(Frame.Words.size()); }

void SetIoError(uint16_t code) {
  if (code != 0) Frame.PendingError = code;
}

void CheckIo(IoSite site) {
  if (Behind.Settled != Behind.Handed) {
    // A failure must be known before an error of the program's own is reported.
    if (Frame.PendingError != 0) WaitForWriter(0);
    TakeWriteResults();
    // Slots older than the queue hold newer buffers; theirs were written by now.
    if (Behind.Handed - Behind.CheckedUpTo > WriteBehindDepth) Behind.CheckedUpTo = Behind.Handed - WriteBehindDepth;
    for (; Behind.CheckedUpTo != Behind.Handed; ++Behind.CheckedUpTo) {
      QueuedWrite& w = Behind.Queue[Behind.CheckedUpTo % WriteBehindDepth];
      w.Checked = true;
      w.Site = site;
    }
  }
  if (Frame.PendingError == 0) return;
  RunTimeError(Frame.PendingError, site.Segment, site.Offset);
}

void ExitWithMessage(uint8_t code) { ExitWithText(code, Frame.Texts->Messages[code]); }

void ExitWithText(uint8_t code, std::string_view message) {
  std::string text;
  if (Frame.Texts->ErrorPrefix && code > 1) text = "Error: ";
  text.append(message).append(code == 0 ? "\r\n" : "\r\n\r\n");
  WriteOutput(text);
  DosExit(code);
}

void WriteOutput(std::string_view text) {
  if (Frame.PendingError != 0) return;
  while (!text.empty()) {
    ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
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

bool OpenSource(std::string_view name, DosHandle& handle) {
  Frame.PendingError = 0;
  return DosOpen(name, DosReadOnlyAccess, handle) == DosOk;
}

bool CreateDestination(std::string_view name, DosHandle source, DosHandle& handle) {
  Frame.PendingError = 0;
  if (DosSameFile(source, name)) return false;
  return DosCreate(name, 0, handle) == DosOk;
}

SourceRead ReadSource(DosHandle handle, uint8_t* buffer, uint32_t count) {
  SourceRead r = {0, 0};
  while (r.Got < count) {
    uint32_t done = 0;
    uint16_t rc = DosRead(handle, buffer + r.Got, count - r.Got, done);
    r.Got += done;
    if (rc != DosOk || done == 0) {
      r.Error = rc != DosOk ? rc : 100;
      break;
    }
  }
  return r;
}

SourceSizeResult TakeSourceSize(DosHandle handle) {
  uint32_t position = 0, size = 0, back = 0;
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

void WriteBehind(DosHandle handle, const char* bytes, uint32_t count) {
  if (!Behind.WriterStarted && !Behind.WriterFailed) {
    Behind.WriterStarted = StartWriter();
    Behind.WriterFailed = !Behind.WriterStarted;
  }
  if (Behind.WriterFailed) {
    WriteBytes(handle, bytes, count);
    return;
  }
  // A slot for this buffer: the writer is done with the one WriteBehindDepth before.
  // A full queue is left to drain to half, so that the program sleeps once for
  // several buffers.
  if (Behind.Handed - Behind.Written >= WriteBehindDepth) WaitForWriter(WriteBehindDepth / 2);
  TakeWriteResults();
  if (Frame.PendingError != 0) return;
  QueuedWrite& w = Behind.Queue[Behind.Handed % WriteBehindDepth];
  w = {handle, bytes, count, false, {}};
  ++Behind.Handed;
  if (Behind.Handed - Behind.Written >= WriteBehindDepth / 2) Behind.Handed.notify_one();
}

void SettleWrites() {
  WaitForWriter(0);
  TakeWriteResults();
}

void CloseFile(DosHandle handle) { SetIoError(DosClose(handle)); }

uint32_t FontHeaderBytes(std::string_view name) {
  return DosUpperCase(name).ends_with(".FON") ? FonHeaderSize : 0;
}

void HoldBreak(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool BreakPending() {
  sigset_t set;
  sigpending(&set);
  return sigismember(&set, SIGINT) == 1;
}

void EndOnBreak() { DosExit(255); }
