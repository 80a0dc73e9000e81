// Times programs alone: each run is a spawn, the program and the wait for it, measured
// around those three calls only, so no shell, `date` or `timeout` process lands inside
// an interval. Several commands are run interleaved (one run of each in turn, the
// order turning every round), so that a change in the machine's load touches all
// alike. Prints one line per command: the median and the smallest run in nanoseconds.
//
// usage: timer [-n RUNS] [-r FILE]... -- COMMAND [ARG...] [:: COMMAND [ARG...]]...
//   -n RUNS  timed runs of each command (default 21), after one untimed run of each
//   -r FILE  removed before every run, outside the interval (an output that the next
//            run would otherwise find and replace)
// The commands run in the current directory with standard input, output and error on
// /dev/null. A run that ends with a status other than 0 ends the timer with status 1.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { MaxCommands = 16, MaxRemoved = 16 };

static char** Commands[MaxCommands];
static int CommandCount;
static const char* Removed[MaxRemoved];
static int RemovedCount;
static posix_spawn_file_actions_t Quiet;

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Nanoseconds of one run of command c.
static long long RunOnce(int c) {
  for (int i = 0; i < RemovedCount; ++i) unlink(Removed[i]);
  long long start = Now();
  pid_t pid;
  int rc = posix_spawnp(&pid, Commands[c][0], &Quiet, NULL, Commands[c], environ);
  if (rc != 0) {
    fprintf(stderr, "timer: cannot start %s: %s\n", Commands[c][0], strerror(rc));
    exit(1);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  long long took = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "timer: %s ended with status %d\n", Commands[c][0],
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    exit(1);
  }
  return took;
}

static int ByValue(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  int runs = 21, i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (strcmp(argv[i], "-n") == 0 && i + 1 < argc)
      runs = atoi(argv[++i]);
    else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc && RemovedCount < MaxRemoved)
      Removed[RemovedCount++] = argv[++i];
    else
      break;
  }
  if (i >= argc || strcmp(argv[i], "--") != 0 || i + 1 >= argc || runs < 1) {
    fprintf(stderr, "usage: timer [-n RUNS] [-r FILE]... -- COMMAND [ARG...] [:: COMMAND [ARG...]]...\n");
    return 2;
  }
  // Each command is its run of words, cut at "::" in place.
  Commands[CommandCount++] = &argv[i + 1];
  for (int k = i + 1; k < argc; ++k) {
    if (strcmp(argv[k], "::") != 0) continue;
    argv[k] = NULL;
    if (k + 1 >= argc || CommandCount == MaxCommands) {
      fprintf(stderr, "timer: an empty command or too many\n");
      return 2;
    }
    Commands[CommandCount++] = &argv[k + 1];
  }
  posix_spawn_file_actions_init(&Quiet);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&Quiet, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

  long long* times = calloc((size_t)CommandCount * (size_t)runs, sizeof *times);
  if (times == NULL) return 1;
  for (int c = 0; c < CommandCount; ++c) RunOnce(c);
  for (int r = 0; r < runs; ++r)
    for (int k = 0; k < CommandCount; ++k) {
      int c = (k + r) % CommandCount;
      times[c * runs + r] = RunOnce(c);
    }
  for (int c = 0; c < CommandCount; ++c) {
    long long* t = &times[c * runs];
    qsort(t, (size_t)runs, sizeof *t, ByValue);
    printf("%lld %lld\n", t[runs / 2], t[0]);
  }
  return 0;
}
