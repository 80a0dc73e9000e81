// The write behind: a thread that writes a text destination's buffers while the
// program formats the next ones, with failures reported as the same writes made in
// place would report them.
#include "converters/writebehind.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

#include "converters/frame.h"

namespace {

// A queue of WriteBehindDepth buffers between the program and the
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

}  // namespace

void BreakUnlessWriting(int) {
  Behind.BreakRequested = 1;
  if (Behind.Busy == 0) _exit(255);
}

void ResetWriteBehind() {
  WaitForWriter(0);
  Behind.Settled = Behind.CheckedUpTo = Behind.Handed;
  Behind.FailedAt = 0;
  Behind.FailureTaken = false;
}

void CheckWritesBehind(IoSite site) {
  if (Behind.Settled == Behind.Handed) return;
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
