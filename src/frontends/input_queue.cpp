// The terminal's queue of typed bytes: a pipe that curses reads in the terminal's
// place while it holds keys.
#include "frontends/input_queue.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "frontends/graphics.h"
#include "host/writeall.h"

namespace {

struct InputQueueState {
  int Input;  // what curses reads
  int Queue[2];
  bool FromQueue;
};
InputQueueState Queue;

}  // namespace

FILE* OpenInputQueue() {
  Queue = InputQueueState{};
  Queue.Input = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  FILE* input = Queue.Input >= 0 ? fdopen(Queue.Input, "r") : nullptr;
  if (input == nullptr || pipe2(Queue.Queue, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  return input;
}

int QueuedBytes() {
  int count = 0;
  return ioctl(Queue.Queue[0], FIONREAD, &count) == 0 ? count : 0;
}

void QueueInput(std::string_view keys) {
  // A full queue drops the rest: it holds far more than anyone types.
  static_cast<void>(WriteAll(Queue.Queue[1], keys));
}

void FollowInputQueue() {
  const bool fromQueue = GraphicsReadsInput() || QueuedBytes() > 0;
  if (fromQueue == Queue.FromQueue) return;
  if (dup3(fromQueue ? Queue.Queue[0] : STDIN_FILENO, Queue.Input, O_CLOEXEC) >= 0) Queue.FromQueue = fromQueue;
}

void DropQueuedInput() {
  char buffer[512];
  while (read(Queue.Queue[0], buffer, sizeof buffer) > 0) {
  }
}
